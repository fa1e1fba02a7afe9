// Reading voices: the audio of a voice's dub behind a presigned address,
// text-to-speech as Base64 MP3, dubs that are made on request (a voice that
// is not generated turns "processing" at the first request of its track and
// "ready" after a set number of them), and the media fault controls.
import { badRequest, fields, notFound, ok } from "../http.js";
import { parseRange } from "./media.js";

export const DEFAULT_READY_AFTER = 2;

/**
 * A voice entry whose dub the service makes on request: each read of its
 * `track` (the track route reads it once per request) counts as a request.
 */
export function dubOnRequest(state, voice, track) {
  const entry = { voice, requests: 0 };
  Object.defineProperty(entry, "track", {
    enumerable: true,
    get() {
      entry.requests += 1;
      voice.status = entry.requests >= (state.voiceReadyAfter ?? DEFAULT_READY_AFTER) ? "ready" : "processing";
      return track;
    },
  });
  return entry;
}

const MEDIA_FAULTS = new Set(["no-length", "slow", "html", "cut", "forbidden"]);
const CHUNK = 64 * 1024;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/** The answer of a media fault for the bytes, or null without one. */
export function faultyMedia(mode, bytes, contentType) {
  if (mode === "html")
    return {
      status: 200,
      binary: Buffer.from("<!doctype html><html><body><h1>Service unavailable</h1></body></html>"),
      contentType: "text/html; charset=utf-8",
    };
  // An expired or refused presigned address, as storage answers it: 403 with no reason phrase.
  if (mode === "forbidden")
    return {
      status: 403,
      reason: "",
      binary: Buffer.from("<Error><Code>AccessDenied</Code></Error>"),
      contentType: "application/xml",
    };
  if (!MEDIA_FAULTS.has(mode)) return null;
  const sized = mode !== "no-length";
  return {
    status: 200,
    contentType,
    headers: sized ? { "Content-Length": String(bytes.length) } : {},
    async stream(res) {
      const end = mode === "cut" ? Math.floor(bytes.length / 2) : bytes.length;
      for (let at = 0; at < end; at += CHUNK) {
        if (res.destroyed) return "closed";
        res.write(bytes.subarray(at, Math.min(end, at + CHUNK)));
        if (mode === "slow") await pause(100);
      }
      if (mode === "cut") {
        // Let the half that was written reach the peer, then drop the connection.
        await pause(100);
        res.destroy();
        return "cut";
      }
      res.end();
      return "ended";
    },
  };
}

export function registerVoiceRoutes(router) {
  router.get("/self/voices/:voiceAudioId/get-presigned-url", (ctx) => {
    ctx.user();
    if (!ctx.state.voiceAudio?.has(ctx.params.voiceAudioId)) throw notFound("Voice audio");
    const host = ctx.req.headers.host ?? "127.0.0.1";
    return ok(
      `http://${host}/__media/voice/${encodeURIComponent(ctx.params.voiceAudioId)}?expires=${ctx.now() + 3_600_000}`,
    );
  });

  router.get("/__media/voice/:voiceAudioId", (ctx) => {
    const expires = Number(ctx.query.get("expires"));
    if (!Number.isFinite(expires) || expires <= ctx.now()) throw notFound("Media");
    const held = ctx.state.voiceAudio?.get(ctx.params.voiceAudioId);
    if (!held) throw notFound("Media");
    const range = parseRange(ctx.req.headers.range, held.bytes.length);
    if (range === "unsatisfiable")
      return {
        status: 416,
        binary: Buffer.alloc(0),
        contentType: held.contentType,
        headers: { "Content-Range": `bytes */${held.bytes.length}` },
      };
    if (range)
      return {
        status: 206,
        binary: held.bytes.subarray(range[0], range[1] + 1),
        contentType: held.contentType,
        headers: { "Accept-Ranges": "bytes", "Content-Range": `bytes ${range[0]}-${range[1]}/${held.bytes.length}` },
      };
    return { status: 200, binary: held.bytes, contentType: held.contentType, headers: { "Accept-Ranges": "bytes" } };
  });

  router.post("/self/voices/tts", (ctx) => {
    ctx.user();
    const f = fields(ctx.body);
    const text = f.string("text");
    const voiceId = f.string("voiceId");
    if (text.trim() === "") throw badRequest("text must not be empty", "VALIDATION");
    if (text.length > 5000) throw badRequest("text must be at most 5000 characters", "VALIDATION");
    const known = [...ctx.state.voices.values()].some((list) => list.some((v) => v.voice.voiceId === voiceId));
    if (!known) throw notFound("Voice");
    const speech = ctx.state.speechMp3;
    if (!speech) throw notFound("Speech");
    return ok({ audioBase64: speech.toString("base64") });
  });

  // Test controls: how many track requests a dub takes, and faults of an upload's media.
  router.put("/__standin/voices", (ctx) => {
    const f = fields(ctx.body);
    ctx.state.voiceReadyAfter = f.number("readyAfter", { integer: true, minValue: 1 });
    return ok({ readyAfter: ctx.state.voiceReadyAfter });
  });
  router.put("/__standin/media-fault", (ctx) => {
    const f = fields(ctx.body);
    const uploadId = f.string("uploadId");
    const mode = f.string("mode", { optional: true, nullable: true }) ?? null;
    if (mode !== null && !MEDIA_FAULTS.has(mode)) throw badRequest(`mode must be one of ${[...MEDIA_FAULTS]}`);
    ctx.state.mediaFaults ??= new Map();
    if (mode === null) ctx.state.mediaFaults.delete(uploadId);
    else ctx.state.mediaFaults.set(uploadId, mode);
    return ok({ uploadId, mode });
  });
}
