// Media behind the presigned addresses, with byte ranges so players can seek:
// the upload's own bytes when the stand-in holds them, else a short silent WAV.
import { notFound } from "../http.js";
import { faultyMedia } from "./voices.js";

const SAMPLE_RATE = 8000;
const SECONDS = 2;

function silentWav() {
  const samples = SAMPLE_RATE * SECONDS;
  const data = samples * 2;
  const buf = Buffer.alloc(44 + data);
  buf.write("RIFF", 0, "ascii");
  buf.writeUInt32LE(36 + data, 4);
  buf.write("WAVE", 8, "ascii");
  buf.write("fmt ", 12, "ascii");
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(1, 20); // PCM
  buf.writeUInt16LE(1, 22); // mono
  buf.writeUInt32LE(SAMPLE_RATE, 24);
  buf.writeUInt32LE(SAMPLE_RATE * 2, 28);
  buf.writeUInt16LE(2, 32);
  buf.writeUInt16LE(16, 34);
  buf.write("data", 36, "ascii");
  buf.writeUInt32LE(data, 40);
  return buf;
}

export const WAV = silentWav();

/**
 * The one range of a Range header as [start, end] (inclusive), null for a
 * header this server answers in full, or "unsatisfiable".
 */
export function parseRange(header, size) {
  if (typeof header !== "string") return null;
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!m || (m[1] === "" && m[2] === "")) return null;
  let start;
  let end;
  if (m[1] === "") {
    const suffix = Number(m[2]);
    if (suffix === 0) return "unsatisfiable";
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === "" ? size - 1 : Math.min(Number(m[2]), size - 1);
    if (m[2] !== "" && Number(m[2]) < start) return null;
  }
  if (!Number.isSafeInteger(start) || start >= size) return "unsatisfiable";
  return [start, end];
}

export function registerMediaRoutes(router) {
  router.get("/__media/:uploadId", (ctx) => {
    const expires = Number(ctx.query.get("expires"));
    if (!Number.isFinite(expires) || expires <= ctx.now()) throw notFound("Media");
    const held = ctx.state.media?.get(ctx.params.uploadId);
    const known = [...ctx.state.sessions.values()].some((s) =>
      s.uploads.some((u) => u.id === ctx.params.uploadId && !u.deletedAt),
    );
    if (!known) throw notFound("Media");
    const bytes = held?.bytes ?? WAV;
    const contentType = held?.contentType ?? "audio/wav";
    const fault = faultyMedia(ctx.state.mediaFaults?.get(ctx.params.uploadId), bytes, contentType);
    if (fault) return fault;
    const range = parseRange(ctx.req.headers.range, bytes.length);
    if (range === "unsatisfiable")
      return {
        status: 416,
        binary: Buffer.alloc(0),
        contentType,
        headers: { "Content-Range": `bytes */${bytes.length}` },
      };
    if (range) {
      const [start, end] = range;
      return {
        status: 206,
        binary: bytes.subarray(start, end + 1),
        contentType,
        headers: { "Accept-Ranges": "bytes", "Content-Range": `bytes ${start}-${end}/${bytes.length}` },
      };
    }
    return { status: 200, binary: bytes, contentType, headers: { "Accept-Ranges": "bytes" } };
  });
}
