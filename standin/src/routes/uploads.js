import { badRequest, fields, forbidden, notFound, ok } from "../http.js";
import { canReadSession } from "./access.js";

const COLOURS = new Set(["red", "orange", "yellow", "green", "blue", "purple"]);

/** The caller's readable upload of the path's :uploadId, with its session. */
export function findUpload(ctx) {
  const user = ctx.user();
  for (const s of ctx.state.sessions.values()) {
    const upload = s.uploads.find((u) => u.id === ctx.params.uploadId && !u.deletedAt);
    if (upload) {
      if (!canReadSession(ctx.state, s, user.id)) throw forbidden("You do not have access to this upload");
      return { user, session: s, upload };
    }
  }
  throw notFound("Upload");
}

export function registerUploadRoutes(router) {
  router.get("/self/uploads/:uploadId/get-presigned-url", (ctx) => {
    const { upload } = findUpload(ctx);
    const host = ctx.req.headers.host ?? "127.0.0.1";
    return ok(`http://${host}/__media/${encodeURIComponent(upload.id)}?expires=${ctx.now() + 3_600_000}`);
  });

  router.get("/self/uploads/:uploadId/voices/list", (ctx) => {
    const { upload } = findUpload(ctx);
    return ok({ voices: (ctx.state.voices.get(upload.id) ?? []).map((v) => structuredClone(v.voice)) });
  });

  router.get("/self/uploads/:uploadId/voices/:voiceId", (ctx) => {
    const { upload } = findUpload(ctx);
    const v = (ctx.state.voices.get(upload.id) ?? []).find((x) => x.voice.voiceId === ctx.params.voiceId);
    if (!v) throw notFound("Voice");
    return ok(v.track && v.voice.status === "ready" ? structuredClone(v.track) : null);
  });

  router.get("/self/uploads/:uploadId/bookmarks", (ctx) => {
    const { upload } = findUpload(ctx);
    return ok(structuredClone(ctx.state.bookmarks.get(upload.id) ?? []));
  });

  router.post("/self/uploads/:uploadId/bookmarks", (ctx) => {
    const { upload } = findUpload(ctx);
    const f = fields(ctx.body);
    const timestamp = f.number("timestamp", { integer: true, minValue: 0 });
    const wordIndex = f.number("wordIndex", { optional: true, nullable: true, integer: true, minValue: 0 }) ?? null;
    const list = ctx.state.bookmarks.get(upload.id) ?? [];
    const b = {
      id: ctx.state.newId(),
      uploadId: upload.id,
      timestamp,
      wordIndex,
      color: "blue",
      updatedAt: new Date(ctx.now()).toISOString(),
    };
    list.push(b);
    ctx.state.bookmarks.set(upload.id, list);
    return ok(structuredClone(b));
  });

  router.put("/self/uploads/:uploadId/bookmarks/:bookmarkId", (ctx) => {
    const { upload } = findUpload(ctx);
    const color = fields(ctx.body).string("color", { max: 20 });
    if (!COLOURS.has(color))
      throw badRequest("color must be one of red, orange, yellow, green, blue, purple", "VALIDATION");
    const b = (ctx.state.bookmarks.get(upload.id) ?? []).find((x) => x.id === ctx.params.bookmarkId);
    if (!b) throw notFound("Bookmark");
    b.color = color;
    b.updatedAt = new Date(ctx.now()).toISOString();
    return ok(structuredClone(b));
  });

  router.delete("/self/uploads/:uploadId/bookmarks/:bookmarkId", (ctx) => {
    const { upload } = findUpload(ctx);
    const list = ctx.state.bookmarks.get(upload.id) ?? [];
    const i = list.findIndex((x) => x.id === ctx.params.bookmarkId);
    if (i < 0) throw notFound("Bookmark");
    list.splice(i, 1);
    return { status: 204 };
  });
}
