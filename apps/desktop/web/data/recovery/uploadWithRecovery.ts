// Uploads that keep their own copy until the service has it: the media goes
// into the recovery cache with an entry, the upload runs, and both go once it
// succeeded. A failed upload leaves them for the recovery page.
import { createLogger } from "@shell/lib/logger";
import {
  recordingMediaType,
  uploadFile,
  uploadRecordingBlob,
  type RecordingMedia,
  type UploadFileInput,
  type UploadRecordingBlobInput,
} from "../uploads/multipartUpload";
import { deleteRecordingFile, isNativeRecordingFile } from "./nativeRecordingFile";
import { cacheRecordingBlob, deleteCachedRecording } from "./recoveryDb";
import { useUploadRecoveryStore, type UploadRecoveryEntry } from "./uploadRecoveryStore";

const log = createLogger("UploadRecovery");

export interface RecoveryStoreActions {
  addPendingSession(entry: UploadRecoveryEntry): void;
  removePendingSession(recoveryId: string): void;
}

/**
 * `onCached` runs once the media and its entry are stored, so a caller may then
 * drop an older copy (the slices of a recording) without a moment in which
 * nothing holds it. It does not run when caching failed.
 */
export interface WithRecoveryOptions {
  onCached?: () => void | Promise<void>;
}

async function withRecovery<T>(
  blob: RecordingMedia,
  entry: Omit<UploadRecoveryEntry, "recoveryId" | "createdAt">,
  store: RecoveryStoreActions,
  options: WithRecoveryOptions,
  upload: () => Promise<T>,
  cacheWarning: string,
): Promise<T> {
  const recoveryId = crypto.randomUUID();
  // A native recording is already safe in its file: the entry names it, nothing is copied.
  const native = isNativeRecordingFile(blob) ? blob.recordingId : null;
  if (!native) {
    try {
      await cacheRecordingBlob(recoveryId, blob as Blob);
    } catch (err) {
      log.warn(cacheWarning, err);
      return upload();
    }
  }
  store.addPendingSession({
    recoveryId,
    ...entry,
    createdAt: Date.now(),
    ...(native ? { nativeRecordingId: native } : {}),
  });
  // A save tried again after a failed upload: the new entry holds the file, an
  // older one naming it would outlive the file once this upload deletes it.
  if (native)
    for (const older of useUploadRecoveryStore.getState().pendingSessions)
      if (older.nativeRecordingId === native && older.recoveryId !== recoveryId && !older.upload)
        store.removePendingSession(older.recoveryId);
  // Dropping the older copy must not stop the upload that now protects it.
  await Promise.resolve()
    .then(options.onCached)
    .catch((err: unknown) => log.warn("Failed to drop the older copy after caching", err));
  const result = await upload();
  if (native)
    await deleteRecordingFile(native).catch((err: unknown) =>
      log.warn("Failed to delete the uploaded recording file", err),
    );
  else await deleteCachedRecording(recoveryId).catch(() => undefined);
  store.removePendingSession(recoveryId);
  return result;
}

export function uploadRecordingWithRecovery(
  input: UploadRecordingBlobInput,
  store: RecoveryStoreActions,
  options: WithRecoveryOptions = {},
): Promise<{ sessionId: string; uploadId: string }> {
  const blob = input.audioBlob;
  const media = recordingMediaType(blob.type);
  return withRecovery(
    blob,
    {
      type: "recording",
      title: input.title,
      filename: `recording.${media.fileExtension}`,
      mimeType: media.mimeType,
      durationMs: input.durationMs,
      blobSizeBytes: blob.size,
    },
    store,
    options,
    () => uploadRecordingBlob(input),
    "Failed to cache recording for recovery, uploading without recovery",
  );
}

export function uploadFileWithRecovery(
  input: UploadFileInput,
  store: RecoveryStoreActions,
  options: WithRecoveryOptions = {},
): Promise<string> {
  const file = input.file;
  return withRecovery(
    file,
    {
      type: "file-upload",
      title: input.title,
      filename: input.filename,
      mimeType: file.type || "application/octet-stream",
      durationMs: input.durationMs,
      blobSizeBytes: file.size,
      ...(input.localSessionId !== undefined ? { localSessionId: input.localSessionId } : {}),
    },
    store,
    options,
    () => uploadFile(input),
    "Failed to cache file for recovery, uploading without recovery",
  );
}
