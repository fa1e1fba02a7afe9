// Drops the slices of a recording (and the cached recording it was restored
// from); never fails because of a delete.
import { createLogger } from "@shell/lib/logger";
import { deleteCachedRecording } from "./recoveryDb";
import { useUploadRecoveryStore } from "./uploadRecoveryStore";

const log = createLogger("RecordPage");

export async function clearRecordingRecovery({
  recordingRecoveryId,
  resumedFromRecoveryId,
}: {
  recordingRecoveryId: string;
  resumedFromRecoveryId?: string | null;
}): Promise<void> {
  const store = useUploadRecoveryStore.getState();
  await deleteCachedRecording(recordingRecoveryId).catch((err: unknown) =>
    log.warn("Failed to delete in-progress recovery chunks", err),
  );
  store.removePendingSession(recordingRecoveryId);
  if (!resumedFromRecoveryId) return;
  await deleteCachedRecording(resumedFromRecoveryId).catch((err: unknown) =>
    log.warn("Failed to delete original recovery blob", err),
  );
  store.removePendingSession(resumedFromRecoveryId);
}
