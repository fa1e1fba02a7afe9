// Test and demo control for live captioning: a scheduled live session (the
// calendar task whose id names its caption document), optionally already
// submitted: a session of the captioner's under the same id whose
// "cv-instant-session" uploads hold the given audio, as the captioner's
// submission would have left them.
import { randomUUID } from "node:crypto";
import { readFileSync, statSync } from "node:fs";
import { isAbsolute } from "node:path";
import { badRequest, fields, ok } from "../http.js";

const MAX_AUDIO_BYTES = 64 * 1024 * 1024;
const ID = /^[A-Za-z0-9-]{1,80}$/;

/** The audio of the first upload: a file on this machine or base64 in the body. */
function audioOf(f) {
  if (f.has("audioPath")) {
    const path = f.string("audioPath", { max: 4096, min: 1 });
    if (!isAbsolute(path)) throw badRequest("audioPath must be an absolute path");
    let info;
    try {
      info = statSync(path);
    } catch {
      throw badRequest("audioPath names no readable file");
    }
    if (!info.isFile()) throw badRequest("audioPath must name a regular file");
    if (info.size > MAX_AUDIO_BYTES) throw badRequest(`The audio holds at most ${MAX_AUDIO_BYTES} bytes`);
    return readFileSync(path);
  }
  if (f.has("audioBase64")) {
    const bytes = Buffer.from(f.string("audioBase64", { max: 1_400_000 }), "base64");
    if (bytes.length === 0) throw badRequest("audioBase64 holds no bytes");
    return bytes;
  }
  return null;
}

const mimeOf = (bytes, given) => {
  if (given) return given;
  if (bytes?.subarray(0, 4).toString("ascii") === "RIFF") return "audio/wav";
  return "audio/webm";
};

export function registerLiveSessionRoutes(router) {
  router.post("/__standin/live/sessions", (ctx) => {
    const f = fields(ctx.body ?? {});
    const id = f.string("id", { optional: true, max: 80 }) ?? randomUUID();
    if (!ID.test(id)) throw badRequest("id must be 1 to 80 letters, digits or hyphens");
    if (ctx.state.tasks.some((t) => t.task.id === id) || ctx.state.sessions.has(id))
      throw badRequest("A live session with that id exists");
    const name = f.string("name", { optional: true, nullable: true, max: 500 }) ?? "Live captioning";
    const start = f.number("startInMinutes", { optional: true }) ?? -10;
    const length = f.number("lengthMinutes", { optional: true, minValue: 0 }) ?? 60;
    const startMs = ctx.now() + start * 60_000;
    const iso = (ms) => new Date(ms).toISOString();
    const submitted = f.boolean("submitted", { optional: true }) ?? false;
    const uploadCount = f.number("uploads", { optional: true, integer: true, minValue: 1 }) ?? 1;
    if (uploadCount > 10) throw badRequest("uploads is at most 10");
    const createdAt = f.string("createdAt", { optional: true, max: 100 }) ?? iso(ctx.now());
    const mimeType = f.string("mimeType", { optional: true, max: 100 });
    const audio = submitted ? audioOf(f) : null;

    // The demo account that captions it and owns the submitted session.
    const ownerName = f.string("owner", { optional: true, max: 40 }) ?? "notetaker";
    if (!["notetaker", "student", "instructor"].includes(ownerName))
      throw badRequest("owner must be notetaker, student or instructor");
    const notetaker = ctx.state.demo[ownerName];
    const task = {
      id,
      name,
      status: submitted ? "completed" : "task-in-progress",
      start_time: iso(startMs),
      end_time: iso(startMs + length * 60_000),
      service_type: "captioning",
      updated_at: iso(ctx.now()),
    };
    ctx.state.tasks.push({
      task,
      captionerId: notetaker.id,
      notetakerId: notetaker.id,
      info: {
        calendar_tasks_by_pk: {
          name,
          start_time: task.start_time,
          end_time: task.end_time,
          tz: "UTC",
          service_type: "captioning",
          labels: { "Course Code": "LIVE100", College: "Demo College" },
        },
        booking_labels: [{ course_name: "Live Captioning Demo" }],
      },
    });
    if (!submitted) return ok({ id, uploadIds: [] });

    ctx.state.media ??= new Map();
    const uploads = [];
    for (let n = 1; n <= uploadCount; n++) {
      const uploadId = `${id}-audio-${n}`;
      const bytes = n === 1 ? audio : null;
      const type = mimeOf(bytes, mimeType);
      uploads.push({
        id: uploadId,
        sessionId: id,
        type: "cv-instant-session",
        filename: "captioner-session.webm",
        mimeType: type,
        fileExtension: "webm",
        duration: null,
        sizeBytes: bytes?.length ?? null,
        status: "processing",
        createdAt,
        updatedAt: createdAt,
        deletedAt: null,
      });
      // Without bytes the media address answers the short silent WAV.
      if (bytes) ctx.state.media.set(uploadId, { bytes, contentType: type });
    }
    ctx.state.sessions.set(id, {
      id,
      userId: notetaker.id,
      title: name ?? "Live captioning",
      createdAt,
      updatedAt: createdAt,
      originalCreatedAt: createdAt,
      deletedAt: null,
      archivedAt: null,
      isShared: false,
      folderId: null,
      noteTakerId: null,
      kestrumHardwareId: null,
      uploads,
      orders: [],
    });
    return ok({ id, uploadIds: uploads.map((u) => u.id) });
  });
}
