// Uploads in parts: the upload record, one signed part address at a time, the
// part PUTs on the stand-in itself (as a bucket would take them), completion
// that assembles the file, and the status poll that ends with an abstract.
import { createHash, createHmac, randomBytes, timingSafeEqual } from "node:crypto";
import { badRequest, fields, forbidden, HttpError, notFound, ok } from "../http.js";

export const MAX_PART_BYTES = 15 * 1024 * 1024;
export const MIN_PART_BYTES = 5 * 1024 * 1024;
export const MAX_PART_NUMBER = 9_500;
export const PART_URL_TTL_MS = 15 * 60_000;
export const DEFAULT_POLLS_UNTIL_ABSTRACT = 3;

const UPLOAD_TYPES = new Set([
  "cv-desktop-recording",
  "cv-video",
  "cv-document",
  "cv-supplementary",
  "cv-instant-session",
]);

const seg = encodeURIComponent;

/** Upload state of this module, kept beside the state it belongs to (a reset drops both). */
function store(state) {
  state.multipart ??= { uploads: new Map(), pollsUntilAbstract: DEFAULT_POLLS_UNTIL_ABSTRACT };
  state.media ??= new Map();
  return state.multipart;
}

function signature(secret, uploadId, partNumber, expires) {
  return createHmac("sha256", secret).update(`${uploadId}\n${partNumber}\n${expires}`).digest("hex");
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && timingSafeEqual(x, y);
}

const md5 = (bytes) => createHash("md5").update(bytes).digest("hex");

/** A whole number in 1…9,500 given as a number or a plain decimal text, else null. */
function partNumberOf(value) {
  const n =
    typeof value === "number" ? value : typeof value === "string" && /^\d{1,5}$/.test(value) ? Number(value) : NaN;
  return Number.isInteger(n) && n >= 1 && n <= MAX_PART_NUMBER ? n : null;
}

/** The upload of the path with its session (seeded ones too), for its owner only. */
function ownUpload(ctx) {
  const user = ctx.user();
  const id = ctx.params.uploadId;
  const held = store(ctx.state).uploads.get(id) ?? null;
  let session = held ? ctx.state.sessions.get(held.record.sessionId) : null;
  let record = held?.record ?? null;
  if (!held) {
    for (const s of ctx.state.sessions.values()) {
      const u = s.uploads.find((x) => x.id === id);
      if (u) {
        session = s;
        record = u;
        break;
      }
    }
  }
  if (!record || !session || record.deletedAt) throw notFound("Upload");
  if (session.userId !== user.id) throw forbidden("You do not have access to this upload");
  return { user, session, record, held };
}

const wireUpload = (record) => structuredClone(record);

export function registerMultipartUploadRoutes(router) {
  const secret = randomBytes(32);

  router.post("/self/uploads", (ctx) => {
    const user = ctx.user();
    const f = fields(ctx.body);
    const sessionId = f.string("sessionId", { max: 80, min: 1 });
    const type = f.string("type", { max: 40 });
    if (!UPLOAD_TYPES.has(type)) throw badRequest(`type must be one of ${[...UPLOAD_TYPES].join(", ")}`, "VALIDATION");
    if (!f.has("duration")) throw new HttpError(400, "duration is required", "VALIDATION", { field: "duration" });
    const duration = f.number("duration", { nullable: true, minValue: 0 });
    const mimeType = f.string("mimeType", { max: 255, min: 1 });
    const fileExtension = f.string("fileExtension", { max: 255 });
    if (f.boolean("multipart") !== true) throw badRequest("multipart must be true", "VALIDATION");
    const fileSize = f.number("fileSize", { optional: true, integer: true, minValue: 0 }) ?? null;
    const title = f.string("title", { optional: true, max: 500 }) ?? null;
    const session = ctx.state.sessions.get(sessionId);
    if (!session || session.deletedAt) throw notFound("Session");
    if (session.userId !== user.id) throw forbidden("Only the session's owner may add uploads to it");

    const id = ctx.state.newId();
    const t = new Date(ctx.now()).toISOString();
    const record = {
      id,
      sessionId,
      type,
      filename: title ?? `recording.${fileExtension}`,
      title,
      mimeType,
      fileExtension,
      duration,
      fileSize,
      sizeBytes: null,
      status: "uploading",
      createdAt: t,
      updatedAt: t,
      deletedAt: null,
    };
    const multipartUpload = { uploadId: `mpu-${randomBytes(8).toString("hex")}`, key: `uploads/${id}` };
    store(ctx.state).uploads.set(id, { record, multipartUpload, parts: new Map(), completed: false, polls: 0 });
    session.uploads.push(record);
    session.updatedAt = t;
    return ok({ ...wireUpload(record), multipartUpload });
  });

  const multipartOf = (ctx) => {
    const found = ownUpload(ctx);
    if (!found.held) throw badRequest("The upload is not a multipart upload", "NOT_MULTIPART");
    return found;
  };

  router.post("/self/uploads/:uploadId/create-multipart-upload-url", (ctx) => {
    const { held } = multipartOf(ctx);
    const raw = fields(ctx.body).raw.partNumber;
    const partNumber = typeof raw === "number" ? partNumberOf(raw) : null;
    if (partNumber === null)
      throw new HttpError(400, `partNumber must be a whole number from 1 to ${MAX_PART_NUMBER}`, "VALIDATION", {
        field: "partNumber",
      });
    if (held.completed) throw badRequest("The upload is already completed", "UPLOAD_COMPLETED");
    const expires = ctx.now() + PART_URL_TTL_MS;
    const host = ctx.req.headers.host ?? "127.0.0.1";
    const sig = signature(secret, held.record.id, partNumber, expires);
    return ok(`http://${host}/__parts/${seg(held.record.id)}?partNumber=${partNumber}&expires=${expires}&sig=${sig}`);
  });

  // The bucket's side: no bearer, the signature is the right to write.
  router.put(
    "/__parts/:uploadId",
    (ctx) => {
      const uploadId = ctx.params.uploadId;
      const partNumber = partNumberOf(ctx.query.get("partNumber"));
      const expires = Number(ctx.query.get("expires"));
      const sig = ctx.query.get("sig") ?? "";
      if (partNumber === null || !/^\d+$/.test(ctx.query.get("expires") ?? ""))
        throw forbidden("The part address is malformed");
      if (!sameText(sig, signature(secret, uploadId, partNumber, expires)))
        throw forbidden("The part address signature does not match");
      if (expires <= ctx.now()) throw forbidden("The part address has expired");
      const held = store(ctx.state).uploads.get(uploadId);
      if (!held || held.record.deletedAt) throw notFound("Upload");
      if (held.completed) throw badRequest("The upload is already completed", "UPLOAD_COMPLETED");
      const bytes = ctx.body;
      if (bytes.length > MAX_PART_BYTES) throw badRequest(`A part holds at most ${MAX_PART_BYTES} bytes`, "TOO_LARGE");
      const etag = md5(bytes);
      held.parts.set(partNumber, { etag, bytes });
      const headers = { "Access-Control-Expose-Headers": "ETag" };
      if (!ctx.rule?.omitEtag) headers.ETag = `"${etag}"`;
      return { status: 200, binary: Buffer.alloc(0), headers };
    },
    // One byte over the limit is read so that the handler refuses it with 400.
    {
      rawBody: MAX_PART_BYTES + 1,
      tooLarge: () => badRequest(`A part holds at most ${MAX_PART_BYTES} bytes`, "TOO_LARGE"),
    },
  );

  router.post("/self/uploads/:uploadId/complete-multipart-upload", (ctx) => {
    const { session, held } = multipartOf(ctx);
    const f = fields(ctx.body);
    const compressed = f.boolean("compressed", { optional: true }) ?? false;
    const parts = f.raw.parts;
    if (held.completed) throw badRequest("The upload is already completed", "UPLOAD_COMPLETED");
    if (!Array.isArray(parts) || parts.length === 0)
      throw new HttpError(400, "parts must be a non-empty list", "VALIDATION", { field: "parts" });
    const chosen = [];
    for (const [i, p] of parts.entries()) {
      const n = p && typeof p === "object" ? partNumberOf(p.partNumber) : null;
      if (n === null || typeof p.partNumber !== "number")
        throw new HttpError(400, `parts[${i}].partNumber is malformed`, "VALIDATION", { field: "parts" });
      if (n !== i + 1)
        throw new HttpError(
          400,
          "parts must be numbered 1, 2, 3, … in ascending order without gaps",
          "INVALID_PART_ORDER",
        );
      const stored = held.parts.get(n);
      if (!stored) throw new HttpError(400, `Part ${n} was not uploaded`, "INVALID_PART");
      const tag = typeof p.eTag === "string" ? p.eTag.replaceAll('"', "") : "";
      if (!sameText(tag, stored.etag)) throw new HttpError(400, `Part ${n} has another ETag`, "INVALID_PART");
      if (i < parts.length - 1 && stored.bytes.length < MIN_PART_BYTES)
        throw new HttpError(400, `Part ${n} is smaller than ${MIN_PART_BYTES} bytes`, "ENTITY_TOO_SMALL");
      chosen.push(stored.bytes);
    }
    const bytes = Buffer.concat(chosen);
    held.completed = true;
    held.parts.clear();
    held.compressed = compressed;
    ctx.state.media.set(held.record.id, { bytes, contentType: held.record.mimeType });
    const t = new Date(ctx.now()).toISOString();
    Object.assign(held.record, { status: "processing", sizeBytes: bytes.length, updatedAt: t });
    session.updatedAt = t;
    return ok(wireUpload(held.record));
  });

  router.get("/self/uploads/:uploadId", (ctx) => {
    const { record, held } = ownUpload(ctx);
    const m = store(ctx.state);
    if (!held) return ok({ ...wireUpload(record), abstract: record.abstract ?? null, cindaraProjectStatus: null });
    let abstract = null;
    if (held.completed) {
      held.polls += 1;
      if (held.polls >= m.pollsUntilAbstract) {
        held.record.status = "completed";
        abstract = `A summary of ${held.record.title ?? "the recording"}.`;
      }
    }
    return ok({ ...wireUpload(held.record), abstract, cindaraProjectStatus: null });
  });

  router.delete("/self/uploads/:uploadId", (ctx) => {
    const { session, record } = ownUpload(ctx);
    store(ctx.state).uploads.delete(record.id);
    ctx.state.media.delete(record.id);
    session.uploads = session.uploads.filter((u) => u.id !== record.id);
    session.updatedAt = new Date(ctx.now()).toISOString();
    return { status: 204 };
  });

  // Test controls.
  router.get("/__standin/uploads", (ctx) =>
    ok(
      [...store(ctx.state).uploads.values()].map((h) => ({
        ...wireUpload(h.record),
        completed: h.completed,
        compressed: h.compressed ?? null,
        parts: [...h.parts.entries()].map(([partNumber, p]) => ({ partNumber, eTag: p.etag, size: p.bytes.length })),
      })),
    ),
  );
  router.get("/__standin/uploads/:uploadId/bytes", (ctx) => {
    const held = store(ctx.state).uploads.get(ctx.params.uploadId);
    const media = held?.completed ? ctx.state.media.get(held.record.id) : null;
    if (!media) throw notFound("Assembled upload");
    return { status: 200, binary: media.bytes, contentType: "application/octet-stream" };
  });
  router.put("/__standin/uploads/config", (ctx) => {
    const polls = fields(ctx.body).number("pollsUntilAbstract", { integer: true, minValue: 1 });
    store(ctx.state).pollsUntilAbstract = polls;
    return ok({ pollsUntilAbstract: polls });
  });
}
