// The /record page: gives the recording its local session id, keeps the
// activity store in step with the view, and takes a held recording back.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useMainRegionHeight } from "./view/useMainRegionHeight";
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
import type { RecordingState } from "./engine/useAudioRecording";
import { convertSlidesToPdf } from "./slides";
import { saveErrorMessageKey, saveFile, toSafeFileName } from "../notes";
import { RecordingView } from "./view/RecordingView";
import { getLiveCaptioningToken } from "../live";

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

const extensionFor = (mimeType: string) => (mimeType.includes("mp4") ? ".m4a" : ".webm");

export function RecordPage({ folderId }: { recover?: string; folderId?: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [{ localSessionId, heldAtOpening }] = useState(openingSessionId);
  const saveLocked = useOnboardingStore((s) => s.running);
  const fullName = useAuthStore((s) => s.user?.name?.fullName);

  // A flag left over from an earlier page, when nothing was taken back.
  useEffect(() => {
    if (heldAtOpening) return;
    const timer = setTimeout(() => {
      const store = useRecordingActivityStore.getState();
      if (store.localSessionId !== localSessionId) store.deactivate();
    }, 50);
    return () => clearTimeout(timer);
  }, [heldAtOpening, localSessionId]);

  const onRecordingStateChange = useMemo(() => recordingStateHandler(localSessionId), [localSessionId]);
  const collaboration = useMemo(
    () =>
      appConfig.collabServerUrl ? { serverUrl: appConfig.collabServerUrl, userName: fullName || "Anonymous" } : null,
    [fullName],
  );
  const goHome = useCallback(() => void navigate({ to: "/dashboard" }), [navigate]);

  const onFinish = useCallback(
    async (title: string, audioBlob: Blob) => {
      stopBackgroundTicker();
      resetBackgroundRecording();
      useRecordingActivityStore.getState().deactivate();
      // Until uploading lands, a finished recording is kept as a file on this device.
      try {
        await saveFile(audioBlob, toSafeFileName(`${title}${extensionFor(audioBlob.type)}`));
      } catch (error) {
        log.warn("Failed to save recording", error);
        toast.error(t(saveErrorMessageKey(error, "toast.recordingSaveFailed")));
        return;
      }
      void navigate(folderId ? { to: "/folder/$folderId", params: { folderId } } : { to: "/dashboard" });
    },
    [folderId, navigate, t],
  );

  const onDiscard = useCallback(() => {
    stopBackgroundTicker();
    resetBackgroundRecording();
    useRecordingActivityStore.getState().deactivate();
    toast(t("toast.recordingDiscarded"));
    goHome();
  }, [goHome, t]);

  const [height, fillMain] = useMainRegionHeight();

  const activeValue = <K extends "elapsedSeconds" | "title">(key: K) => {
    const store = useRecordingActivityStore.getState();
    return store.isActive ? store[key] : undefined;
  };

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
        onRecordingStateChange={onRecordingStateChange}
        onConvertSlides={convertSlidesToPdf}
        onGetLiveCaptionToken={getLiveCaptioningToken}
        onNavigateHome={goHome}
      />
    </div>
  );
}
