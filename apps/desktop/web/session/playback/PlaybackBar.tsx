// The player bar: transport, time and track, speed, volume and the viewer's
// settings menu. The time is read from the playback's store, not the viewer.
import { useCallback, useRef, useState, type KeyboardEvent, type MouseEvent as ReactMouseEvent } from "react";
import {
  BookmarkPlusIcon,
  ExternalLinkIcon,
  GripVerticalIcon,
  Loader2Icon,
  PauseIcon,
  PlayIcon,
  RotateCcwIcon,
  RotateCwIcon,
  SettingsIcon,
  SparklesIcon,
  Volume1Icon,
  Volume2Icon,
  VolumeXIcon,
  AudioWaveformIcon,
  NotebookPenIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationMs } from "@shell/lib/format";
import { PLAYBACK_RATES } from "@shell/theme/tokens";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { ToolbarNudgeControl, type ToolbarNudge } from "@shell/ui/toolbar";
import { PanelToggleList, type OfferedPanel } from "../layout/PanelToggleList";
import type { DockPosition } from "../layout/sessionLayout";
import { usePlaybackTime, type PlaybackMedia } from "./usePlaybackMedia";

export interface PlaybackBarProps {
  playback: PlaybackMedia;
  title: string;
  duration: number | null;
  audioUrl: string | null;
  isPdf: boolean;
  noteTakerMode: boolean;
  noteTakerOrderId?: string | null;
  onSubmitProNotes?: () => void;
  onRequestProNotes?: () => void;
  showStudyAssistant?: boolean;
  onAddBookmark(): void;
  onSetSubmitConfirmOpen?: (open: boolean) => void;
  dockPosition: DockPosition;
  onSetDockPosition(dock: DockPosition): void;
  isDocked: boolean;
  showWaveform: boolean;
  onSetShowWaveform(on: boolean): void;
  waveformDisabled?: boolean;
  studyAssistantInMenu?: boolean;
  nudge?: ToolbarNudge;
  hasSavedLayout: boolean;
  onSaveLayout(): void;
  onTogglePanel(id: string): void;
  onLoadSaved(): void;
  availablePanels: readonly OfferedPanel[];
  activePanelIds: readonly string[];
  readOnlyMode: boolean;
  voiceGenerating?: boolean;
  readingVoiceName?: string | null;
  hideTitle?: boolean;
  /** Drawn in place of the seek track while the waveform is shown. */
  waveform?: React.ReactNode;
}

function Tip({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={8}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function TimeText({ playback, duration }: { playback: PlaybackMedia; duration: number | null }) {
  const now = usePlaybackTime(playback);
  return (
    <span className="shrink-0 font-mono text-xs tabular-nums text-muted-foreground" data-playback-time="">
      {formatDurationMs(now)} / {formatDurationMs(duration ?? 0)}
    </span>
  );
}

function SeekTrack({ playback, duration }: { playback: PlaybackMedia; duration: number | null }) {
  const now = usePlaybackTime(playback);
  const track = useRef<HTMLDivElement>(null);
  const [hover, setHover] = useState<{ x: number; ms: number } | null>(null);
  const [over, setOver] = useState(false);
  const usable = duration !== null && duration > 0;
  const at = useCallback(
    (clientX: number) => {
      const rect = track.current!.getBoundingClientRect();
      const fraction = rect.width > 0 ? clamp((clientX - rect.left) / rect.width, 0, 1) : 0;
      return { x: clientX - rect.left, ms: fraction * (duration ?? 0) };
    },
    [duration],
  );
  const onDown = (e: ReactMouseEvent) => {
    if (!usable || e.button !== 0) return;
    e.preventDefault();
    playback.handleSeek(at(e.clientX).ms);
    const move = (m: MouseEvent) => {
      const p = at(m.clientX);
      setHover(p);
      playback.handleSeek(p.ms);
    };
    const up = () => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
      setHover(null);
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  };
  const filled = usable ? Math.min(100, (now / duration) * 100) : 0;
  return (
    <div
      ref={track}
      className="relative h-2 min-w-16 flex-1 cursor-pointer rounded-full bg-muted"
      data-seek-track=""
      onMouseDown={onDown}
      onMouseEnter={() => setOver(true)}
      onMouseMove={(e) => usable && setHover(at(e.clientX))}
      onMouseLeave={() => {
        setOver(false);
        setHover(null);
      }}
    >
      <div className="absolute inset-y-0 left-0 rounded-full bg-primary" style={{ width: `${filled}%` }} />
      {over && usable && (
        <div
          className="absolute top-1/2 size-6 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-primary bg-background shadow"
          style={{ left: `${filled}%` }}
        />
      )}
      {hover && usable && (
        <div
          role="tooltip"
          className="pointer-events-none absolute rounded bg-foreground px-1.5 py-0.5 text-xs text-background transition-opacity duration-100"
          style={{ left: hover.x, top: -8, transform: "translate(-50%, -100%)" }}
        >
          {formatDurationMs(hover.ms)}
        </div>
      )}
    </div>
  );
}

function VolumeSlider({ playback }: { playback: PlaybackMedia }) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  const { volume, handleVolumeChange } = playback;
  const fromY = (clientY: number) => {
    const r = ref.current!.getBoundingClientRect();
    return r.height > 0 ? clamp(1 - (clientY - r.top) / r.height, 0, 1) : volume;
  };
  const onDown = (e: ReactMouseEvent) => {
    e.preventDefault();
    handleVolumeChange(fromY(e.clientY));
    const move = (m: MouseEvent) => handleVolumeChange(fromY(m.clientY));
    const up = () => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  };
  const onKey = (e: KeyboardEvent) => {
    const step: Record<string, number> = {
      ArrowUp: 0.05,
      ArrowRight: 0.05,
      ArrowDown: -0.05,
      ArrowLeft: -0.05,
      PageUp: 0.1,
      PageDown: -0.1,
    };
    let next: number | null = null;
    if (e.key in step) next = volume + step[e.key]!;
    else if (e.key === "Home") next = 0;
    else if (e.key === "End") next = 1;
    if (next === null) return;
    e.preventDefault();
    handleVolumeChange(clamp(Math.round(next * 100) / 100, 0, 1));
  };
  const value = Math.round(volume * 100);
  return (
    <div className="flex flex-col items-center gap-2">
      <span className="text-xs tabular-nums">{value}%</span>
      <div
        ref={ref}
        role="slider"
        tabIndex={0}
        aria-orientation="vertical"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={value}
        aria-valuetext={t("session.volumePercent", { value })}
        aria-label={t("session.volume")}
        onMouseDown={onDown}
        onKeyDown={onKey}
        className="relative h-28 w-2 cursor-pointer rounded-full bg-muted focus-visible:ring-2 focus-visible:ring-ring"
      >
        <div className="absolute inset-x-0 bottom-0 rounded-full bg-primary" style={{ height: `${volume * 100}%` }} />
      </div>
    </div>
  );
}

export function PlaybackBar(p: PlaybackBarProps) {
  const { t } = useTranslation();
  const { playback } = p;
  const floating = !p.isDocked;
  const transportDisabled = !!p.voiceGenerating;
  const rateText = `${playback.playbackRate}x`;
  const VolumeIcon = playback.isMuted ? VolumeXIcon : playback.volume < 0.5 ? Volume1Icon : Volume2Icon;
  const assistantOpen = p.activePanelIds.includes("assistant");
  const menuPanels = p.studyAssistantInMenu ? p.availablePanels : p.availablePanels.filter((x) => x.id !== "assistant");
  const effectiveDock: DockPosition = p.dockPosition;
  const icon = "size-9 min-h-0 min-w-0 p-0";

  // Laid out by the bar's own room, not the window's: the title goes first
  // when room is short, then the time and seek track take a row of their own.
  // Nothing is ever drawn over its neighbour.
  return (
    <TooltipProvider delayDuration={400}>
      <div className="@container w-full">
        <div
          role="region"
          aria-label={t("session.playbackBarLabel")}
          className="flex w-full flex-wrap items-center gap-x-2 gap-y-1 px-1"
          data-playback-bar=""
          data-dock={effectiveDock}
        >
          {floating &&
            (p.nudge ? (
              <ToolbarNudgeControl nudge={p.nudge} />
            ) : (
              <GripVerticalIcon className="size-4 text-muted-foreground" aria-hidden="true" />
            ))}
          <div className="flex shrink-0 items-center gap-1">
            <Tip label={t("session.skipBack")}>
              <Button
                type="button"
                variant="ghost"
                className={icon}
                aria-label={t("session.skipBack")}
                disabled={transportDisabled}
                onClick={playback.handleSkipBack}
              >
                <RotateCcwIcon className="size-4" aria-hidden="true" />
              </Button>
            </Tip>
            <Tip
              label={
                p.voiceGenerating
                  ? t("session.voiceGenerating")
                  : playback.isPlaying
                    ? t("session.pause")
                    : t("session.play")
              }
            >
              <Button
                type="button"
                className="size-10 min-h-0 min-w-0 rounded-full p-0"
                aria-label={
                  p.voiceGenerating
                    ? t("session.voiceGenerating")
                    : playback.isPlaying
                      ? t("session.pause")
                      : t("session.play")
                }
                disabled={transportDisabled}
                onClick={playback.isPlaying ? playback.handlePause : playback.handlePlay}
              >
                {p.voiceGenerating ? (
                  <Loader2Icon className="size-4 animate-spin" aria-hidden="true" />
                ) : playback.isPlaying ? (
                  <PauseIcon className="size-4" aria-hidden="true" />
                ) : (
                  <PlayIcon className="size-4" aria-hidden="true" />
                )}
              </Button>
            </Tip>
            <Tip label={t("session.skipForward")}>
              <Button
                type="button"
                variant="ghost"
                className={icon}
                aria-label={t("session.skipForward")}
                disabled={transportDisabled}
                onClick={playback.handleSkipForward}
              >
                <RotateCwIcon className="size-4" aria-hidden="true" />
              </Button>
            </Tip>
          </div>
          <div
            className="flex min-w-48 flex-1 basis-0 items-center gap-3 @max-xl:order-last @max-xl:basis-full"
            onMouseDown={(e) => e.stopPropagation()}
            data-playback-middle=""
          >
            {p.readingVoiceName ? (
              <span className="flex shrink-0 items-center gap-1 text-xs">
                <Volume2Icon className="size-3" aria-hidden="true" />
                {t("session.readingTranscript")}
                <span className="rounded-full bg-primary/10 px-2 py-0.5">{p.readingVoiceName}</span>
              </span>
            ) : (
              !p.hideTitle && (
                <span className="max-w-48 min-w-0 shrink truncate text-sm font-medium @max-3xl:hidden">{p.title}</span>
              )
            )}
            <TimeText playback={playback} duration={p.duration} />
            {p.waveform ? (
              <div className="min-w-16 flex-1 basis-0">{p.waveform}</div>
            ) : (
              <SeekTrack playback={playback} duration={p.duration} />
            )}
          </div>
          <div className="ml-auto flex shrink-0 items-center gap-1">
            {p.showStudyAssistant && !p.studyAssistantInMenu && (
              <Tip label={t("session.studyAssistant")}>
                <Button
                  type="button"
                  variant={assistantOpen ? "secondary" : "ghost"}
                  className={cn(icon, "rounded-full")}
                  aria-label={t("session.studyAssistant")}
                  aria-pressed={assistantOpen}
                  onClick={() => p.onTogglePanel("assistant")}
                >
                  <SparklesIcon className="size-4" aria-hidden="true" />
                </Button>
              </Tip>
            )}
            <Popover>
              <Tip label={t("session.playbackSpeed")}>
                <PopoverTrigger>
                  <Button
                    type="button"
                    variant="ghost"
                    className="h-9 min-h-0 px-2 text-xs tabular-nums"
                    aria-label={t("session.playbackSpeed")}
                  >
                    {rateText}
                  </Button>
                </PopoverTrigger>
              </Tip>
              <PopoverContent side="top" className="w-auto p-1">
                <ul className="flex flex-col">
                  {PLAYBACK_RATES.map((rate) => (
                    <li key={rate}>
                      <button
                        type="button"
                        aria-label={t("session.playbackSpeedRate", { rate })}
                        aria-current={rate === playback.playbackRate || undefined}
                        onClick={() => playback.handlePlaybackRateChange(rate)}
                        className={cn(
                          "w-full rounded px-3 py-1 text-left text-sm tabular-nums hover:bg-muted",
                          rate === playback.playbackRate && "bg-primary/10 font-semibold text-primary",
                        )}
                      >
                        {rate}x
                      </button>
                    </li>
                  ))}
                </ul>
              </PopoverContent>
            </Popover>
            <Popover>
              <Tip label={playback.isMuted ? t("session.unmute") : t("session.mute")}>
                <PopoverTrigger>
                  <Button
                    type="button"
                    variant="ghost"
                    className={icon}
                    aria-label={playback.isMuted ? t("session.unmute") : t("session.mute")}
                    aria-pressed={playback.isMuted}
                  >
                    <VolumeIcon className="size-4" aria-hidden="true" />
                  </Button>
                </PopoverTrigger>
              </Tip>
              <PopoverContent side="top" className="w-auto p-3">
                <VolumeSlider playback={playback} />
              </PopoverContent>
            </Popover>
            {!p.noteTakerMode && !p.readOnlyMode && (
              <Tip label={t("session.addBookmark")}>
                <Button
                  type="button"
                  variant="ghost"
                  className={icon}
                  aria-label={t("session.addBookmark")}
                  onClick={p.onAddBookmark}
                >
                  <BookmarkPlusIcon className="size-4" aria-hidden="true" />
                </Button>
              </Tip>
            )}
            {!p.waveformDisabled && (
              <Tip label={t("session.waveform")}>
                <Button
                  type="button"
                  variant={p.showWaveform ? "secondary" : "ghost"}
                  className={icon}
                  aria-label={t("session.waveform")}
                  aria-pressed={p.showWaveform}
                  onClick={() => p.onSetShowWaveform(!p.showWaveform)}
                >
                  <AudioWaveformIcon className="size-4" aria-hidden="true" />
                </Button>
              </Tip>
            )}
            {!p.isPdf && !p.readOnlyMode && p.onRequestProNotes && (
              <Tip label={t("dashboard.requestProNotes")}>
                <Button
                  type="button"
                  variant="ghost"
                  className={icon}
                  aria-label={t("dashboard.requestProNotes")}
                  onClick={p.onRequestProNotes}
                >
                  <NotebookPenIcon className="size-4" aria-hidden="true" />
                </Button>
              </Tip>
            )}
            <Popover>
              <Tip label={t("nav.settings")}>
                <PopoverTrigger>
                  <Button type="button" variant="ghost" className={icon} aria-label={t("nav.settings")}>
                    <SettingsIcon className="size-4" aria-hidden="true" />
                  </Button>
                </PopoverTrigger>
              </Tip>
              <PopoverContent side="top" align="end" className="w-64">
                <h3 className="mb-1 text-xs font-semibold text-muted-foreground uppercase">
                  {t("session.dockPosition")}
                </h3>
                <div className="mb-3 flex gap-1">
                  {(
                    [
                      ["floating", "session.dockFloating"],
                      ["top", "session.dockToTop"],
                      ["bottom", "session.dockToBottom"],
                    ] as const
                  ).map(([dock, key]) => (
                    <Button
                      key={dock}
                      type="button"
                      size="sm"
                      variant={effectiveDock === dock ? "secondary" : "ghost"}
                      aria-pressed={effectiveDock === dock}
                      onClick={() => p.onSetDockPosition(dock)}
                      className="flex-1 text-xs"
                    >
                      {t(key)}
                    </Button>
                  ))}
                </div>
                <h3 className="mb-1 text-xs font-semibold text-muted-foreground uppercase">{t("session.panels")}</h3>
                <PanelToggleList
                  activePanelIds={p.activePanelIds}
                  availablePanels={menuPanels}
                  hasSavedLayout={p.hasSavedLayout}
                  onTogglePanel={p.onTogglePanel}
                  onLoadSaved={p.onLoadSaved}
                />
                <Button type="button" size="sm" className="mt-3 w-full" onClick={p.onSaveLayout}>
                  {t("session.saveLayout")}
                </Button>
                {p.noteTakerMode && p.noteTakerOrderId && p.onSubmitProNotes && (
                  <Button
                    type="button"
                    size="sm"
                    variant="outline"
                    className="mt-2 w-full"
                    onClick={() => p.onSetSubmitConfirmOpen?.(true)}
                  >
                    {t("noteTaker.submitProNotes")}
                  </Button>
                )}
              </PopoverContent>
            </Popover>
          </div>
        </div>
      </div>
    </TooltipProvider>
  );
}

/** Shown in the tile of a panel that is open in a window of its own. */
export function PoppedOutPlaceholder({
  panelTitle,
  onBringBack,
  onFocusPopout,
}: {
  panelTitle: string;
  onBringBack(): void;
  onFocusPopout(): void;
}) {
  const { t } = useTranslation();
  // Centred while it fits; in a short tile it scrolls from its top instead of
  // being cut there ("safe" centring).
  return (
    <div
      role="status"
      data-popped-out-placeholder=""
      className="flex h-full flex-col items-center justify-center-safe gap-3 overflow-y-auto p-6 text-center"
    >
      <ExternalLinkIcon aria-hidden="true" className="size-8 shrink-0 text-muted-foreground" />
      <p className="text-sm text-muted-foreground">{t("session.panelPoppedOut", { name: panelTitle })}</p>
      <Button type="button" autoFocus onClick={onBringBack}>
        {t("session.bringBackPanel")}
      </Button>
      <Button type="button" size="sm" variant="ghost" onClick={onFocusPopout}>
        {t("session.focusPopoutWindow")}
      </Button>
    </div>
  );
}
