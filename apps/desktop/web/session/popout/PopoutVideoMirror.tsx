// A silent video that follows main's playback; small drift is left to the
// element's own playing, so it does not stutter on every snapshot.
import { useEffect, useRef } from "react";
import { useTranslation } from "@shell/i18n";

export const MIRROR_DRIFT_SECONDS = 0.35;

export function PopoutVideoMirror({
  src,
  currentTimeMs,
  isPlaying,
}: {
  src: string;
  currentTimeMs: number;
  isPlaying: boolean;
}) {
  const { t } = useTranslation();
  const video = useRef<HTMLVideoElement | null>(null);

  useEffect(() => {
    const el = video.current;
    if (!el) return;
    if (isPlaying) {
      try {
        void Promise.resolve(el.play()).catch(() => undefined);
      } catch {
        // A refusal to play leaves the mirror where it is.
      }
    } else el.pause();
  }, [isPlaying]);

  useEffect(() => {
    const el = video.current;
    if (!el) return;
    const target = currentTimeMs / 1000;
    if (Math.abs(el.currentTime - target) > MIRROR_DRIFT_SECONDS) el.currentTime = target;
  }, [currentTimeMs]);

  return (
    <div className="flex h-full min-h-0 items-center justify-center bg-black">
      <video
        ref={video}
        src={src}
        muted
        playsInline
        aria-label={t("session.video")}
        className="h-full w-full object-contain"
        data-popout-video=""
      />
    </div>
  );
}
