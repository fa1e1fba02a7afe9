// Media behind the presigned addresses: a short silent WAV for every upload,
// so a player has something real to load.
import { notFound } from "../http.js";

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

export function registerMediaRoutes(router) {
  router.get("/__media/:uploadId", (ctx) => {
    const expires = Number(ctx.query.get("expires"));
    if (!Number.isFinite(expires) || expires <= ctx.now()) throw notFound("Media");
    for (const s of ctx.state.sessions.values()) {
      if (s.uploads.some((u) => u.id === ctx.params.uploadId && !u.deletedAt)) {
        return { status: 200, binary: WAV, contentType: "audio/wav" };
      }
    }
    throw notFound("Media");
  });
}
