// What the screen recording view's buttons and dialogs do: start, pause and
// resume, finish for saving, save (a failed save keeps the finished
// recording for the next try), discard and leave, over the capture engine.
import { useCallback, useRef } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import type { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import { stageBookmark, stagedBookmarkTimestamps } from "../view/stagedBookmarks";
import { describeError } from "./capturePresets";
import type { CaptureEngine, CaptureResult, CaptureStartOptions } from "./captureEngine";
import { CAP_TOAST_ID, useRecordingClock } from "./useRecordingClock";
import { useMicPreview } from "./useMicPreview";
import { useScreenPageStore } from "./screenPageStore";
import type { ScreenRecordingViewProps } from "./ScreenRecordingView";

const log = createLogger("ScreenRecordingView");

export interface ScreenRecordingController {
  start(): Promise<void>;
  togglePause(): void;
  finishRequest(): void;
  save(): Promise<void>;
  closeSave(open: boolean): void;
  discard(): void;
  leaveConfirm(): void;
  addBookmark(): void;
}

/** The toasts of a recording that could not start; a cancelled pick says nothing. */
function startFailureToast(t: (key: string) => string, failure: { kind: string; message?: string }) {
  if (failure.kind === "permission") {
    toast.error(t("recording.screenCapturePermissionTitle"), {
      description: t("recording.screenCapturePermissionDescription"),
      duration: 10_000,
    });
  } else if (failure.kind === "unsupported") {
    toast.error(t("recording.screenCaptureUnavailableTitle"), {
      description: t("recording.screenCaptureUnavailableDescription"),
    });
  } else if (failure.kind === "failed") {
    log.error("Screen capture failed to start", failure.message);
    toast.error(t("recording.screenCaptureFailedTitle"), {
      description: t("recording.screenCaptureFailedDescription"),
    });
  }
}

export function useScreenRecordingController(
  props: ScreenRecordingViewProps,
  engine: CaptureEngine,
  devices: ReturnType<typeof useAudioInputDevices>,
): ScreenRecordingController {
  const { t } = useTranslation();
  const store = useScreenPageStore();
  const latest = useRef(props);
  latest.current = props;
  const result = useRef<CaptureResult | null>(null);
  const starting = useRef(false);
  const micPreview = useMicPreview(devices);
  const get = store.getState;

  const finishRequest = useCallback(() => {
    engine.pause();
    store.getState().set({ state: "paused", settingsOpen: false, saveOpen: true });
  }, [engine, store]);
  useRecordingClock(engine, finishRequest);

  const sourceEnded = () => {
    const s = get();
    if (s.state === "idle" || s.ended) return;
    s.set({ ended: true });
    latest.current.onSessionEnded();
    finishRequest();
  };

  const systemAudioUnavailable = (granted: boolean) => {
    if (granted) {
      toast.warning(t("recording.systemAudioFailedTitle"), {
        description: t("recording.systemAudioFailedDescription"),
      });
      return;
    }
    toast.warning(t("recording.systemAudioPermissionTitle"), {
      description: t("recording.systemAudioPermissionDescription"),
      duration: 10_000,
      action: { label: t("recording.openScreenRecordingSettings"), onClick: latest.current.onOpenSystemAudioSettings },
    });
  };

  const start = async () => {
    if (starting.current) return;
    starting.current = true;
    result.current = null;
    get().set({ ended: false, warned: false, capReached: false, saveFailed: false });
    const p = latest.current;
    const s = get();
    const options: CaptureStartOptions = {
      systemAudio: s.systemAudio,
      micEnabled: s.micOn,
      micStream: s.micStream,
      quality: p.quality,
      recordingId: p.bookmarkCorrelationId,
      micSourceId: devices.nativeSources ? devices.selectedDeviceId || null : null,
      onChunk: (index, blob, mimeType) => latest.current.onRecordingChunkAvailable(index, blob, mimeType, get().title),
      onFileSlice: (slice, mimeType) =>
        latest.current.onRecordingFileSlice?.(p.bookmarkCorrelationId, slice, mimeType, get().title),
      onEnded: sourceEnded,
      onMicLost: () => toast.warning(t("recording.micLostTitle"), { description: t("recording.micLostDescription") }),
      onSystemAudioUnavailable: systemAudioUnavailable,
    };
    try {
      const started = await engine.start(options);
      if (!started.ok) return startFailureToast(t, started.failure);
      const patch = { preview: started.preview.stream, systemLevels: started.systemLevels };
      if (started.micLevels !== undefined) {
        // The recorder opened the microphone itself: its levels replace the preview's.
        micPreview.release();
        get().set({ ...patch, micStream: null, micLevels: started.micLevels, elapsed: 0, state: "recording" });
      } else {
        get().set({ ...patch, elapsed: 0, state: "recording" });
      }
    } finally {
      starting.current = false;
    }
  };

  const togglePause = () => {
    const s = get();
    if (s.state === "recording") {
      engine.pause();
      s.set({ state: "paused" });
    } else if (s.state === "paused") {
      if (s.ended) return s.set({ saveOpen: true });
      if (s.capReached) {
        toast.warning(t("toast.recordingMaxLengthReached"), { id: CAP_TOAST_ID });
        return s.set({ saveOpen: true });
      }
      engine.resume();
      s.set({ state: "recording" });
    }
  };

  const save = async () => {
    if (get().state === "idle") return;
    get().set({ saving: true, saveFailed: false });
    if (!result.current) {
      try {
        result.current = await engine.finish();
      } catch (error) {
        log.error("Failed to finalize the recording", describeError(error));
        get().set({ saving: false, saveFailed: true });
        return;
      }
      get().set({ ended: true });
      latest.current.onSessionEnded();
      get().set({ preview: null, systemLevels: null });
    }
    const kept = result.current;
    const { elapsed, title } = get();
    const duration = kept.durationMs > 0 ? kept.durationMs : elapsed * 1000;
    const id = latest.current.bookmarkCorrelationId;
    const bookmarkTimestamps = stagedBookmarkTimestamps(id);
    try {
      await latest.current.onFinish(
        title.trim(),
        kept,
        duration,
        id,
        (current, total) => get().set({ progress: { current, total } }),
        { bookmarkTimestamps },
      );
    } catch (error) {
      log.error("Failed to save the recording", describeError(error));
      get().set({ saving: false, saveFailed: true });
      return;
    }
    get().set({ saving: false, saveOpen: false });
  };

  const closeSave = (open: boolean) => {
    const s = get();
    if (open || s.saving) return;
    s.set({ saveOpen: false, saveFailed: false });
    if (!s.ended && !s.capReached && s.state === "paused") {
      engine.resume();
      s.set({ state: "recording" });
    }
  };

  const discard = () => {
    get().set({ discardOpen: false });
    engine.discard();
    get().set({ preview: null, systemLevels: null });
    latest.current.onDiscard();
  };

  const leaveConfirm = () => {
    if (!get().ended) engine.discard();
    latest.current.onLeaveConfirm();
  };

  const addBookmark = () => {
    stageBookmark(latest.current.bookmarkCorrelationId, get().elapsed);
    toast.success(t("session.bookmarkAdded"));
  };

  return { start, togglePause, finishRequest, save, closeSave, discard, leaveConfirm, addBookmark };
}
