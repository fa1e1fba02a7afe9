import { PauseIcon, PlayIcon } from "lucide-react";
import { focusRing } from "@shell/config/constants";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationMs } from "@shell/lib/format";
import { PulsingDot } from "@shell/feedback/PulsingDot";

export interface RecordingPillProps {
  recordingState: string;
  elapsedSeconds: number;
  title: string;
  onNavigateToRecording: () => void;
  onTogglePause: () => void;
}

/** Keeps a running audio recording in reach while the user works elsewhere. */
export function RecordingPill({
  recordingState,
  elapsedSeconds,
  title,
  onNavigateToRecording,
  onTogglePause,
}: RecordingPillProps) {
  const { t } = useTranslation();
  const recording = recordingState === "recording";
  return (
    <div
      data-slot="recording-pill"
      data-state={recording ? "recording" : "paused"}
      className={cn(
        "absolute bottom-4 left-[45%] z-[100] flex -translate-x-1/2 items-center gap-1 rounded-xl border px-1 py-0.5 text-sm font-medium shadow-lg backdrop-blur-sm sm:px-2 sm:py-1.5 lg:px-3 lg:py-2.5",
        recording
          ? "border-status-error-border bg-status-error-subtle text-status-error-foreground"
          : "border-status-warning-border bg-status-warning-subtle text-status-warning-foreground",
      )}
    >
      {recording && <PulsingDot className="size-2.5" />}
      <button
        type="button"
        onClick={onNavigateToRecording}
        className={cn("flex items-center gap-2 rounded-md px-1 hover:underline", focusRing)}
      >
        <span className="max-w-48 truncate">{title || t("recording.untitled")}</span>
        <span className="font-mono tabular-nums">{formatDurationMs(elapsedSeconds * 1000)}</span>
      </button>
      <button
        type="button"
        onClick={onTogglePause}
        aria-pressed={!recording}
        aria-label={recording ? t("recording.pauseRecording") : t("recording.resumeRecording")}
        className={cn(
          "rounded-lg p-1.5",
          recording ? "hover:bg-status-error-subtle" : "hover:bg-status-warning-subtle",
          focusRing,
        )}
      >
        {recording ? (
          <PauseIcon className="size-4" aria-hidden="true" />
        ) : (
          <PlayIcon className="size-4" aria-hidden="true" />
        )}
      </button>
      <button
        type="button"
        onClick={onNavigateToRecording}
        className={cn(
          "rounded-lg border px-2.5 py-1 text-xs font-medium",
          recording
            ? "border-status-error-border hover:bg-status-error-subtle"
            : "border-status-warning-border hover:bg-status-warning-subtle",
          focusRing,
        )}
      >
        {t("recording.goToRecording")}
      </button>
    </div>
  );
}

// The toggle lives apart from the pill so the welcome page can carry it without the pill.
export {
  togglePauseBackgroundRecording,
  type BackgroundRecordingHolder,
  type PausableRecorder,
  type PausableStopwatch,
} from "./recordingToggle";
