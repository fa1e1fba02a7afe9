// The media of a recovery entry wherever it lives: the page's cache, or the
// native recordings folder for a file the native recorder wrote.
import { deleteRecordingFile, NativeRecordingFile, probeRecording } from "./nativeRecordingFile";
import type { RecordingMedia } from "../uploads/multipartUpload";
import { cacheRecordingBlob, deleteCachedRecording, readCachedRecording } from "./recoveryDb";
import { useUploadRecoveryStore, type UploadRecoveryEntry } from "./uploadRecoveryStore";

type EntryRef = Pick<UploadRecoveryEntry, "recoveryId" | "mimeType" | "nativeRecordingId">;

/**
 * The entry's media, or null when it is gone. A native file counts whole up to
 * its size on disk: the recorder writes only whole slices, and a crash may
 * have left one more than the entry heard of.
 */
export async function readRecoveryMedia(entry: EntryRef): Promise<RecordingMedia | null> {
  if (entry.nativeRecordingId) {
    const probe = await probeRecording(entry.nativeRecordingId);
    if (!probe) return null;
    return new NativeRecordingFile(entry.nativeRecordingId, probe.fileSizeBytes, entry.mimeType);
  }
  return readCachedRecording(entry.recoveryId);
}

/** Deletes the entry's media; a native file and any cached copy both go. */
export async function deleteRecoveryMedia(entry: EntryRef): Promise<void> {
  const cached = deleteCachedRecording(entry.recoveryId);
  if (entry.nativeRecordingId) await deleteRecordingFile(entry.nativeRecordingId);
  await cached;
}

const entryOf = (recoveryId: string): EntryRef =>
  useUploadRecoveryStore.getState().pendingSessions.find((e) => e.recoveryId === recoveryId) ?? {
    recoveryId,
    mimeType: "",
  };

/** The media of the entry with this id (a native file when the entry names one). */
export const readRecoveryMediaById = (recoveryId: string) => readRecoveryMedia(entryOf(recoveryId));

/** Deletes the media of the entry with this id; call it before the entry goes. */
export const deleteRecoveryMediaById = (recoveryId: string) => deleteRecoveryMedia(entryOf(recoveryId));

/** Caches a blob for recovery; a native file is safe where it is and is not copied. */
export async function cacheRecoveryMedia(recoveryId: string, media: RecordingMedia): Promise<void> {
  if (media instanceof Blob) await cacheRecordingBlob(recoveryId, media);
}
