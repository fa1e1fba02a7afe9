// Uploads one recovery entry again from its cached media.
import { uploadFile, uploadRecordingBlob } from "../../data/uploads/multipartUpload";
import { fixWebmDuration } from "../../data/recovery/recoveryDb";
import type { RecordingMedia } from "../../data/uploads/multipartUpload";
import type { UploadRecoveryEntry } from "../../data/recovery/uploadRecoveryStore";

export type RecoveryKind = "audio-recording" | "file";

export const recoveryKind = (e: Pick<UploadRecoveryEntry, "type" | "mimeType">): RecoveryKind =>
  e.type === "recording" && !e.mimeType.startsWith("video/") ? "audio-recording" : "file";

/** Entries the recovery page shows: no captioner audio, nothing with an upload state. */
export const isShownOnRecoveryPage = (e: UploadRecoveryEntry): boolean => e.type !== "captioner-session" && !e.upload;

// Joined slices carry no type of their own; the entry knows it.
const typed = (media: RecordingMedia, mimeType: string): RecordingMedia =>
  !(media instanceof Blob) || media.type || !mimeType ? media : new Blob([media], { type: mimeType });

// A native file carries its duration, written by its recorder after every slice.
const withDuration = (media: RecordingMedia, durationMs: number): Promise<RecordingMedia> =>
  media instanceof Blob ? fixWebmDuration(media, durationMs) : Promise.resolve(media);

export async function uploadRecoveredMedia(
  entry: UploadRecoveryEntry,
  media: RecordingMedia,
  onProgress?: (current: number, total: number) => void,
): Promise<void> {
  const blob = typed(media, entry.mimeType);
  if (recoveryKind(entry) === "audio-recording") {
    // 6 bytes per millisecond when the recording's length was never known.
    const durationMs = entry.durationMs ?? Math.round(blob.size / 6);
    const fixed = await withDuration(blob, durationMs);
    await uploadRecordingBlob({
      localSessionId: crypto.randomUUID(),
      title: entry.title,
      audioBlob: fixed,
      durationMs,
      onProgress,
    });
    return;
  }
  const body = entry.mimeType.includes("webm") && entry.durationMs ? await withDuration(blob, entry.durationMs) : blob;
  const file = body instanceof Blob ? new File([body], entry.filename, { type: entry.mimeType }) : body;
  await uploadFile({
    file,
    title: entry.title,
    filename: entry.filename,
    durationMs: entry.durationMs,
    onProgress,
    localSessionId: entry.localSessionId,
  });
}
