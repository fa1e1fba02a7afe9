// A silent video that follows main's playback at main's speed; small drift is
// left to the element's own playing, so it does not stutter on every snapshot.
import { useCallback, useEffect, useRef } from "react";
import { useTranslation } from "@shell/i18n";

export const MIRROR_DRIFT_SECONDS = 0.35;
// The longest seek a seek made while playing aims ahead of main's time for
// (by as much media as main plays meanwhile).
export const MIRROR_MAX_LEAD_SECONDS = 1.5;

export function PopoutVideoMirror({
  src,
  currentTimeMs,
  isPlaying,
  playbackRate = 1,
}: {
  src: string;
  /** Main's position now, run on from its last snapshot while playing. */
  currentTimeMs: number;
  isPlaying: boolean;
  /** Main's speed. */
  playbackRate?: number;
}) {
  const { t } = useTranslation();
  const video = useRef<HTMLVideoElement | null>(null);
  const latest = useRef({ currentTimeMs, isPlaying, playbackRate });
  latest.current = { currentTimeMs, isPlaying, playbackRate };
  // On a busy machine a seek takes longer than main's drift allows: the mirror
  // then only ever lands behind and seeks again. A seek under way lands first,
  // and one made while playing aims ahead by what the last one took.
  const seek = useRef({ startedAt: null as number | null, tookSeconds: 0 });

  const align = useCallback(() => {
    const el = video.current;
    if (!el || el.seeking) return;
    const target = latest.current.currentTimeMs / 1000;
    if (Math.abs(el.currentTime - target) <= MIRROR_DRIFT_SECONDS) return;
    seek.current.startedAt = Date.now();
    const { isPlaying: playing, playbackRate: rate } = latest.current;
    el.currentTime = target + (playing ? seek.current.tookSeconds * rate : 0);
  }, []);

  useEffect(() => {
    const el = video.current;
    if (!el) return;
    const onSeeked = () => {
      const startedAt = seek.current.startedAt;
      seek.current.startedAt = null;
      if (startedAt !== null && latest.current.isPlaying) {
        seek.current.tookSeconds = Math.min(MIRROR_MAX_LEAD_SECONDS, (Date.now() - startedAt) / 1000);
      }
      align();
    };
    el.addEventListener("seeked", onSeeked);
    return () => el.removeEventListener("seeked", onSeeked);
  }, [align]);

  // The default rate as well: a load of the source resets the rate to it.
  useEffect(() => {
    const el = video.current;
    if (!el) return;
    el.defaultPlaybackRate = playbackRate;
    el.playbackRate = playbackRate;
  }, [playbackRate]);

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

  useEffect(align, [currentTimeMs, isPlaying, align]);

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
