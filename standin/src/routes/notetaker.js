// Test control for the note-taker's lists: more assigned sessions, for paging.
import { badRequest, fields, ok } from "../http.js";
import { ORDERING_LECTURER, addNoteTakerSession } from "../noteTakerSeeds.js";

const STATUSES = ["task-in-progress", "completed", "in-review", "pending-task-creation"];

export function registerNoteTakerRoutes(router) {
  router.post("/__standin/notetaker/sessions", (ctx) => {
    const count = fields(ctx.body ?? {}).number("count", { integer: true, minValue: 1 });
    if (count > 5000) throw badRequest("count is too large");
    const { notetaker } = ctx.state.demo;
    const ids = [];
    for (let i = 1; i <= count; i++) {
      const title = `Assigned session ${String(i).padStart(4, "0")}`;
      const orderStatus = STATUSES[i % STATUSES.length];
      const turnaroundTime = i % 2 ? 24 : 48;
      ids.push(
        addNoteTakerSession(ctx.state, { owner: ORDERING_LECTURER, notetaker, title, orderStatus, turnaroundTime }).id,
      );
    }
    return ok({ ids });
  });
}
