import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { NOTE_TAKER_IDS } from "../src/noteTakerSeeds.js";

test("the demo note-taker's assignments and sessions cover the dashboard's states; the paging control adds more", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const me = await login("notetaker");
  const assigned = await call("GET", "/self/sessions/assigned-sessions?isCaptioner=true&isNotetaker=false", {
    token: me.accessToken,
  });
  const tasks = assigned.body.data.calendar_tasks;
  const statuses = new Set(tasks.map((x) => x.status));
  for (const status of ["completed", "task-in-progress", "cancelled", null, "pending"]) assert.ok(statuses.has(status));
  assert.equal(tasks.find((x) => x.id === NOTE_TAKER_IDS.noStartTask).start_time, null);
  const own = await call("GET", "/self/sessions", { token: me.accessToken });
  assert.ok(own.body.data.some((x) => x.id === NOTE_TAKER_IDS.submittedTask));

  const list = async () => (await call("GET", "/self/sessions/list/notetaker", { token: me.accessToken })).body.data;
  const sessions = await list();
  assert.deepEqual(new Set(sessions.map((x) => x.orderOptions.turnaroundTime)), new Set([24, 48]));
  assert.ok(sessions.some((x) => x.uploads.length === 0));
  assert.ok(sessions.some((x) => x.uploads.length > 0 && x.uploads.every((u) => !(u.duration > 0))));
  assert.ok(sessions.some((x) => x.uploads.some((u) => u.duration > 0)));

  const add = (body, headers = {}) =>
    fetch(`${s.url}/__standin/notetaker/sessions`, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...headers },
      body: JSON.stringify(body),
    });
  assert.equal((await add({ count: 40 })).status, 200);
  assert.equal((await list()).length, sessions.length + 40);
  assert.equal((await add({ count: 0 })).status, 400);
  assert.equal((await add({ count: 1 }, { Origin: "http://evil.test" })).status, 403);
});
