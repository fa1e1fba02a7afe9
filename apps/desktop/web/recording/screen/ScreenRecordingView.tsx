// The screen of a screen recording: the capture engine, the microphone
// preview, the floating toolbar, the time limits, the meters, the notes pane
// and the settings, save, discard and leave dialogs.
import { useCallback, useEffect, useId, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { CircleIcon, LockIcon, NotebookPenIcon, SaveIcon, SettingsIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { formatDurationSeconds } from "@shell/lib/format";
import { useMediaQuery } from "@shell/layout/frameHooks";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { Switch } from "@shell/ui/switch";
import { TooltipProvider } from "@shell/ui/tooltip";
import { FormDialog } from "@shell/feedback/FormDialog";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { ProgressBar } from "@shell/feedback/ProgressBar";
import { useSteppedPulse } from "@shell/feedback/PulsingDot";
import { COLLAB_CURSOR_COLOR, NoteEditor, currentAccessToken, type CollabConfig } from "../../notes";
import { FloatingToolbar, ToolbarNudgeControl, useDraggableToolbar, useToolbarNudge } from "@shell/ui/toolbar/index";
import { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import { AudioLevelVisualiser } from "../../media/meters/AudioLevelVisualiser";
import { buildLevelChain, releaseStream } from "../../media/meters/levelChain";
import type { MeterSource } from "../../media/meters/levelFeed";
import type { NativeSlice } from "../../media/recorder/nativeSoundRecorder";
import { stageBookmark, stagedBookmarkTimestamps } from "../view/stagedBookmarks";
import { IconControl, RecordingActionControls, RecordingMainButton } from "../view/RecordingControls";
import { useNotesPaneResize } from "./notesPane";
import {
  RECORDING_QUALITIES,
  describeError,
  estimateBytesPerHour,
  formatByteSize,
  screenPixelSize,
  type RecordingQuality,
} from "./capturePresets";
import {
  useWebviewCaptureEngine,
  type CaptureCallbacks,
  type CaptureEngine,
  type CapturePlatform,
  type CaptureResult,
  type SystemAudioStartResult,
} from "./captureEngine";

const log = createLogger("ScreenRecordingView");

export const MAX_SCREEN_RECORDING_SECONDS = 10_800;
export const WARNING_SECONDS = MAX_SCREEN_RECORDING_SECONDS - 300;
export const CAP_TOAST_ID = "screen-recording-cap-reached";
const MAX_TITLE = 50;
export const COMPACT_TOOLBAR_QUERY = "(max-width: 800px)";
const NARROW_QUERY = "(max-width: 639px)";

type ViewState = "idle" | "recording" | "paused";

export interface ScreenRecordingViewProps {
  bookmarkCorrelationId: string;
  collaboration?: { serverUrl: string; userName: string; sessionId: string } | null;
  quality: RecordingQuality;
  onQualityChange(quality: RecordingQuality): void;
  onStartSystemAudio(): Promise<SystemAudioStartResult>;
  onStopSystemAudio(): void;
  checkSystemAudioPermission(): Promise<boolean>;
  onOpenSystemAudioSettings(): void;
  onRecordingChunkAvailable(index: number, blob: Blob, mimeType: string, title: string): void;
  /** The native recorder wrote a slice into its file (id = the recording id). */
  onRecordingFileSlice?(recordingId: string, slice: NativeSlice, mimeType: string, title: string): void;
  onActiveChange(active: boolean): void;
  onSessionEnded(): void;
  onFinish(
    title: string,
    result: CaptureResult,
    durationMs: number,
    recordingId: string,
    onProgress: (current: number, total: number) => void,
    extras: { bookmarkTimestamps: number[] },
  ): Promise<void>;
  onDiscard(): void;
  leaveConfirmOpen: boolean;
  onLeaveConfirm(): void;
  onLeaveCancel(): void;
  /** The media the engine uses (the desktop's native recorder, a test's fake). */
  capturePlatform?: () => CapturePlatform;
  /** Tests hand in an engine of their own. */
  engine?: CaptureEngine;
}

/** The shown elapsed seconds never go down. */
export function nextElapsedSeconds(current: number, ms: number | null): number {
  return ms === null ? current + 1 : Math.max(current, Math.floor(ms / 1000));
}

export function ScreenRecordingView(props: ScreenRecordingViewProps) {
  const { t, i18n } = useTranslation();
  const callbacks: CaptureCallbacks = {
    onStartSystemAudio: props.onStartSystemAudio,
    onStopSystemAudio: props.onStopSystemAudio,
    checkSystemAudioPermission: props.checkSystemAudioPermission,
  };
  const ownEngine = useWebviewCaptureEngine(callbacks, props.capturePlatform);
  const engine = props.engine ?? ownEngine;
  const devices = useAudioInputDevices();

  const [title, setTitle] = useState("");
  const titleRef = useRef(title);
  titleRef.current = title;
  const [state, setState] = useState<ViewState>("idle");
  const stateRef = useRef(state);
  stateRef.current = state;
  const [ended, setEnded] = useState(false);
  const endedRef = useRef(false);
  const capRef = useRef(false);
  const warnedRef = useRef(false);
  const [capReached, setCapReached] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  const result = useRef<CaptureResult | null>(null);
  const [preview, setPreview] = useState<MediaStream | null>(null);
  const [systemLevels, setSystemLevels] = useState<MeterSource | null>(null);
  const [micStream, setMicStream] = useState<MediaStream | null>(null);
  const [micAnalyser, setMicAnalyser] = useState<MeterSource | null>(null);
  const micPreview = useRef<{ stream: MediaStream | null; context: AudioContext | null }>({
    stream: null,
    context: null,
  });
  const [systemAudio, setSystemAudio] = useState(true);
  const [micOn, setMicOn] = useState(true);
  const [notesShown, setNotesShown] = useState(false);
  const notesPane = useNotesPaneResize();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [saveOpen, setSaveOpen] = useState(false);
  const [discardOpen, setDiscardOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveFailed, setSaveFailed] = useState(false);
  const [progress, setProgress] = useState({ current: 0, total: 0 });
  const starting = useRef(false);
  const active = state !== "idle";
  const toolbar = useDraggableToolbar();
  const nudge = useToolbarNudge(toolbar, { floating: true });
  const compact = useMediaQuery(COMPACT_TOOLBAR_QUERY);
  // The root is both the notes pane's room and the bar's container.
  const { attachContainer } = notesPane;
  const { containerRef } = toolbar;
  const attachRoot = useCallback(
    (el: HTMLDivElement | null) => {
      attachContainer(el);
      containerRef.current = el;
    },
    [attachContainer, containerRef],
  );
  const narrow = useMediaQuery(NARROW_QUERY);
  const dot = useSteppedPulse<SVGSVGElement>(state === "recording");

  // Activity report.
  const onActiveChange = props.onActiveChange;
  useEffect(() => onActiveChange(state !== "idle"), [state, onActiveChange]);

  // Microphone preview: the stream that is recorded, never changed mid-recording.
  const micRequest = useRef(0);
  useEffect(() => {
    if (active) return;
    const request = ++micRequest.current;
    if (!micOn || devices.status !== "ready") {
      setMicStream(null);
      setMicAnalyser(null);
      return;
    }
    let context: AudioContext | null = null;
    let stream: MediaStream | null = null;
    // The sound server's sources are recorded natively; the web view opens the same microphone by its own id.
    const id = devices.nativeSources ? devices.captureDeviceId : devices.selectedDeviceId;
    navigator.mediaDevices
      .getUserMedia({
        audio: {
          deviceId: id ? { exact: id } : undefined,
          noiseSuppression: true,
          echoCancellation: true,
          autoGainControl: true,
        },
      })
      .then((s) => {
        if (request !== micRequest.current) {
          s.getTracks().forEach((tr) => tr.stop());
          return;
        }
        stream = s;
        context = new AudioContext();
        micPreview.current = { stream, context };
        const analyser = buildLevelChain(context, s);
        setMicStream(s);
        setMicAnalyser(analyser);
      })
      .catch((error: unknown) => {
        log.warn("Mic stream unavailable for visualiser", error);
        setMicStream(null);
        setMicAnalyser(null);
      });
    return () => {
      // A recording that starts keeps this stream; the next preview replaces it.
      if (stateRef.current !== "idle") return;
      releaseStream(stream, context);
    };
  }, [micOn, devices.status, devices.selectedDeviceId, devices.captureDeviceId, devices.nativeSources, active]);

  const finishRequest = useCallback(() => {
    engine.pause();
    setState("paused");
    setSettingsOpen(false);
    setSaveOpen(true);
  }, [engine]);

  const sourceEnded = useCallback(() => {
    if (stateRef.current === "idle" || endedRef.current) return;
    endedRef.current = true;
    setEnded(true);
    props.onSessionEnded();
    finishRequest();
  }, [finishRequest, props]);

  // Elapsed time and the limits.
  useEffect(() => {
    if (state === "idle") return;
    let cancelled = false;
    const tick = () => {
      engine.getElapsedMs().then(
        (ms) => !cancelled && setElapsed((v) => nextElapsedSeconds(v, ms)),
        () => !cancelled && setElapsed((v) => nextElapsedSeconds(v, null)),
      );
    };
    tick();
    if (state !== "recording") return () => void (cancelled = true);
    const id = window.setInterval(tick, 1000);
    const visible = () => document.visibilityState === "visible" && tick();
    document.addEventListener("visibilitychange", visible);
    return () => {
      cancelled = true;
      window.clearInterval(id);
      document.removeEventListener("visibilitychange", visible);
    };
  }, [state, engine]);

  useEffect(() => {
    if (state === "idle") return;
    if (elapsed >= WARNING_SECONDS && !warnedRef.current) {
      warnedRef.current = true;
      toast.warning(t("toast.recordingFiveMinutesRemaining"));
    }
    if (elapsed >= MAX_SCREEN_RECORDING_SECONDS && !capRef.current) {
      capRef.current = true;
      setCapReached(true);
      toast.warning(t("toast.recordingMaxLengthReached"), { id: CAP_TOAST_ID });
      finishRequest();
    }
  }, [elapsed, state, t, finishRequest]);

  const start = async () => {
    if (starting.current) return;
    starting.current = true;
    endedRef.current = false;
    setEnded(false);
    result.current = null;
    warnedRef.current = false;
    capRef.current = false;
    setCapReached(false);
    setSaveFailed(false);
    try {
      const started = await engine.start({
        systemAudio,
        micEnabled: micOn,
        micStream,
        quality: props.quality,
        recordingId: props.bookmarkCorrelationId,
        micSourceId: devices.nativeSources ? devices.selectedDeviceId || null : null,
        onChunk: (index, blob, mimeType) => props.onRecordingChunkAvailable(index, blob, mimeType, titleRef.current),
        onFileSlice: (slice, mimeType) =>
          props.onRecordingFileSlice?.(props.bookmarkCorrelationId, slice, mimeType, titleRef.current),
        onEnded: sourceEnded,
        onMicLost: () => toast.warning(t("recording.micLostTitle"), { description: t("recording.micLostDescription") }),
        onSystemAudioUnavailable: (granted) => {
          if (granted) {
            toast.warning(t("recording.systemAudioFailedTitle"), {
              description: t("recording.systemAudioFailedDescription"),
            });
          } else {
            toast.warning(t("recording.systemAudioPermissionTitle"), {
              description: t("recording.systemAudioPermissionDescription"),
              duration: 10_000,
              action: { label: t("recording.openScreenRecordingSettings"), onClick: props.onOpenSystemAudioSettings },
            });
          }
        },
      });
      if (!started.ok) {
        const f = started.failure;
        if (f.kind === "permission") {
          toast.error(t("recording.screenCapturePermissionTitle"), {
            description: t("recording.screenCapturePermissionDescription"),
            duration: 10_000,
          });
        } else if (f.kind === "unsupported") {
          toast.error(t("recording.screenCaptureUnavailableTitle"), {
            description: t("recording.screenCaptureUnavailableDescription"),
          });
        } else if (f.kind === "failed") {
          log.error("Screen capture failed to start", f.message);
          toast.error(t("recording.screenCaptureFailedTitle"), {
            description: t("recording.screenCaptureFailedDescription"),
          });
        }
        return;
      }
      setPreview(started.preview.stream);
      setSystemLevels(started.systemLevels);
      if (started.micLevels !== undefined) {
        // The recorder opened the microphone itself: its levels replace the preview's.
        releaseStream(micPreview.current.stream, micPreview.current.context);
        micPreview.current = { stream: null, context: null };
        setMicStream(null);
        setMicAnalyser(started.micLevels);
      }
      setElapsed(0);
      setState("recording");
    } finally {
      starting.current = false;
    }
  };

  const togglePause = () => {
    if (state === "recording") {
      engine.pause();
      setState("paused");
    } else if (state === "paused") {
      if (endedRef.current) return setSaveOpen(true);
      if (capRef.current) {
        toast.warning(t("toast.recordingMaxLengthReached"), { id: CAP_TOAST_ID });
        return setSaveOpen(true);
      }
      engine.resume();
      setState("recording");
    }
  };

  const save = async () => {
    if (stateRef.current === "idle") return;
    setSaving(true);
    setSaveFailed(false);
    if (!result.current) {
      try {
        result.current = await engine.finish();
      } catch (error) {
        log.error("Failed to finalize the recording", describeError(error));
        setSaving(false);
        setSaveFailed(true);
        return;
      }
      endedRef.current = true;
      setEnded(true);
      props.onSessionEnded();
      setPreview(null);
      setSystemLevels(null);
    }
    const kept = result.current;
    const duration = kept.durationMs > 0 ? kept.durationMs : elapsed * 1000;
    const bookmarkTimestamps = stagedBookmarkTimestamps(props.bookmarkCorrelationId);
    try {
      await props.onFinish(
        title.trim(),
        kept,
        duration,
        props.bookmarkCorrelationId,
        (current, total) => setProgress({ current, total }),
        { bookmarkTimestamps },
      );
    } catch (error) {
      log.error("Failed to save the recording", describeError(error));
      setSaving(false);
      setSaveFailed(true);
      return;
    }
    setSaving(false);
    setSaveOpen(false);
  };

  const closeSave = (open: boolean) => {
    if (open || saving) return;
    setSaveOpen(false);
    setSaveFailed(false);
    if (!endedRef.current && !capRef.current && stateRef.current === "paused") {
      engine.resume();
      setState("recording");
    }
  };

  const discard = () => {
    setDiscardOpen(false);
    engine.discard();
    setPreview(null);
    setSystemLevels(null);
    props.onDiscard();
  };

  const leaveConfirm = () => {
    if (!endedRef.current) engine.discard();
    props.onLeaveConfirm();
  };

  const notesConfig = useMemo<CollabConfig | undefined>(() => {
    const c = props.collaboration;
    if (!c) return undefined;
    return {
      serverUrl: c.serverUrl,
      roomName: c.sessionId,
      user: { name: c.userName, color: COLLAB_CURSOR_COLOR },
      token: currentAccessToken,
    };
  }, [props.collaboration]);

  const statusText = !active
    ? t("recording.screenCaptureIdleHint")
    : ended
      ? t("recording.sessionEndedNotice")
      : state === "paused"
        ? t("recording.paused")
        : t("recording.nowRecording");

  const addBookmark = () => {
    stageBookmark(props.bookmarkCorrelationId, elapsed);
    toast.success(t("session.bookmarkAdded"));
  };

  return (
    <div className="relative flex h-full min-h-0 w-full" data-testid="screen-recording-view" ref={attachRoot}>
      <div className="flex min-w-0 flex-1 flex-col gap-3 p-4 pb-24">
        <div className="flex items-end gap-3">
          <div className="flex flex-1 flex-col gap-1">
            <Label htmlFor="screen-recording-title">{t("recording.sessionName")}</Label>
            <Input
              id="screen-recording-title"
              value={title}
              placeholder={t("recording.enterSessionTitle")}
              onChange={(e) => e.target.value.length <= MAX_TITLE && setTitle(e.target.value)}
            />
          </div>
          <span className="text-muted-foreground pb-2 text-xs tabular-nums">
            {String(title.length).padStart(2, "0")}/{MAX_TITLE}
          </span>
        </div>
        <div className="bg-muted relative flex min-h-0 flex-1 items-center justify-center overflow-hidden rounded-lg">
          {preview ? <PreviewSurface stream={preview} /> : null}
        </div>
        <div className="flex flex-wrap gap-4">
          {systemAudio ? (
            <div className="flex items-center gap-2" data-testid="system-audio-meter">
              <span className="text-sm">{t("session.systemAudio")}</span>
              {!systemLevels && active ? (
                <span className="text-muted-foreground text-xs">{t("session.noAudioDetected")}</span>
              ) : null}
              <AudioLevelVisualiser analyserNode={systemLevels} colour="96, 165, 250" className="h-8 w-40" />
            </div>
          ) : null}
          {micOn ? (
            <div className="flex items-center gap-2" data-testid="microphone-meter">
              <span className="text-sm">{t("session.microphone")}</span>
              <AudioLevelVisualiser analyserNode={micAnalyser} colour="52, 211, 153" className="h-8 w-40" />
            </div>
          ) : null}
        </div>
        <p
          role="status"
          aria-live="polite"
          className="text-muted-foreground text-sm"
          data-testid="screen-recording-status"
        >
          {statusText}
        </p>
      </div>
      {notesShown ? (
        <>
          <div
            role="separator"
            tabIndex={0}
            aria-orientation="vertical"
            aria-valuenow={notesPane.width}
            aria-valuetext={t("recording.notesPanelWidthValue", { width: notesPane.width })}
            aria-label={t("recording.notesPanelResizeHandle")}
            onKeyDown={notesPane.onSeparatorKeyDown}
            onMouseDown={notesPane.onSeparatorMouseDown}
            className="bg-border hover:bg-primary/40 focus-visible:bg-primary/60 w-1 shrink-0 cursor-col-resize outline-none"
          />
          <aside
            style={{ width: notesPane.width }}
            className="min-h-0 shrink-0 overflow-auto border-l"
            aria-label={t("session.notesPanelLabel")}
          >
            <NoteEditor
              key={notesConfig ? "collab" : "local"}
              collaboration={notesConfig}
              placeholder={t("recording.notesPlaceholder")}
              stickySimpleToolbar={false}
            />
          </aside>
        </>
      ) : null}

      <TooltipProvider delayDuration={400}>
        <FloatingToolbar
          toolbar={toolbar}
          bottomPercent={5}
          label={t("recording.controls")}
          className="gap-1 rounded-full px-2 py-1"
        >
          <ToolbarNudgeControl nudge={nudge} />
          <span className="flex items-center gap-1 px-2 text-sm tabular-nums" data-testid="screen-recording-elapsed">
            <CircleIcon
              ref={dot}
              className={cn(
                "size-3",
                state === "recording" ? "fill-status-error text-status-error" : "text-muted-foreground",
              )}
            />
            {formatDurationSeconds(active ? elapsed : 0)}
          </span>
          <RecordingActionControls
            recordingState={state}
            isActive={active}
            onToggleRecording={togglePause}
            onDiscard={() => setDiscardOpen(true)}
            onAddBookmark={addBookmark}
          />
          <IconControl
            tip={notesShown ? t("recording.hideNotes") : t("recording.showNotes")}
            label={notesShown ? t("recording.hideSessionNotes") : t("recording.showSessionNotes")}
            icon={NotebookPenIcon}
            onClick={() => setNotesShown((v) => !v)}
          />
          <IconControl
            tip={t("settings.title")}
            label={t("recording.recordingSettings")}
            icon={SettingsIcon}
            onClick={() => setSettingsOpen(true)}
          />
          <RecordingMainButton
            active={active}
            iconOnly={compact}
            shortText={narrow}
            startHint={null}
            onFinish={finishRequest}
            onStart={() => void start()}
          />
        </FloatingToolbar>
      </TooltipProvider>
      <SettingsDialog
        open={settingsOpen}
        onOpenChange={setSettingsOpen}
        locked={active}
        language={i18n.language}
        systemAudio={systemAudio}
        micOn={micOn}
        quality={props.quality}
        devices={devices}
        onApply={(next) => {
          setSystemAudio(next.systemAudio);
          setMicOn(next.micOn);
          if (next.deviceId !== devices.selectedDeviceId) devices.selectDevice(next.deviceId);
          if (next.quality !== props.quality) props.onQualityChange(next.quality);
          setSettingsOpen(false);
        }}
      />
      <SaveDialog
        open={saveOpen}
        onOpenChange={closeSave}
        title={title}
        onTitleChange={setTitle}
        elapsed={elapsed}
        saving={saving}
        saveFailed={saveFailed}
        capReached={capReached}
        progress={progress}
        onSave={() => void save()}
      />
      <ConfirmDialog
        open={discardOpen}
        onOpenChange={setDiscardOpen}
        title={t("recording.discardConfirmTitle")}
        description={t("recording.discardConfirmDescription")}
        confirmLabel={t("recording.discardConfirmButton")}
        confirmVariant="destructive"
        onConfirm={discard}
      />
      <ConfirmDialog
        open={props.leaveConfirmOpen}
        onOpenChange={(open) => !open && props.onLeaveCancel()}
        title={ended ? t("recording.leaveEndedSessionTitle") : t("recording.leaveWhileRecordingTitle")}
        description={
          ended ? t("recording.leaveEndedSessionDescription") : t("recording.leaveWhileRecordingDescription")
        }
        descriptionLive
        confirmLabel={t("recording.leaveWhileRecordingConfirm")}
        cancelLabel={t("recording.leaveWhileRecordingCancel")}
        confirmVariant={ended ? "default" : "destructive"}
        onConfirm={leaveConfirm}
      />
    </div>
  );
}

/** The preview: the display stream in a video element, or the native recorder's canvas. */
function PreviewSurface({ stream }: { stream: MediaStream }) {
  const canvas = (stream as unknown as { previewCanvas?: HTMLCanvasElement | null }).previewCanvas ?? null;
  const holder = useRef<HTMLDivElement | null>(null);
  const video = useRef<HTMLVideoElement | null>(null);
  useEffect(() => {
    if (canvas && holder.current) {
      canvas.className = "max-h-full max-w-full object-contain";
      canvas.dataset.testid = "screen-recording-preview";
      holder.current.replaceChildren(canvas);
      return;
    }
    if (video.current && typeof MediaStream !== "undefined" && stream instanceof MediaStream)
      video.current.srcObject = stream;
  }, [canvas, stream]);
  if (canvas) return <div ref={holder} className="flex h-full w-full items-center justify-center" />;
  return (
    <video
      ref={video}
      data-testid="screen-recording-preview"
      muted
      autoPlay
      playsInline
      className="max-h-full max-w-full"
    />
  );
}

interface PendingSettings {
  systemAudio: boolean;
  micOn: boolean;
  deviceId: string;
  quality: RecordingQuality;
}

function SettingsDialog(props: {
  open: boolean;
  onOpenChange(open: boolean): void;
  locked: boolean;
  language: string;
  systemAudio: boolean;
  micOn: boolean;
  quality: RecordingQuality;
  devices: ReturnType<typeof useAudioInputDevices>;
  onApply(next: PendingSettings): void;
}) {
  const { t } = useTranslation();
  const current: PendingSettings = {
    systemAudio: props.systemAudio,
    micOn: props.micOn,
    deviceId: props.devices.selectedDeviceId,
    quality: props.quality,
  };
  const [pending, setPending] = useState(current);
  const [pixels, setPixels] = useState(screenPixelSize);
  useEffect(() => {
    if (!props.open) return;
    setPending(current);
    setPixels(screenPixelSize());
    const resize = () => setPixels(screenPixelSize());
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Copied once per opening.
  }, [props.open]);
  const changed = (Object.keys(current) as (keyof PendingSettings)[]).some((k) => current[k] !== pending[k]);
  const lock = props.locked ? <LockIcon className="size-3" aria-hidden /> : null;
  const name = useId();
  return (
    <FormDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      icon={SettingsIcon}
      title={t("recording.recordingSettings")}
      description={t("recording.configureAudioDescription")}
      submitLabel={t("common.apply")}
      submitDisabled={props.locked || !changed}
      submitDisabledReason={props.locked ? t("recording.settingsLockedWhileRecording") : undefined}
      onSubmit={(e) => {
        e.preventDefault();
        if (!props.locked && changed) props.onApply(pending);
      }}
    >
      {props.locked ? (
        <p className="text-muted-foreground text-sm">{t("recording.settingsLockedWhileRecording")}</p>
      ) : null}
      <label className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-1">
          {lock}
          {t("session.systemAudio")}
        </span>
        <Switch
          disabled={props.locked}
          checked={pending.systemAudio}
          onCheckedChange={(v) => setPending({ ...pending, systemAudio: v })}
        />
      </label>
      <label className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-1">
          {lock}
          {t("session.microphone")}
        </span>
        <Switch
          disabled={props.locked}
          checked={pending.micOn}
          onCheckedChange={(v) => setPending({ ...pending, micOn: v })}
        />
      </label>
      {pending.micOn && props.devices.devices.length > 0 ? (
        <label className="flex flex-col gap-1">
          <span>{t("recording.inputDevice")}</span>
          <select
            className="rounded border px-2 py-1"
            disabled={props.locked}
            value={pending.deviceId}
            onChange={(e) => setPending({ ...pending, deviceId: e.target.value })}
          >
            {props.devices.devices.map((d) => (
              <option key={d.deviceId} value={d.deviceId}>
                {d.label || t("recording.unnamedMicrophone", { id: d.deviceId.slice(0, 8) })}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <fieldset className="flex flex-col gap-2" disabled={props.locked}>
        <legend className="flex items-center gap-1 font-medium">
          {lock}
          {t("recording.qualityLegend")}
        </legend>
        {RECORDING_QUALITIES.map((q) => {
          const key = q === "smaller" ? "Smaller" : q === "balanced" ? "Balanced" : "Sharper";
          const size = formatByteSize(
            estimateBytesPerHour({
              ...pixels,
              quality: q,
              systemAudio: pending.systemAudio,
              microphone: pending.micOn,
            }),
            props.language,
          );
          return (
            <label key={q} className="flex items-start gap-2">
              <input
                type="radio"
                name={name}
                value={q}
                checked={pending.quality === q}
                onChange={() => setPending({ ...pending, quality: q })}
              />
              <span className="flex flex-col">
                <span>{t(`recording.quality${key}`)}</span>
                <span className="text-muted-foreground text-xs">{t(`recording.quality${key}Description`)}</span>
                <span className="text-muted-foreground text-xs">{t("recording.qualityEstimate", { size })}</span>
              </span>
            </label>
          );
        })}
        <p className="text-muted-foreground text-xs">{t("recording.qualityDescription")}</p>
      </fieldset>
    </FormDialog>
  );
}

function SaveDialog(props: {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  onTitleChange(title: string): void;
  elapsed: number;
  saving: boolean;
  saveFailed: boolean;
  capReached: boolean;
  progress: { current: number; total: number };
  onSave(): void;
}) {
  const { t } = useTranslation();
  const field = useId();
  const description =
    (props.capReached ? t("recording.saveReasonCapReached") + " " : "") + t("recording.saveRecordingDescription");
  return (
    <FormDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      icon={SaveIcon}
      title={t("recording.saveScreenRecording")}
      description={description}
      submitLabel={t("recording.saveRecording")}
      submitDisabled={props.title.trim() === ""}
      submitDisabledReason={t("recording.titleRequiredToSave")}
      loading={props.saving}
      loadingLabel={t("common.saving")}
      dismissalLocked={props.saving}
      onSubmit={(e) => {
        e.preventDefault();
        if (props.title.trim() !== "" && !props.saving) props.onSave();
      }}
    >
      <div className="flex flex-col gap-1">
        <Label htmlFor={field}>{t("upload.sessionTitleLabel")}</Label>
        <Input
          id={field}
          autoFocus
          disabled={props.saving}
          value={props.title}
          onChange={(e) => e.target.value.length <= MAX_TITLE && props.onTitleChange(e.target.value)}
        />
        <span className="text-muted-foreground text-xs">
          {props.title.length}/{MAX_TITLE}
        </span>
      </div>
      <p className="text-sm">
        {t("session.duration")}: {formatDurationSeconds(props.elapsed)}
      </p>
      {props.saving && props.progress.total > 0 ? (
        <div className="flex flex-col gap-1">
          <ProgressBar
            percent={(props.progress.current / props.progress.total) * 100}
            valueText={t("upload.uploadingPart", props.progress)}
            ariaLabel={t("recovery.uploadProgress")}
          />
          <span className="text-xs">{t("upload.uploadingPart", props.progress)}</span>
        </div>
      ) : null}
      {props.saveFailed ? (
        <p role="alert" className="text-destructive text-sm">
          {t("toast.recordingSaveFailed")}
        </p>
      ) : null}
    </FormDialog>
  );
}
