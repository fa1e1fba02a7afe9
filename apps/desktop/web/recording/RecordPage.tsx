// The /record page: gives the recording its local session id, keeps the
// activity store in step with the view, takes a held recording back, caches
// every slice for recovery, reopens a cached recording, and saves or discards.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useMainRegionHeight } from "@shell/layout/useMainRegionHeight";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { appConfig } from "@shell/config/env";
import { useAuthStore } from "@shell/auth/authStore";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { createLogger } from "@shell/lib/logger";
import { useRecordingActivityStore } from "./stores/recordingActivityStore";
import {
  getBackgroundRecording,
  resetBackgroundRecording,
  startBackgroundTicker,
  stopBackgroundTicker,
} from "./background/backgroundRecording";
import { copyStopwatchToStore } from "./background/BackgroundRecordingPill";
import type { RecordingState, RestoredRecording } from "./engine/useAudioRecording";
import { convertSlidesToPdf } from "./slides";
import { RecordingView } from "./view/RecordingView";
import { clearStagedBookmarks } from "./view/stagedBookmarks";
import { getLiveCaptioningToken } from "../media/captions/LiveCaptioningTokenApi";
import { moveSessionToFolder } from "../data/sessions/sessionsApi";
import { useSessionStore } from "../data/sessions/sessionStore";
import { createBookmarksBatch } from "../data/bookmarks/bookmarksApi";
import { recordingMediaType, uploadSupplementaryFile, type RecordingMedia } from "../data/uploads/multipartUpload";
import { cacheRecordingChunk, fixWebmDuration } from "../data/recovery/recoveryDb";
import { readRecoveryMedia } from "../data/recovery/recoveryMedia";
import { deleteRecordingFile, isNativeRecordingFile } from "../data/recovery/nativeRecordingFile";
import type { NativeSlice } from "../media/recorder/nativeSoundRecorder";
import { useUploadRecoveryStore } from "../data/recovery/uploadRecoveryStore";
import { uploadRecordingWithRecovery } from "../data/recovery/uploadWithRecovery";
import { clearRecordingRecovery } from "../data/recovery/clearRecordingRecovery";

const log = createLogger("RecordPage");

/** The held recording's id when one is taken back, else a new one. */
export function openingSessionId(): { localSessionId: string; heldAtOpening: boolean } {
  const held = getBackgroundRecording().mediaRecorder !== null;
  const store = useRecordingActivityStore.getState();
  if (held && store.isActive && store.localSessionId)
    return { localSessionId: store.localSessionId, heldAtOpening: true };
  return { localSessionId: crypto.randomUUID(), heldAtOpening: held };
}

/** The page's answer to every state the recording view reports. */
export function recordingStateHandler(localSessionId: string) {
  return (state: RecordingState, elapsedSeconds: number, title: string) => {
    const store = useRecordingActivityStore.getState();
    if (state === "recording") {
      store.activate(localSessionId, title, "recording", elapsedSeconds);
      startBackgroundTicker(copyStopwatchToStore);
    } else if (state === "paused") {
      store.activate(localSessionId, title, "paused", elapsedSeconds);
      stopBackgroundTicker();
    } else {
      stopBackgroundTicker();
      resetBackgroundRecording();
      store.deactivate();
    }
  };
}

export const recordingRecoveryIdOf = (localSessionId: string) => `recording-${localSessionId}`;

/** The slice handler: each slice is cached without waiting, the entry is updated at once. */
export function recordingChunkHandler(recordingRecoveryId: string, onSlice: () => void) {
  return (index: number, blob: Blob, mimeType: string, title: string) => {
    onSlice();
    const entryTitle = title.trim() || "Untitled recording";
    cacheRecordingChunk(recordingRecoveryId, index, blob).catch((err: unknown) =>
      log.warn("Failed to cache recording chunk", err),
    );
    const durationMs = (index + 1) * 1000;
    const store = useUploadRecoveryStore.getState();
    const existing = store.pendingSessions.find((e) => e.recoveryId === recordingRecoveryId);
    if (existing) {
      store.removePendingSession(recordingRecoveryId);
      store.addPendingSession({
        ...existing,
        title: entryTitle,
        durationMs,
        blobSizeBytes: existing.blobSizeBytes + blob.size,
      });
    } else {
      store.addPendingSession({
        recoveryId: recordingRecoveryId,
        type: "recording",
        title: entryTitle,
        filename: `recording.${recordingMediaType(mimeType).fileExtension}`,
        mimeType,
        durationMs,
        blobSizeBytes: blob.size,
        createdAt: Date.now(),
      });
    }
  };
}

/**
 * The native recorder's slice handler: the sound stays in its file, the entry
 * names the file and how much of it is whole, updated at once on each slice.
 */
export function recordingFileSliceHandler(recordingRecoveryId: string, onSlice: () => void) {
  return (recordingId: string, slice: NativeSlice, mimeType: string, title: string) => {
    onSlice();
    const store = useUploadRecoveryStore.getState();
    const existing = store.pendingSessions.find((e) => e.recoveryId === recordingRecoveryId);
    store.upsertPendingSession(recordingRecoveryId, {
      type: "recording",
      title: title.trim() || "Untitled recording",
      filename: `recording.${recordingMediaType(mimeType).fileExtension}`,
      mimeType,
      durationMs: slice.durationMs,
      blobSizeBytes: slice.wholeBytes,
      createdAt: existing?.createdAt ?? Date.now(),
      nativeRecordingId: recordingId,
    });
  };
}

/** The cached recording of a recovery id, or the toast key that says why there is none. */
export async function loadRestoredRecording(
  recoveryId: string,
): Promise<{ restored: RestoredRecording } | { failure: string }> {
  const entry = useUploadRecoveryStore.getState().pendingSessions.find((e) => e.recoveryId === recoveryId);
  if (!entry) return { failure: "toast.recoverySessionNotFound" };
  let cached: RecordingMedia | null;
  try {
    cached = await readRecoveryMedia(entry);
  } catch (err) {
    // A cache that cannot be read is reported like missing data, but the entry stays for another try.
    log.warn("Failed to read the cached recording", err);
    return { failure: "toast.cachedDataNotFound" };
  }
  if (!cached) {
    useUploadRecoveryStore.getState().removePendingSession(recoveryId);
    return { failure: "toast.cachedDataNotFound" };
  }
  // Joined slices carry no type of their own; the entry knows it.
  const blob =
    !(cached instanceof Blob) || cached.type || !entry.mimeType ? cached : new Blob([cached], { type: entry.mimeType });
  const durationSeconds = entry.durationMs ? Math.round(entry.durationMs / 1000) : Math.round(blob.size / 6000);
  return { restored: { blob, title: entry.title, durationSeconds } };
}

export function RecordPage({ recover, folderId }: { recover?: string; folderId?: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  // A failed save leaves its recording whole for the recovery page; the next
  // recording on this page is a new one, with ids and bookmarks of its own.
  const [{ localSessionId, heldAtOpening }, setIds] = useState(openingSessionId);
  const recordingRecoveryId = recordingRecoveryIdOf(localSessionId);
  const currentRecoveryId = useRef(recordingRecoveryId);
  currentRecoveryId.current = recordingRecoveryId;
  const saveLocked = useOnboardingStore((s) => s.running);
  const fullName = useAuthStore((s) => s.user?.name?.fullName);
  const [restore, setRestore] = useState<{ loading: boolean; restored: RestoredRecording | null }>({
    loading: !!recover,
    restored: null,
  });
  const receivedSlices = useRef(false);
  // The cached recording this page reopened, which a save or discard replaces.
  const [resumedFrom, setResumedFrom] = useState(recover ?? null);

  // A flag left over from an earlier page, when nothing was taken back.
  useEffect(() => {
    if (heldAtOpening) return;
    const timer = setTimeout(() => {
      const store = useRecordingActivityStore.getState();
      if (store.localSessionId !== localSessionId) store.deactivate();
    }, 50);
    return () => clearTimeout(timer);
  }, [heldAtOpening, localSessionId]);

  useEffect(() => {
    if (!recover) return;
    let live = true;
    void loadRestoredRecording(recover).then((result) => {
      if (!live) return;
      if ("failure" in result) toast.error(t(result.failure));
      setRestore({ loading: false, restored: "restored" in result ? result.restored : null });
    });
    return () => {
      live = false;
    };
  }, [recover, t]);

  // Closing after slices came in: when no recording was handed over, the slices are not needed.
  useEffect(
    () => () => {
      if (!receivedSlices.current) return;
      const recordingRecoveryId = currentRecoveryId.current;
      setTimeout(() => {
        if (useRecordingActivityStore.getState().isActive) return;
        void clearRecordingRecovery({ recordingRecoveryId });
      }, 100);
    },
    [],
  );

  const onRecordingStateChange = useMemo(() => recordingStateHandler(localSessionId), [localSessionId]);
  const onRecordingChunkAvailable = useMemo(
    () =>
      recordingChunkHandler(recordingRecoveryId, () => {
        receivedSlices.current = true;
      }),
    [recordingRecoveryId],
  );
  const onRecordingFileSlice = useMemo(
    () =>
      recordingFileSliceHandler(recordingRecoveryId, () => {
        receivedSlices.current = true;
      }),
    [recordingRecoveryId],
  );
  const collaboration = useMemo(
    () =>
      appConfig.collabServerUrl ? { serverUrl: appConfig.collabServerUrl, userName: fullName || "Anonymous" } : null,
    [fullName],
  );
  const goHome = useCallback(() => void navigate({ to: "/dashboard" }), [navigate]);
  const restored = restore.restored;

  const onFinish = useCallback(
    async (
      title: string,
      audioBlob: RecordingMedia,
      durationMs: number,
      sessionLocalId: string,
      onProgress: (current: number, total: number) => void,
      extras: { bookmarkTimestamps: number[]; supplementaryFiles: File[] },
    ) => {
      stopBackgroundTicker();
      resetBackgroundRecording();
      useRecordingActivityStore.getState().deactivate();
      let saved: { sessionId: string; uploadId: string };
      let slicesCleared = false;
      const clearSlices = async () => {
        if (slicesCleared) return;
        slicesCleared = true;
        await clearRecordingRecovery({ recordingRecoveryId, resumedFromRecoveryId: resumedFrom });
      };
      try {
        // A native file carries its own duration.
        const blob =
          restored && durationMs > 0 && audioBlob instanceof Blob
            ? await fixWebmDuration(audioBlob, durationMs)
            : audioBlob;
        const store = useUploadRecoveryStore.getState();
        // The slices go once the upload holds its own copy; when caching failed they stay until it succeeded.
        saved = await uploadRecordingWithRecovery(
          { localSessionId: sessionLocalId, title, audioBlob: blob, durationMs, onProgress, renameOnReuse: true },
          { addPendingSession: store.addPendingSession, removePendingSession: store.removePendingSession },
          { onCached: clearSlices },
        );
        await clearSlices();
      } catch (error) {
        log.warn("Failed to save recording", error);
        toast.error(t("toast.recordingSaveFailed"));
        receivedSlices.current = false;
        setIds({ localSessionId: crypto.randomUUID(), heldAtOpening: false });
        setRestore({ loading: false, restored: null });
        setResumedFrom(null);
        throw error;
      }
      const { sessionId, uploadId } = saved;
      let keepStaged = false;
      if (extras.bookmarkTimestamps.length > 0) {
        try {
          await createBookmarksBatch(uploadId, extras.bookmarkTimestamps);
        } catch (error) {
          keepStaged = true;
          log.warn("Recording saved but bookmarks could not be persisted", error);
        }
      }
      if (!keepStaged) clearStagedBookmarks(sessionLocalId);
      for (const file of extras.supplementaryFiles) {
        try {
          await uploadSupplementaryFile({ sessionId, file });
        } catch (error) {
          log.warn(`Recording saved but "${file.name}" could not be uploaded`, error);
        }
      }
      let filed = false;
      if (folderId) {
        try {
          await moveSessionToFolder(sessionId, folderId);
          filed = true;
        } catch (error) {
          log.warn("Recording saved but could not be filed into folder", error);
        }
      }
      useSessionStore.getState().reset();
      if (folderId && !filed) toast.error(t("toast.recordingFolderFileFailed"));
      else toast.success(t("toast.recordingSaved"));
      void navigate(filed && folderId ? { to: "/folder/$folderId", params: { folderId } } : { to: "/dashboard" });
    },
    [folderId, navigate, recordingRecoveryId, resumedFrom, restored, t],
  );

  const onDiscard = useCallback(() => {
    stopBackgroundTicker();
    resetBackgroundRecording();
    useRecordingActivityStore.getState().deactivate();
    void clearRecordingRecovery({ recordingRecoveryId, resumedFromRecoveryId: resumedFrom });
    // A reopened native recording is its file: discarding it deletes the file.
    if (restored && isNativeRecordingFile(restored.blob))
      void deleteRecordingFile(restored.blob.recordingId).catch((err: unknown) =>
        log.warn("Failed to delete the discarded recording file", err),
      );
    toast(t("toast.recordingDiscarded"));
    goHome();
  }, [goHome, recordingRecoveryId, resumedFrom, restored, t]);

  const [height, fillMain] = useMainRegionHeight();

  const activeValue = <K extends "elapsedSeconds" | "title">(key: K) => {
    const store = useRecordingActivityStore.getState();
    return store.isActive ? store[key] : undefined;
  };

  if (restore.loading) return null;

  return (
    <div ref={fillMain} style={{ height }} className="min-h-80" data-record-page={localSessionId}>
      <RecordingView
        localSessionId={localSessionId}
        collaboration={collaboration}
        saveLocked={saveLocked}
        onDiscardConfirmOpen={() => useOnboardingStore.getState().signalEvent("recording-discard-confirm-opened")}
        getBackgroundElapsedSeconds={() => activeValue("elapsedSeconds")}
        getBackgroundTitle={() => activeValue("title")}
        onFinish={onFinish}
        onDiscard={onDiscard}
        onRecordingChunkAvailable={onRecordingChunkAvailable}
        onRecordingFileSlice={onRecordingFileSlice}
        onRecordingStateChange={onRecordingStateChange}
        recoveredSession={restored}
        onConvertSlides={convertSlidesToPdf}
        onGetLiveCaptionToken={getLiveCaptioningToken}
        onNavigateHome={goHome}
      />
    </div>
  );
}
