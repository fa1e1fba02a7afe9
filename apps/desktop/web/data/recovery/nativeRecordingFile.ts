// A recording the native side wrote into the recordings folder, seen from the
// page as a reference: its id, how much of it is whole, its type. Its bytes
// are read by range when an upload needs them, never held in the page.
import * as z from "zod/mini";
import { errorText, invoke } from "@shell/platform/invoke";

/** Largest read the native side answers in one call. */
export const MAX_READ_BYTES = 16 * 1024 * 1024;

export class NativeRecordingFile {
  constructor(
    readonly recordingId: string,
    /** Bytes from the start that are whole (the file plays when cut there). */
    readonly size: number,
    readonly type: string,
  ) {}

  /** `length` bytes from `offset` (fewer at the end of the file), in reads the native side accepts. */
  async readRange(offset: number, length: number): Promise<Uint8Array> {
    const end = Math.min(offset + length, this.size);
    const out = new Uint8Array(Math.max(0, end - offset));
    let at = 0;
    while (at < out.length) {
      const want = Math.min(MAX_READ_BYTES, out.length - at);
      const bytes = await readRecordingChunk(this.recordingId, offset + at, want);
      if (bytes.byteLength === 0) break;
      out.set(bytes.subarray(0, Math.min(bytes.byteLength, out.length - at)), at);
      at += bytes.byteLength;
    }
    return at === out.length ? out : out.subarray(0, at);
  }
}

export const isNativeRecordingFile = (media: unknown): media is NativeRecordingFile =>
  media instanceof NativeRecordingFile;

async function readRecordingChunk(recordingId: string, offset: number, length: number): Promise<Uint8Array> {
  const answer = await invoke<unknown>("read_recording_chunk", { recordingId, offset, length });
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (answer instanceof Uint8Array) return answer;
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("The recording could not be read: unexpected answer");
}

const probeSchema = z.object({ durationMs: z.nullable(z.number()), fileSizeBytes: z.number().check(z.minimum(0)) });
export type RecordingProbe = z.infer<typeof probeSchema>;

/** The file's size and the duration its header carries; null when the file is gone. */
export async function probeRecording(recordingId: string): Promise<RecordingProbe | null> {
  try {
    return probeSchema.parse(await invoke("probe_recording", { recordingId, skipDuration: false }));
  } catch (error) {
    if (/RECORDING_NOT_FOUND/.test(errorText(error))) return null;
    throw error;
  }
}

export async function deleteRecordingFile(recordingId: string): Promise<void> {
  await invoke("delete_recording_file", { recordingId });
}
