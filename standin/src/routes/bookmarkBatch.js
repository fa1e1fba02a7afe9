// Bookmarks taken while recording, sent in one call once the upload exists.
import { badRequest, ok } from "../http.js";
import { findUpload } from "./uploads.js";

export const BOOKMARK_BATCH_MAX = 1000;

export function registerBookmarkBatchRoutes(router) {
  router.post("/self/uploads/:uploadId/bookmarks/batch", (ctx) => {
    const { upload } = findUpload(ctx);
    const timestamps =
      ctx.body && typeof ctx.body === "object" && !Array.isArray(ctx.body) ? ctx.body.timestamps : undefined;
    if (!Array.isArray(timestamps)) throw badRequest("timestamps must be an array", "VALIDATION");
    if (timestamps.length > BOOKMARK_BATCH_MAX)
      throw badRequest(`timestamps must hold at most ${BOOKMARK_BATCH_MAX} entries`, "VALIDATION");
    if (!timestamps.every((t) => Number.isInteger(t) && t >= 0))
      throw badRequest("timestamps must be whole numbers of at least 0", "VALIDATION");
    const list = ctx.state.bookmarks.get(upload.id) ?? [];
    const at = new Date(ctx.now()).toISOString();
    const made = timestamps.map((timestamp) => ({
      id: ctx.state.newId(),
      uploadId: upload.id,
      timestamp,
      wordIndex: null,
      color: "blue",
      updatedAt: at,
    }));
    list.push(...made);
    ctx.state.bookmarks.set(upload.id, list);
    return ok(structuredClone(made));
  });
}
