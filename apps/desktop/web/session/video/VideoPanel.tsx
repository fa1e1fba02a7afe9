// The video tile: shows the viewer's one media element (it outlives the tile),
// the caption overlay over it, and a caption track for fullscreen.
import { memo, useEffect, useRef, type ReactNode } from "react";
import { CaptionsIcon, CaptionsOffIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent } from "@shell/ui/popover";
import { Switch } from "@shell/ui/switch";
import { TileMenuTrigger } from "../lib/TileMenuTrigger";
import { captionOverlaySizes, captionPositions, type CaptionPlace, type CaptionSize } from "./captions";

const log = createLogger("VideoPanel");

export interface CaptionOverlayState {
  activeSentence: string;
  fontSize: CaptionSize;
  position: CaptionPlace;
  visible: boolean;
}

export interface VideoPanelProps {
  mediaElement: HTMLMediaElement | null;
  captionOverlay: CaptionOverlayState | null;
  captionTrackUrl: string | null;
}

export function VideoPanel({ mediaElement, captionOverlay, captionTrackUrl }: VideoPanelProps) {
  const { t } = useTranslation();
  const host = useRef<HTMLDivElement>(null);
  const video = mediaElement instanceof HTMLVideoElement ? mediaElement : null;
  const overlayVisible = !!captionOverlay?.visible;

  // The track shows only in fullscreen, where the overlay cannot be seen.
  useEffect(() => {
    if (!video || !captionTrackUrl) return;
    const track = document.createElement("track");
    track.kind = "captions";
    track.label = "Captions";
    track.src = captionTrackUrl;
    video.appendChild(track);
    const apply = () => {
      if (track.track) track.track.mode = document.fullscreenElement && overlayVisible ? "showing" : "disabled";
    };
    apply();
    document.addEventListener("fullscreenchange", apply);
    return () => {
      document.removeEventListener("fullscreenchange", apply);
      if (track.parentNode === video) video.removeChild(track);
    };
  }, [video, captionTrackUrl, overlayVisible]);

  useEffect(() => {
    const box = host.current;
    if (!box || !video) return;
    if (video.parentElement !== box) box.appendChild(video);
    Object.assign(video.style, {
      width: "100%",
      height: "100%",
      objectFit: "contain",
      display: "block",
      cursor: "pointer",
    });
    const onClick = () => {
      if (!video.paused) video.pause();
      else void video.play().catch((reason: unknown) => log.warn("video play() rejected", reason));
    };
    video.addEventListener("click", onClick);
    // Playback goes on: the element belongs to the viewer's player.
    return () => {
      video.removeEventListener("click", onClick);
      if (video.parentElement === box) box.removeChild(video);
    };
  }, [video]);

  return (
    <div
      role="group"
      aria-label={t("session.videoPlayer", { defaultValue: "Video player" })}
      className="relative flex h-full w-full items-center justify-center overflow-hidden bg-black/5 dark:bg-black/20"
      data-video-panel=""
    >
      <div ref={host} className="h-full w-full" data-video-slot="" />
      {captionOverlay?.visible && (
        <CaptionOverlay
          activeSentence={captionOverlay.activeSentence}
          fontSize={captionOverlay.fontSize}
          position={captionOverlay.position}
        />
      )}
    </div>
  );
}

export const CaptionOverlay = memo(function CaptionOverlay({
  activeSentence,
  fontSize,
  position,
}: {
  activeSentence: string;
  fontSize: CaptionSize;
  position: CaptionPlace;
}) {
  const size = captionOverlaySizes.find((s) => s.value === fontSize)?.size ?? "1.25rem";
  return (
    <div
      aria-hidden="true"
      className={cn(
        "pointer-events-none absolute inset-x-0 flex justify-center px-4",
        position === "top" ? "top-6" : "bottom-6",
      )}
      data-caption-overlay={position}
    >
      <p
        className={cn(
          "max-w-[90%] rounded-md bg-black/80 px-4 py-2 text-center leading-snug font-semibold text-surface-white transition-opacity duration-150",
          activeSentence ? "opacity-100" : "opacity-0",
        )}
        style={{ fontSize: size }}
        data-caption-text=""
      >
        {activeSentence || " "}
      </p>
    </div>
  );
});

export interface CaptionOverlayOptionsProps {
  showCaptionOverlay: boolean;
  captionFontSize: CaptionSize;
  captionPosition: CaptionPlace;
  onToggle(): void;
  onFontSizeChange(value: CaptionSize): void;
  onPositionChange(value: CaptionPlace): void;
  closeButton?: ReactNode;
}

export function CaptionOverlayOptions(p: CaptionOverlayOptionsProps) {
  const { t } = useTranslation();
  const Icon = p.showCaptionOverlay ? CaptionsIcon : CaptionsOffIcon;
  const heading = (key: string) => (
    <h3 className="mb-1 text-xs font-semibold text-muted-foreground uppercase">{t(key)}</h3>
  );
  return (
    <>
      <Popover>
        <TileMenuTrigger label={t("session.captionOverlayOptions")} delayMs={300}>
          <Icon className="size-4" aria-hidden="true" />
        </TileMenuTrigger>
        <PopoverContent side="bottom" align="end" className="w-56 space-y-3">
          <div>
            {heading("session.displayOptions")}
            <label className="flex items-center justify-between gap-2 text-sm">
              {t("session.showCaptionOverlay")}
              <Switch
                checked={p.showCaptionOverlay}
                onCheckedChange={p.onToggle}
                aria-label={t("session.showCaptionOverlay")}
              />
            </label>
          </div>
          <div>
            {heading("session.captionSize")}
            <ChoiceRow
              options={captionOverlaySizes.map((o) => ({ value: o.value, text: o.text, label: t(o.label) }))}
              current={p.captionFontSize}
              onChoose={p.onFontSizeChange}
            />
          </div>
          <div>
            {heading("session.captionPosition")}
            <ChoiceRow
              options={captionPositions.map((o) => ({ value: o.value, text: t(o.text), label: t(o.label) }))}
              current={p.captionPosition}
              onChoose={p.onPositionChange}
            />
          </div>
        </PopoverContent>
      </Popover>
      {p.closeButton}
    </>
  );
}

function ChoiceRow<V extends string>({
  options,
  current,
  onChoose,
}: {
  options: readonly { value: V; text: string; label: string }[];
  current: V;
  onChoose(value: V): void;
}) {
  return (
    <div className="flex gap-1">
      {options.map((o) => (
        <Button
          key={o.value}
          type="button"
          size="sm"
          variant={current === o.value ? "secondary" : "ghost"}
          aria-pressed={current === o.value}
          aria-label={o.label}
          className="flex-1"
          onClick={() => onChoose(o.value)}
        >
          {o.text}
        </Button>
      ))}
    </div>
  );
}
