// What the recording area tells the shell: the activity mirror for the native
// side, the background recording, the recoveries waiting, the sign-out hold.
import { useEffect } from "react";
import { setRecordingActive } from "@shell/platform/bridge";
import type { SignOutHold } from "@shell/areas/contract";
import { useRecordingActivityStore } from "./stores/recordingActivityStore";
import { heldRecording } from "./background/heldRecording";
import { uploadsOwnedBy, useUploadRecoveryStore } from "../data/recovery/uploadRecoveryStore";
import { pauseUploadQueue, resumeUploadQueue } from "../data/uploads/uploadQueue";
import { sweepStaleRecordings } from "./files/recordingFiles";

/** Keeps the native side told whether a recording runs. */
export function useRecordingActivityMirror(): void {
  useEffect(() => {
    void setRecordingActive(useRecordingActivityStore.getState().isActive);
    return useRecordingActivityStore.subscribe((state, prev) => {
      if (state.isActive !== prev.isActive) void setRecordingActive(state.isActive);
    });
  }, []);
}

export function useBackgroundRecording(): boolean {
  return heldRecording.runs(useRecordingActivityStore((s) => s.isActive));
}

/** Cached recordings waiting to be uploaded again. */
export function usePendingRecoveryCount(): number {
  return useUploadRecoveryStore((s) => s.pendingSessions.filter((e) => !e.upload).length);
}

export const uploadsHoldSignOut: SignOutHold = {
  holds(userId) {
    const entries = useUploadRecoveryStore.getState().pendingSessions;
    const pendingUploads = uploadsOwnedBy(entries, userId);
    const waitingNative = entries.filter((e) => e.nativeRecordingId && !e.upload);
    return pendingUploads.length > 0 || waitingNative.length > 0;
  },
  beforeSignOut: pauseUploadQueue,
  afterFailedSignOut: resumeUploadQueue,
};

/** Once per mount of the signed-in frame: old entries go, then the native folder is swept of what no entry keeps. */
export function usePruneAndSweep(): void {
  useEffect(() => {
    const store = useUploadRecoveryStore.getState();
    store.pruneStaleEntries(Date.now());
    const keep = useUploadRecoveryStore
      .getState()
      .pendingSessions.flatMap((e) => (e.nativeRecordingId ? [e.nativeRecordingId] : []));
    void sweepStaleRecordings(keep);
  }, []);
}
