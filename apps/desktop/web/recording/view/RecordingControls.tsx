// The recording's control bar: floating over the panes or docked in the header.
import type { ComponentProps, ReactNode } from "react";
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
  type LucideIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationSeconds } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { PulsingDot } from "@shell/feedback/PulsingDot";
import { ToolbarNudgeControl, type ToolbarNudge } from "@shell/ui/toolbar/index";
import { AudioLevelVisualiser } from "../../media/meters/AudioLevelVisualiser";
import type { LevelSource } from "../../media/meters/levelFeed";
import type { RecordingState } from "../engine/useAudioRecording";
import type { RecordingPaneId } from "./recordingLayout";

export interface RecordingControlsProps {
  variant: "floating" | "docked";
  recordingState: RecordingState;
  analyserNode: LevelSource | null;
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
          <AudioLevelVisualiser analyserNode={props.analyserNode} muted={recordingState === "paused"} />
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
      <RecordingActionControls
        recordingState={recordingState}
        isActive={isActive}
        onToggleRecording={props.onToggleRecording}
        onDiscard={props.onDiscard}
        onAddBookmark={props.onAddBookmark}
        tourTargets
      />
      {toggles.map(({ id, Icon, show, hide }) => {
        const open = props.openPanels.has(id);
        return (
          <IconControl
            key={id}
            tip={t(open ? hide : show)}
            label={t(open ? hide : show)}
            icon={Icon}
            variant={open ? "secondary" : "ghost"}
            aria-pressed={open}
            onClick={() => props.onTogglePanel(id)}
          />
        );
      })}
      <IconControl
        tip={t("nav.settings")}
        label={t("recording.recordingSettings")}
        icon={SettingsIcon}
        onClick={props.onOpenSettings}
      />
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

/** One icon button of a recording bar, with its tooltip. */
export function IconControl({
  tip,
  label,
  icon: Icon,
  ...rest
}: { tip: string; label: string; icon: LucideIcon } & Omit<ComponentProps<typeof Button>, "children">) {
  return (
    <Tip tip={tip}>
      <Button type="button" variant="ghost" size="icon" aria-label={label} {...rest}>
        <Icon aria-hidden="true" />
      </Button>
    </Tip>
  );
}

/** Pause or resume, discard and bookmark: the same in every recording bar. */
export function RecordingActionControls(props: {
  recordingState: RecordingState;
  isActive: boolean;
  onToggleRecording(): void;
  onDiscard(): void;
  onAddBookmark(): void;
  /** Marks the discard button for the guided tour. */
  tourTargets?: boolean;
}) {
  const { t } = useTranslation();
  const paused = props.recordingState === "paused";
  return (
    <>
      <IconControl
        tip={paused ? t("recording.resume") : t("recording.pause")}
        label={paused ? t("recording.resumeRecording") : t("recording.pauseRecording")}
        icon={paused ? PlayIcon : PauseIcon}
        disabled={props.recordingState === "idle"}
        onClick={props.onToggleRecording}
      />
      <IconControl
        tip={t("recording.discard")}
        label={t("recording.discardRecording")}
        icon={Trash2Icon}
        disabled={!props.isActive}
        data-tour={props.tourTargets ? "recording-discard" : undefined}
        onClick={props.onDiscard}
      />
      <IconControl
        tip={t("session.addBookmark")}
        label={t("session.addBookmark")}
        icon={BookmarkPlusIcon}
        disabled={!props.isActive}
        onClick={props.onAddBookmark}
      />
    </>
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
