// The /screen-record page: the recording's identities, the system-audio
// bridge, the recovery entry kept current with every slice, the save, and the
// leave guard. In the desktop program the native recorder writes the file:
// the entry names it and how much of it is whole, and the save uploads parts
// read from it; the web view's slices are cached one by one instead.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useBlocker, useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { appConfig } from "@shell/config/env";
import { useAuthStore } from "@shell/auth/authStore";
import { nativeGlobal } from "@shell/platform/invoke";
import type { NativeSlice } from "../../media/recorder/nativeSoundRecorder";
import { useSessionStore } from "../../data/sessions/sessionStore";
import { createBookmarksBatch } from "../../data/bookmarks/bookmarksApi";
import { useRecordingActivityStore } from "../stores/recordingActivityStore";
import { cacheRecordingChunk, deleteCachedRecording } from "../../data/recovery/recoveryDb";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { uploadFileWithRecovery } from "../../data/recovery/uploadWithRecovery";
import { clearStagedBookmarks } from "../view/stagedBookmarks";
import { useMainRegionHeight } from "@shell/layout/useMainRegionHeight";
import { useScreenRecordingPreferencesStore } from "./capturePresets";
import type { CaptureResult } from "./captureEngine";
import { createSystemAudioBridge } from "./systemAudioBridge";
import { ScreenRecordingView } from "./ScreenRecordingView";
import { nativeCapturePlatform } from "./native/nativeCapture";
import { SourcePickerDialog } from "./native/SourcePickerDialog";

export const SCREEN_RECORDING_FILENAME = "screen-recording.webm";
export const screenRecordingIdOf = (localSessionId: string) => `screen-recording-${localSessionId}`;

/** Slice caching: the slice is stored without waiting, the entry updated at once, in arrival order. */
export function screenChunkHandler(recordingId: string, localSessionId: string, untitled: string, onSlice: () => void) {
  return (index: number, blob: Blob, mimeType: string, title: string) => {
    onSlice();
    cacheRecordingChunk(recordingId, index, blob).catch((error: unknown) =>
      console.warn("Failed to cache screen recording chunk:", error),
    );
    const store = useUploadRecoveryStore.getState();
    const previous = store.pendingSessions.find((e) => e.recoveryId === recordingId);
    const entry = {
      recoveryId: recordingId,
      type: "recording" as const,
      title: title.trim() || untitled,
      filename: SCREEN_RECORDING_FILENAME,
      mimeType,
      durationMs: (index + 1) * 1000,
      blobSizeBytes: (previous?.blobSizeBytes ?? 0) + blob.size,
      createdAt: previous?.createdAt ?? Date.now(),
      localSessionId,
    };
    if (previous) store.upsertPendingSession(recordingId, entry);
    else store.addPendingSession(entry);
  };
}

/**
 * The native recorder's slice handler: the recording stays in its file; the
 * entry names the file and how much of it is whole, updated at once.
 */
export function screenFileSliceHandler(localSessionId: string, untitled: string, onSlice: () => void) {
  return (recordingId: string, slice: NativeSlice, mimeType: string, title: string) => {
    onSlice();
    const store = useUploadRecoveryStore.getState();
    const previous = store.pendingSessions.find((e) => e.recoveryId === recordingId);
    store.upsertPendingSession(recordingId, {
      type: "recording",
      title: title.trim() || untitled,
      filename: SCREEN_RECORDING_FILENAME,
      mimeType,
      durationMs: slice.durationMs,
      blobSizeBytes: slice.wholeBytes,
      createdAt: previous?.createdAt ?? Date.now(),
      localSessionId,
      nativeRecordingId: recordingId,
    });
  };
}

// The native recorder mixes the system sound itself: the bridge is not used.
const noSystemAudio = {
  startSystemAudioStream: () => Promise.resolve({ ok: false, message: "System audio is mixed natively" } as const),
  stopSystemAudioStream: () => {},
  checkSystemAudioPermission: () => Promise.resolve(true),
  onOpenSystemAudioSettings: () => {},
};

export function ScreenRecordPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [localSessionId] = useState(() => crypto.randomUUID());
  const recordingId = screenRecordingIdOf(localSessionId);
  const bridge = useMemo(() => (nativeGlobal() ? noSystemAudio : createSystemAudioBridge()), []);
  const quality = useScreenRecordingPreferencesStore((s) => s.quality);
  const setQuality = useScreenRecordingPreferencesStore((s) => s.setQuality);
  const fullName = useAuthStore((s) => s.user?.name?.fullName);
  const [active, setActive] = useState(false);
  const [leavingAllowed, setLeavingAllowed] = useState(false);
  const flags = useRef({ cached: false, ended: false, leavingAllowed: false });
  const platform = useMemo(() => (nativeGlobal() ? nativeCapturePlatform : undefined), []);

  const collaboration = appConfig.collabServerUrl
    ? { serverUrl: appConfig.collabServerUrl, userName: fullName || "Anonymous", sessionId: localSessionId }
    : null;

  const allowLeaving = () => {
    flags.current.leavingAllowed = true;
    setLeavingAllowed(true);
  };

  const blocker = useBlocker({
    shouldBlockFn: () => active && !flags.current.leavingAllowed,
    enableBeforeUnload: () => active && !flags.current.leavingAllowed,
    withResolver: true,
  });

  const onChunk = useMemo(
    () =>
      screenChunkHandler(recordingId, localSessionId, t("recording.untitledScreenRecording"), () => {
        flags.current.cached = true;
      }),
    [recordingId, localSessionId, t],
  );
  const onFileSlice = useMemo(
    () =>
      screenFileSliceHandler(localSessionId, t("recording.untitledScreenRecording"), () => {
        flags.current.cached = true;
      }),
    [localSessionId, t],
  );

  const onActiveChange = useCallback(
    (on: boolean) => {
      setActive(on);
      const store = useRecordingActivityStore.getState();
      if (on) store.activate(recordingId, "", "recording", 0);
      else store.deactivate();
    },
    [recordingId],
  );

  const clearSlices = useCallback(async () => {
    await deleteCachedRecording(recordingId).catch(() => undefined);
    useUploadRecoveryStore.getState().removePendingSession(recordingId);
  }, [recordingId]);

  const onFinish = async (
    title: string,
    result: CaptureResult,
    durationMs: number,
    _id: string,
    onProgress: (current: number, total: number) => void,
    { bookmarkTimestamps }: { bookmarkTimestamps: number[] },
  ) => {
    const media = result.media;
    const file = media instanceof Blob ? new File([media], SCREEN_RECORDING_FILENAME, { type: media.type }) : media;
    const store = useUploadRecoveryStore.getState();
    let uploadId: string;
    try {
      // The slices go once the whole file is cached under its own entry.
      uploadId = await uploadFileWithRecovery(
        {
          file,
          title,
          filename: SCREEN_RECORDING_FILENAME,
          durationMs,
          onProgress,
          localSessionId,
          renameOnReuse: true,
        },
        { addPendingSession: store.addPendingSession, removePendingSession: store.removePendingSession },
        { onCached: clearSlices },
      );
      await clearSlices();
    } catch (error) {
      console.error("[ScreenRecord] Screen recording upload failed:", error);
      toast.error(t("toast.recordingSaveFailed"));
      return;
    }
    if (bookmarkTimestamps.length > 0) {
      try {
        await createBookmarksBatch(uploadId, bookmarkTimestamps);
        clearStagedBookmarks(recordingId);
      } catch (error) {
        console.warn("[ScreenRecord] Recording saved but bookmarks could not be persisted:", error);
      }
    } else {
      clearStagedBookmarks(recordingId);
    }
    useSessionStore.getState().reset();
    toast.success(t("toast.recordingSaved"));
    allowLeaving();
    void navigate({ to: "/dashboard" });
  };

  const onDiscard = () => {
    bridge.stopSystemAudioStream();
    useUploadRecoveryStore.getState().removePendingSession(recordingId);
    toast(t("toast.recordingDiscarded"));
    allowLeaving();
    void navigate({ to: "/dashboard" });
  };

  // Page close: what an ended, unsaved recording cached stays for recovery.
  useEffect(() => {
    const f = flags.current;
    return () => {
      useRecordingActivityStore.getState().deactivate();
      if (!f.cached) return;
      if (f.ended && !f.leavingAllowed) return;
      void deleteCachedRecording(recordingId).catch(() => undefined);
      useUploadRecoveryStore.getState().removePendingSession(recordingId);
    };
  }, [recordingId]);

  // The preview and the floating bar need the whole main region, not the content's height.
  const [height, fillMain] = useMainRegionHeight();

  return (
    <div ref={fillMain} style={{ height }} className="min-h-80" data-leaving-allowed={leavingAllowed || undefined}>
      <ScreenRecordingView
        bookmarkCorrelationId={recordingId}
        collaboration={collaboration}
        quality={quality}
        onQualityChange={setQuality}
        onStartSystemAudio={bridge.startSystemAudioStream}
        onStopSystemAudio={bridge.stopSystemAudioStream}
        checkSystemAudioPermission={bridge.checkSystemAudioPermission}
        onOpenSystemAudioSettings={bridge.onOpenSystemAudioSettings}
        onRecordingChunkAvailable={onChunk}
        onRecordingFileSlice={onFileSlice}
        onActiveChange={onActiveChange}
        onSessionEnded={() => {
          flags.current.ended = true;
        }}
        onFinish={onFinish}
        onDiscard={onDiscard}
        leaveConfirmOpen={blocker.status === "blocked"}
        onLeaveConfirm={() => blocker.proceed?.()}
        onLeaveCancel={() => blocker.reset?.()}
        capturePlatform={platform}
      />
      {platform ? <SourcePickerDialog /> : null}
    </div>
  );
}
