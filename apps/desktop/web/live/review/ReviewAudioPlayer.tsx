// The review's control bar: back, transport, title with the time, a seek bar
// with a time tooltip, volume and speed, the waveform strip and the chat switch.
import { Suspense, useEffect, useRef, useState, useSyncExternalStore } from "react";
import {
  ArrowLeftIcon,
  AudioWaveformIcon,
  MessageSquareIcon,
  PauseIcon,
  PlayIcon,
  SkipBackIcon,
  SkipForwardIcon,
  Volume1Icon,
  Volume2Icon,
  VolumeXIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationMs } from "@shell/lib/format";
import { PLAYBACK_RATES } from "@shell/theme/tokens";
import { usePlaybackMedia, WaveformScrubber } from "../../session";
import { PopoverButton, TooltipButton as IconButton } from "../guest/PopoverButton";

export interface ReviewAudioPlayerProps {
  title: string;
  audioUrl: string | null;
  onBack: () => void;
  chatOpen: boolean;
  messageCount: number;
  onChatToggle: () => void;
}

export const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);

/** Document-wide pointer listeners of one drag, removed in one step. */
function startDrag(onMove: (e: PointerEvent) => void, onEnd: () => void): () => void {
  const up = () => cancel();
  const cancel = () => {
    document.removeEventListener("pointermove", onMove);
    document.removeEventListener("pointerup", up);
    onEnd();
  };
  document.addEventListener("pointermove", onMove);
  document.addEventListener("pointerup", up);
  return cancel;
}

function useDragHandle() {
  const cancel = useRef<(() => void) | null>(null);
  useEffect(() => () => cancel.current?.(), []);
  return {
    start(onMove: (e: PointerEvent) => void, onEnd: () => void = () => {}) {
      cancel.current?.();
      const stop = startDrag(onMove, () => {
        if (cancel.current === stop) cancel.current = null;
        onEnd();
      });
      cancel.current = stop;
    },
  };
}

const Divider = () => <span className="mx-1 h-6 w-px shrink-0 bg-border" aria-hidden />;

export function ReviewAudioPlayer({
  title,
  audioUrl,
  onBack,
  chatOpen,
  messageCount,
  onChatToggle,
}: ReviewAudioPlayerProps) {
  const { t } = useTranslation();
  const media = usePlaybackMedia(audioUrl, false);
  const nowMs = useSyncExternalStore(media.subscribeTime, media.getCurrentTimeMs, media.getCurrentTimeMs);
  const [durationMs, setDurationMs] = useState<number | null>(null);
  const [waveformShown, setWaveformShown] = useState(true);
  const seekDrag = useDragHandle();
  const volumeDrag = useDragHandle();
  const tooltipRef = useRef<HTMLDivElement>(null);
  const trackRef = useRef<HTMLDivElement>(null);
  const volumeTrackRef = useRef<HTMLDivElement>(null);
  const element = media.mediaElement;

  useEffect(() => {
    setDurationMs(null);
    if (!element) return;
    const take = () => {
      const d = element.duration;
      if (Number.isFinite(d) && d > 0) setDurationMs(d * 1000);
    };
    take();
    element.addEventListener("loadedmetadata", take);
    return () => element.removeEventListener("loadedmetadata", take);
  }, [element]);

  const known = durationMs !== null && durationMs > 0 ? durationMs : 0;
  const progress = known ? Math.min(100, (nowMs / known) * 100) : 0;

  const showTip = (fraction: number, clientX: number, rect: DOMRect) => {
    const tip = tooltipRef.current;
    if (!tip) return;
    tip.textContent = formatDurationMs(fraction * known);
    tip.style.left = `${clientX - rect.left}px`;
    tip.style.opacity = "1";
  };
  const hideTip = () => {
    if (tooltipRef.current) tooltipRef.current.style.opacity = "0";
  };
  const fractionAt = (clientX: number, rect: DOMRect) => clamp01((clientX - rect.left) / rect.width);

  const onSeekPress = (e: React.PointerEvent) => {
    if (!known || !trackRef.current) return;
    const rect = trackRef.current.getBoundingClientRect();
    const seekTo = (x: number) => {
      const f = fractionAt(x, rect);
      media.handleSeek(f * known);
      showTip(f, x, rect);
    };
    seekTo(e.clientX);
    seekDrag.start((m) => seekTo(m.clientX), hideTip);
  };
  const onSeekHover = (e: React.PointerEvent) => {
    if (!known || !trackRef.current || e.buttons) return;
    const rect = trackRef.current.getBoundingClientRect();
    showTip(fractionAt(e.clientX, rect), e.clientX, rect);
  };

  const onVolumePress = (e: React.PointerEvent) => {
    if (!volumeTrackRef.current) return;
    const rect = volumeTrackRef.current.getBoundingClientRect();
    const setAt = (y: number) => media.handleVolumeChange(clamp01(1 - (y - rect.top) / rect.height));
    setAt(e.clientY);
    volumeDrag.start((m) => setAt(m.clientY));
  };

  const percent = Math.round(media.volume * 100);
  const VolumeIcon = media.isMuted ? VolumeXIcon : media.volume < 0.5 ? Volume1Icon : Volume2Icon;

  return (
    <div className="border-b bg-background px-3 py-2">
      <div className="flex items-center gap-1">
        <IconButton label={t("captioner.review.backToDashboard")} onClick={onBack}>
          <ArrowLeftIcon className="size-4" aria-hidden />
        </IconButton>
        <Divider />
        <IconButton
          label={t("captioner.review.skipBackAriaLabel")}
          tooltip={t("captioner.review.skipBack")}
          onClick={media.handleSkipBack}
        >
          <SkipBackIcon className="size-4" aria-hidden />
        </IconButton>
        <IconButton
          label={media.isPlaying ? t("captioner.pause") : t("captioner.review.play")}
          onClick={() => (media.isPlaying ? media.handlePause() : media.handlePlay())}
        >
          {media.isPlaying ? <PauseIcon className="size-4" aria-hidden /> : <PlayIcon className="size-4" aria-hidden />}
        </IconButton>
        <IconButton
          label={t("captioner.review.skipForwardAriaLabel")}
          tooltip={t("captioner.review.skipForward")}
          onClick={media.handleSkipForward}
        >
          <SkipForwardIcon className="size-4" aria-hidden />
        </IconButton>
        <div className="mx-2 flex min-w-0 flex-1 flex-col gap-1.5">
          <div className="flex items-baseline gap-2">
            <span className="min-w-0 flex-1 truncate text-sm font-medium">{title}</span>
            <span className="shrink-0 font-mono text-xs text-muted-foreground" data-time>
              {formatDurationMs(nowMs)} / {formatDurationMs(known)}
            </span>
          </div>
          <div
            className="group relative -my-3 py-3"
            data-seekbar
            onPointerDown={onSeekPress}
            onPointerMove={onSeekHover}
            onPointerLeave={(e) => !e.buttons && hideTip()}
          >
            <div ref={trackRef} className="relative h-2 rounded-full bg-muted">
              <div className="absolute inset-y-0 left-0 rounded-full bg-primary" style={{ width: `${progress}%` }} />
              <div
                className="absolute top-1/2 size-4 -translate-x-1/2 -translate-y-1/2 rounded-full bg-primary opacity-0 group-hover:opacity-100"
                style={{ left: `${progress}%` }}
              />
            </div>
            <div
              ref={tooltipRef}
              aria-hidden
              className="pointer-events-none absolute top-1 -translate-x-1/2 -translate-y-full rounded bg-foreground px-1.5 py-0.5 font-mono text-[11px] text-background opacity-0 transition-opacity duration-100"
            />
          </div>
        </div>
        <Divider />
        <PopoverButton
          label={t("captioner.review.volume")}
          tooltip={media.isMuted ? t("captioner.review.unmute") : t("captioner.review.mute")}
          className="size-8"
          button={<VolumeIcon className="size-4" aria-hidden />}
          content={{ className: "flex w-14 flex-col items-center gap-2 p-2" }}
        >
          <span className="font-mono text-xs">{percent}%</span>
          <div
            ref={volumeTrackRef}
            role="slider"
            aria-label={t("captioner.review.volume")}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
            aria-orientation="vertical"
            onPointerDown={onVolumePress}
            className="relative h-28 w-2 cursor-pointer rounded-full bg-muted"
          >
            <div
              className="absolute inset-x-0 bottom-0 rounded-full bg-primary transition-[height] duration-100"
              style={{ height: `${percent}%` }}
            />
            <div
              className="absolute left-1/2 size-3 -translate-x-1/2 translate-y-1/2 rounded-full bg-primary"
              style={{ bottom: `${percent}%` }}
            />
          </div>
        </PopoverButton>
        <PopoverButton
          label={t("captioner.review.playbackSpeed")}
          tooltip={t("captioner.review.playbackSpeed")}
          className="min-w-10 px-1.5 font-mono text-xs"
          button={`${media.playbackRate}x`}
          content={{ className: "flex w-20 flex-col gap-0.5 p-1" }}
        >
          {PLAYBACK_RATES.map((rate) => (
            <button
              key={rate}
              type="button"
              aria-label={`${rate}x speed`}
              onClick={() => media.handlePlaybackRateChange(rate)}
              className={cn(
                "rounded px-2 py-1 text-center font-mono text-xs hover:bg-muted",
                media.playbackRate === rate && "bg-primary/15 text-primary",
              )}
            >
              {rate}x
            </button>
          ))}
        </PopoverButton>
        <Divider />
        <IconButton
          label={waveformShown ? t("captioner.review.hideWaveform") : t("captioner.review.showWaveform")}
          pressed={waveformShown}
          onClick={() => setWaveformShown((s) => !s)}
        >
          <AudioWaveformIcon className="size-4" aria-hidden />
        </IconButton>
        <Divider />
        <IconButton
          label={chatOpen ? t("captioner.review.hideChat") : t("captioner.review.showChat")}
          pressed={chatOpen}
          onClick={onChatToggle}
        >
          <MessageSquareIcon className="size-4" aria-hidden />
          {!chatOpen && messageCount > 0 && (
            <span data-chat-dot className="absolute top-1 right-1 size-2 rounded-full bg-primary" aria-hidden />
          )}
        </IconButton>
      </div>
      {audioUrl && (
        <div
          data-waveform-strip
          className={cn(
            "transition-[padding] duration-150 ease-in-out",
            waveformShown ? "mt-2 border-t border-border pt-4" : "h-0 overflow-hidden border-0 pt-0",
          )}
        >
          <Suspense fallback={null}>
            <WaveformScrubber
              audioUrl={audioUrl}
              currentTimeMs={nowMs}
              duration={known}
              visible={waveformShown}
              onSeek={media.handleSeek}
            />
          </Suspense>
        </div>
      )}
    </div>
  );
}
