// The recording area's steps of the sign-out wipe.
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import type { WipeStep } from "@shell/areas/wipeOrder";
import { useRecordingActivityStore } from "./stores/recordingActivityStore";
import { flushUploadRecoveryWrites, useUploadRecoveryStore } from "../data/recovery/uploadRecoveryStore";
import { useUploadProgressStore } from "../data/uploads/uploadProgressStore";
import { clearLogFiles, deleteAllRecordingFiles, listRecordingFiles } from "./files/recordingFiles";
import { clearWipeMarker, mergeWipeMarker } from "../data/recovery/wipeMarker";
import { releasePortalChoice } from "./screen/native/portalRelease";

const log = createLogger("ClearUserData");

/** Deletes the recording files; the marker keeps what must not survive until confirmed. */
export async function wipeNativeRecordings(requestedAt: number): Promise<void> {
  let listed: string[] | null = null;
  try {
    listed = (await listRecordingFiles()).map((f) => f.recordingId);
  } catch (err) {
    log.error("Could not list the recording files before wiping them", err);
  }
  mergeWipeMarker({ requestedAt, attempts: 0, recordingIds: listed ?? [] });
  const { deferredRecordingIds } = await deleteAllRecordingFiles();
  if (deferredRecordingIds.length === 0 && listed !== null) {
    clearWipeMarker();
    return;
  }
  log.error("Native recording files survived the wipe; deferring to next launch", { deferredRecordingIds });
  mergeWipeMarker({ requestedAt, attempts: 0, recordingIds: [...(listed ?? []), ...deferredRecordingIds] });
}

// The recording in progress when the wipe began; noted before the stores reset it.
let inProgress: string[] = [];

export const RECORDING_WIPE_STEPS: readonly WipeStep[] = [
  {
    name: "recording in progress",
    run: () => {
      inProgress = [];
      try {
        const activity = useRecordingActivityStore.getState();
        if (activity.isActive && activity.localSessionId) inProgress = [activity.localSessionId];
      } catch {
        inProgress = [];
      }
    },
  },
  {
    name: "upload recovery",
    unlessPreserving: true,
    run: () => useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() }),
  },
  { name: "upload recovery flush", run: () => flushUploadRecoveryWrites() },
  { name: "active recording", run: () => useRecordingActivityStore.getState().deactivate() },
  { name: "upload progress", run: () => useUploadProgressStore.getState().reset() },
  {
    // A screen the desktop shares for the previous user, chosen but not recorded.
    name: "screen share choice",
    run: () => {
      if (isDesktop) void releasePortalChoice();
    },
  },
  {
    name: "native recording files",
    unlessPreserving: true,
    run: () => {
      if (!isDesktop) return;
      try {
        const marker = mergeWipeMarker({ requestedAt: Date.now(), attempts: 0, recordingIds: inProgress });
        wipeNativeRecordings(marker.requestedAt).catch((err: unknown) =>
          log.error("Failed to clear native recording files; deferring to next launch", err),
        );
      } catch (err) {
        log.error("Failed to clear native recording files; deferring to next launch", err);
      }
    },
  },
  {
    name: "desktop log files",
    unlessPreserving: true,
    run: () => {
      clearLogFiles().catch((err: unknown) => log.error("Failed to clear the desktop log files", err));
    },
  },
  {
    name: "recovery database",
    unlessPreserving: true,
    run: () => {
      if (typeof indexedDB === "undefined") return;
      // The cache's module loads here, not with the first page.
      import("../data/recovery/recoveryDb")
        .then((db) => db.clearCachedRecordings())
        .catch((err: unknown) => log.error("Failed to clear recovery blobs from IndexedDB", err));
    },
  },
];
