// The time of a Kestrum recording, counted on this computer, and the header that holds it.
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { PauseIcon, PlayIcon, Trash2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationMs } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { RecordingDot } from "./KestrumList";

export const STOPWATCH_TICK_MS = 250;
const WARNING_SECONDS = 300;

export interface KestrumStopwatchHandle {
  start(): void;
  stop(): void;
  reset(): void;
  restore(elapsedMs: number, running: boolean): void;
  readonly isRunning: boolean;
}

export interface KestrumStopwatchProps {
  maxSeconds: number;
  onMaxTimeReached?: (elapsedMs: number) => void;
  ref?: Ref<KestrumStopwatchHandle>;
}

export function KestrumStopwatch({ maxSeconds, onMaxTimeReached, ref }: KestrumStopwatchProps) {
  const { t, i18n } = useTranslation();
  const [displayed, setDisplayed] = useState(0);
  const [running, setRunning] = useState(false);
  const [announcement, setAnnouncement] = useState("");
  // A restore re-evaluates even when the displayed time stays the same.
  const [revision, setRevision] = useState(0);
  const runningRef = useRef(false);
  const segmentStart = useRef<number | null>(null);
  const accumulated = useRef(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const lastMinute = useRef(0);
  const fiveMinuteWarned = useRef(false);
  const maxReported = useRef(false);

  const clearTimer = () => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  };
  const setRun = (value: boolean) => {
    runningRef.current = value;
    setRunning(value);
  };
  const beginSegment = useCallback(() => {
    segmentStart.current = Date.now();
    timer.current = setInterval(() => {
      if (segmentStart.current !== null) setDisplayed(accumulated.current + (Date.now() - segmentStart.current));
    }, STOPWATCH_TICK_MS);
    setRun(true);
  }, []);

  useImperativeHandle(
    ref,
    () => ({
      start() {
        if (timer.current !== null) return;
        beginSegment();
      },
      stop() {
        if (timer.current === null) return;
        clearTimer();
        if (segmentStart.current !== null) accumulated.current += Date.now() - segmentStart.current;
        segmentStart.current = null;
        setRun(false);
      },
      reset() {
        clearTimer();
        segmentStart.current = null;
        accumulated.current = 0;
        lastMinute.current = 0;
        fiveMinuteWarned.current = false;
        maxReported.current = false;
        setDisplayed(0);
        setAnnouncement("");
        setRun(false);
      },
      restore(elapsedMs, run) {
        clearTimer();
        const ms = Math.max(0, elapsedMs);
        accumulated.current = ms;
        setDisplayed(ms);
        segmentStart.current = null;
        lastMinute.current = Math.floor(ms / 60_000);
        maxReported.current = false;
        setRevision((r) => r + 1);
        if (run) beginSegment();
        else setRun(false);
      },
      get isRunning() {
        return runningRef.current;
      },
    }),
    [beginSegment],
  );

  useEffect(() => clearTimer, []);

  useEffect(() => {
    if (!running) return;
    const s = Math.floor(displayed / 1000);
    const m = Math.floor(s / 60);
    const remaining = maxSeconds - s;
    if (s >= maxSeconds) {
      if (!maxReported.current) {
        maxReported.current = true;
        onMaxTimeReached?.(displayed);
      }
      return;
    }
    let text: string | null = null;
    if (m > lastMinute.current && m > 0) {
      lastMinute.current = m;
      text = t("kestrum.stopwatch.minutesElapsed", { count: m });
    }
    if (!fiveMinuteWarned.current && remaining > 0 && remaining <= WARNING_SECONDS) {
      fiveMinuteWarned.current = true;
      text = t("kestrum.stopwatch.fiveMinutesRemaining");
    }
    if (text !== null) setAnnouncement(text);
  }, [displayed, maxSeconds, onMaxTimeReached, running, i18n.language, t, revision]);

  return (
    <>
      <span role="timer" aria-live="off" className="text-lg font-semibold tabular-nums">
        {formatDurationMs(displayed)}
      </span>
      <span role="status" aria-live="polite" className="sr-only">
        {announcement}
      </span>
    </>
  );
}

export interface KestrumRecordingControlsProps {
  hasRecording: boolean;
  isRecording: boolean;
  busy: boolean;
  maxTimeReached: boolean;
  maxSeconds: number;
  stopwatchRef: Ref<KestrumStopwatchHandle>;
  onMaxTimeReached: (elapsedMs: number) => void;
  onTogglePause: () => void;
  onDelete: () => void;
}

export function KestrumRecordingControls(p: KestrumRecordingControlsProps) {
  const { t } = useTranslation();
  const blocked = p.maxTimeReached && !p.isRecording;
  const pauseLabel = p.isRecording
    ? t("recording.pauseRecording")
    : blocked
      ? t("kestrum.errors.maxTimeReachedResumeBlocked")
      : t("recording.resumeRecording");
  return (
    <div className="flex items-center justify-center gap-3 border-b border-border px-4 py-3">
      {p.hasRecording && (
        <Button
          size="icon"
          variant="outline"
          aria-label={pauseLabel}
          aria-disabled={blocked || undefined}
          className={cn(blocked && "opacity-50")}
          disabled={p.busy}
          onClick={p.onTogglePause}
        >
          {p.isRecording ? <PauseIcon aria-hidden="true" /> : <PlayIcon aria-hidden="true" />}
        </Button>
      )}
      <div className="flex items-center gap-2 rounded-lg border border-border px-4 py-1.5">
        {p.hasRecording &&
          (p.isRecording ? (
            <RecordingDot />
          ) : (
            <PauseIcon aria-hidden="true" data-testid="paused-mark" className="size-3 text-muted-foreground" />
          ))}
        <KestrumStopwatch ref={p.stopwatchRef} maxSeconds={p.maxSeconds} onMaxTimeReached={p.onMaxTimeReached} />
      </div>
      {p.hasRecording && (
        <Button
          size="icon"
          variant="outline"
          aria-label={t("kestrum.actions.deleteRecording")}
          aria-haspopup="dialog"
          disabled={p.busy}
          onClick={p.onDelete}
        >
          <Trash2Icon aria-hidden="true" />
        </Button>
      )}
    </div>
  );
}
