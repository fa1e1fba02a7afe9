// The recording's control bar: floating over the panes or docked in the header.
import type { ReactNode } from "react";
import {
  BookmarkPlusIcon,
  CaptionsIcon,
  CheckIcon,
  CircleIcon,
  NotebookPenIcon,
  PauseIcon,
  PlayIcon,
  PresentationIcon,
  SettingsIcon,
  Trash2Icon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationSeconds } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { PulsingDot } from "@shell/feedback/PulsingDot";
import { ToolbarNudgeControl, type ToolbarNudge } from "../../session";
import { AudioLevelVisualiser } from "../engine/AudioLevelVisualiser";
import type { RecordingState } from "../engine/useAudioRecording";
import type { RecordingPaneId } from "./recordingLayout";

export interface RecordingControlsProps {
  variant: "floating" | "docked";
  recordingState: RecordingState;
  analyserNode: AnalyserNode | null;
  elapsedSeconds: number;
  isActive: boolean;
  saveLocked: boolean;
  onToggleRecording(): void;
  onDiscard(): void;
  onAddBookmark(): void;
  onFinish(): void;
  onOpenSettings(): void;
  openPanels: ReadonlySet<RecordingPaneId>;
  onTogglePanel(id: RecordingPaneId): void;
  showSlidesToggle: boolean;
  showCaptionsToggle: boolean;
  nudge?: ToolbarNudge;
  compact: boolean;
  /** The window is narrower than 640 px. */
  narrow: boolean;
}

export function Tip({ tip, children }: { tip: string; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="top" sideOffset={6}>
        {tip}
      </TooltipContent>
    </Tooltip>
  );
}

const PANE_TOGGLES = [
  { id: "notes", Icon: NotebookPenIcon, show: "recording.showNotes", hide: "recording.hideNotes" },
  { id: "slides", Icon: PresentationIcon, show: "recording.showSlides", hide: "recording.hideSlides" },
  { id: "captions", Icon: CaptionsIcon, show: "recording.showCaptions", hide: "recording.hideCaptions" },
] as const;

export function RecordingControls(props: RecordingControlsProps) {
  const { t } = useTranslation();
  const { variant, recordingState, isActive, compact, narrow, saveLocked } = props;
  const floating = variant === "floating";
  const iconOnly = compact && floating;
  const shortText = !floating || narrow;
  const paused = recordingState === "paused";

  const toggles = PANE_TOGGLES.filter(
    (p) => p.id === "notes" || (p.id === "slides" ? props.showSlidesToggle : props.showCaptionsToggle),
  );

  return (
    <div className="flex items-center gap-1.5" data-tour="recording-controls" data-variant={variant}>
      {floating && props.nudge ? <ToolbarNudgeControl nudge={props.nudge} /> : null}
      {!floating ? (
        <div className="h-6 w-16">
          <AudioLevelVisualiser analyserNode={props.analyserNode} />
        </div>
      ) : null}
      <div className="flex items-center gap-2 px-1" data-recording-state={recordingState}>
        {recordingState === "recording" ? (
          <PulsingDot className="size-2.5" />
        ) : (
          <span className={cn("size-2.5 rounded-full", paused ? "bg-status-warning" : "bg-muted-foreground/40")} />
        )}
        <span className="font-mono text-sm tabular-nums" data-testid="recording-elapsed">
          {formatDurationSeconds(props.elapsedSeconds)}
        </span>
      </div>
      <Tip tip={paused ? t("recording.resume") : t("recording.pause")}>
        <Button
          type="button"
          variant="ghost"
          size="icon"
          disabled={recordingState === "idle"}
          aria-label={paused ? t("recording.resumeRecording") : t("recording.pauseRecording")}
          onClick={props.onToggleRecording}
        >
          {paused ? <PlayIcon aria-hidden="true" /> : <PauseIcon aria-hidden="true" />}
        </Button>
      </Tip>
      <Tip tip={t("recording.discard")}>
        <Button
          type="button"
          variant="ghost"
          size="icon"
          disabled={!isActive}
          aria-label={t("recording.discardRecording")}
          data-tour="recording-discard"
          onClick={props.onDiscard}
        >
          <Trash2Icon aria-hidden="true" />
        </Button>
      </Tip>
      <Tip tip={t("session.addBookmark")}>
        <Button
          type="button"
          variant="ghost"
          size="icon"
          disabled={!isActive}
          aria-label={t("session.addBookmark")}
          onClick={props.onAddBookmark}
        >
          <BookmarkPlusIcon aria-hidden="true" />
        </Button>
      </Tip>
      {toggles.map(({ id, Icon, show, hide }) => {
        const open = props.openPanels.has(id);
        return (
          <Tip key={id} tip={t(open ? hide : show)}>
            <Button
              type="button"
              variant={open ? "secondary" : "ghost"}
              size="icon"
              aria-pressed={open}
              aria-label={t(open ? hide : show)}
              onClick={() => props.onTogglePanel(id)}
            >
              <Icon aria-hidden="true" />
            </Button>
          </Tip>
        );
      })}
      <Tip tip={t("nav.settings")}>
        <Button
          type="button"
          variant="ghost"
          size="icon"
          aria-label={t("recording.recordingSettings")}
          onClick={props.onOpenSettings}
        >
          <SettingsIcon aria-hidden="true" />
        </Button>
      </Tip>
      {isActive && saveLocked ? null : (
        <RecordingMainButton
          active={isActive}
          iconOnly={iconOnly}
          shortText={shortText}
          startHint={t("recording.pressSpaceToStart")}
          tourTarget
          onFinish={props.onFinish}
          onStart={props.onToggleRecording}
        />
      )}
    </div>
  );
}

export interface RecordingMainButtonProps {
  active: boolean;
  /** Compact floating bar: the icon alone, the label as tooltip. */
  iconOnly: boolean;
  /** Narrow window or docked bar: the short text. */
  shortText: boolean;
  /** The start button's tooltip while it shows its text; none when null. */
  startHint: string | null;
  /** Marks the start button for the guided tour. */
  tourTarget?: boolean;
  onFinish(): void;
  onStart(): void;
}

/** The bar's last button: finish while a recording is active, else start. */
export function RecordingMainButton(props: RecordingMainButtonProps) {
  const { t } = useTranslation();
  const { iconOnly, shortText } = props;
  if (props.active) {
    return (
      <Tip tip={iconOnly ? t("recording.finishRecording") : t("recording.saveAndFinish")}>
        <Button
          type="button"
          size={iconOnly ? "icon" : "default"}
          aria-label={t("recording.finishRecording")}
          onClick={props.onFinish}
        >
          <CheckIcon aria-hidden="true" />
          {iconOnly ? null : shortText ? t("recording.finish") : t("recording.finishRecording")}
        </Button>
      </Tip>
    );
  }
  const hint = iconOnly ? t("recording.startRecording") : props.startHint;
  const button = (
    <Button
      type="button"
      variant="destructive"
      size={iconOnly ? "icon" : "default"}
      aria-label={t("recording.startRecording")}
      data-tour={props.tourTarget ? "recording-toggle" : undefined}
      onClick={props.onStart}
    >
      <CircleIcon className="fill-current" aria-hidden="true" />
      {iconOnly ? null : shortText ? t("recording.record") : t("recording.startRecording")}
    </Button>
  );
  return hint ? <Tip tip={hint}>{button}</Tip> : button;
}
