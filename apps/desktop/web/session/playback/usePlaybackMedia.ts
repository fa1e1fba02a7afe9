// One media element per address, its state, and the current time as a small
// store with listeners, so only what shows the time updates while playing.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { createLogger } from "@shell/lib/logger";
import { isTyping } from "@shell/ui/toolbar";

const log = createLogger("usePlaybackMedia");

export const TIME_PUBLISH_INTERVAL_MS = 150;
export const SKIP_MS = 10_000;
// A playing element whose time stands still this long over buffered data is
// kicked; on a busy machine WebKit's pipeline now and then does not start
// after a seek or a first play, and the bar would show Pause at a still time.
// When the kicks do not help, the source is loaded again at the position once
// (a fresh pipeline prerolls where the stuck one would not); when that does
// not help either, playback is paused so the bar shows Play.
export const STALL_CHECK_MS = 500;
export const STALL_AFTER_MS = 2500;
export const STALL_KICKS = 4;

/** Whether the data just ahead of `t` (or up to the end) is already loaded. */
function bufferedAt(el: HTMLMediaElement, t: number): boolean {
  const end = Number.isFinite(el.duration) ? el.duration : Infinity;
  for (let i = 0; i < el.buffered.length; i++) {
    if (el.buffered.start(i) <= t + 0.05 && el.buffered.end(i) >= Math.min(t + 0.5, end - 0.05)) return true;
  }
  return false;
}

/**
 * The element's position in seconds, or null while it has none: WebKit's
 * GStreamer player reads about -9.2e9 s (GStreamer's "no time") for a moment
 * while a seek at another speed settles, which is no place in the media.
 */
export function positionOf(el: HTMLMediaElement): number | null {
  const t = el.currentTime;
  return Number.isFinite(t) && t >= 0 ? t : null;
}

export interface TimeStore {
  publish(ms: number): void;
  subscribe(listener: () => void): () => void;
  get(): number;
}

export function createTimeStore(): TimeStore {
  let current = 0;
  const listeners = new Set<() => void>();
  return {
    publish(ms) {
      current = ms;
      for (const l of [...listeners]) l();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    get: () => current,
  };
}

export interface PlaybackMedia {
  mediaElement: HTMLMediaElement | null;
  isPlaying: boolean;
  mediaDurationMs: number | null;
  volume: number;
  isMuted: boolean;
  playbackRate: number;
  subscribeTime(listener: () => void): () => void;
  getCurrentTimeMs(): number;
  handlePlay(): void;
  handlePause(): void;
  handleSeek(ms: number): void;
  handleSkipBack(): void;
  handleSkipForward(): void;
  handleVolumeChange(volume: number): void;
  handlePlaybackRateChange(rate: number): void;
  toggleMute(): void;
}

const MODIFIED = (e: KeyboardEvent) => e.ctrlKey || e.shiftKey || e.altKey || e.metaKey;

export function usePlaybackMedia(address: string | null, isVideo: boolean): PlaybackMedia {
  const [store] = useState(createTimeStore);
  const [mediaElement, setMediaElement] = useState<HTMLMediaElement | null>(null);
  const [isPlaying, setIsPlaying] = useState(false);
  const [mediaDurationMs, setMediaDurationMs] = useState<number | null>(null);
  const [volume, setVolume] = useState(1);
  const [isMuted, setIsMuted] = useState(false);
  const [playbackRate, setPlaybackRate] = useState(1);
  const settings = useRef({ volume, isMuted, playbackRate });
  settings.current = { volume, isMuted, playbackRate };
  const element = useRef<HTMLMediaElement | null>(null);
  // The position a reload of the source started from: the element's own time
  // reads 0 until it is back there, and the bar and the pop-outs must not jump.
  const reloadingAt = useRef<number | null>(null);

  useEffect(() => {
    if (!address) return;
    const el = document.createElement(isVideo ? "video" : "audio");
    el.preload = "auto";
    el.src = address;
    el.volume = settings.current.volume;
    el.muted = settings.current.isMuted;
    el.playbackRate = settings.current.playbackRate;
    setMediaDurationMs(null);
    store.publish(0);
    // The stall watch: the time last seen moving, how long it has stood, the kicks made,
    // whether the source was loaded again for this stall.
    const stall = { lastTime: el.currentTime, stillMs: 0, kicks: 0, kicking: false, lastKick: "", reloaded: false };
    const settle = () => {
      stall.kicks = 0;
      stall.reloaded = false;
      reloadingAt.current = null;
    };
    const onPlay = () => {
      stall.kicking = false;
      setIsPlaying(true);
    };
    const onPause = () => {
      if (stall.kicking) return;
      settle();
      setIsPlaying(false);
    };
    // Back at the position once the new pipeline knows the duration.
    let seekAfterReload: (() => void) | null = null;
    const reload = () => {
      stall.reloaded = true;
      stall.stillMs = 0;
      const t = positionOf(el) ?? store.get() / 1000;
      log.warn(`Playback still stands at ${t.toFixed(2)} s after ${STALL_KICKS} kicks; loading the source again`, {
        readyState: el.readyState,
        networkState: el.networkState,
      });
      reloadingAt.current = t;
      stall.kicking = true;
      if (seekAfterReload) el.removeEventListener("loadedmetadata", seekAfterReload);
      seekAfterReload = () => {
        seekAfterReload = null;
        // Unless the user went elsewhere meanwhile.
        if (t > 0 && reloadingAt.current === t) el.currentTime = t;
      };
      el.addEventListener("loadedmetadata", seekAfterReload, { once: true });
      el.load();
      // A load resets the rate to the default one.
      el.playbackRate = settings.current.playbackRate;
      const resumed = el.play() as Promise<void> | undefined;
      resumed?.catch((error: unknown) => {
        stall.kicking = false;
        reloadingAt.current = null;
        log.warn("Playback did not start after the reload", error);
        if (element.current === el) setIsPlaying(false);
      });
    };
    const giveUp = () => {
      stall.stillMs = 0;
      log.error(`Playback did not start at ${el.currentTime.toFixed(2)} s after a reload of the source`, {
        readyState: el.readyState,
        networkState: el.networkState,
      });
      reloadingAt.current = null;
      stall.kicking = false;
      el.pause();
      setIsPlaying(false);
    };
    const kick = () => {
      stall.kicks += 1;
      stall.stillMs = 0;
      const t = el.currentTime;
      // Seeking in place and pausing and playing again unstick different stalls: they take turns.
      stall.lastKick = stall.kicks % 2 === 1 ? "a seek in place" : "a pause and play";
      log.warn(`Playback stands at ${t.toFixed(2)} s over buffered data; kick ${stall.kicks}: ${stall.lastKick}`, {
        readyState: el.readyState,
        networkState: el.networkState,
      });
      if (stall.kicks % 2 === 1) {
        el.currentTime = t;
        return;
      }
      stall.kicking = true;
      el.pause();
      const resumed = el.play() as Promise<void> | undefined;
      resumed?.catch((error: unknown) => {
        stall.kicking = false;
        log.warn("Playback did not start again", error);
        if (element.current === el) setIsPlaying(false);
      });
    };
    const watch = setInterval(() => {
      const t = el.currentTime;
      const from = reloadingAt.current;
      if (from !== null) {
        // The reload's own fall to 0 and seek back are no progress: only playing past the position is.
        if (t > from && !el.seeking && !el.paused) {
          log.info("Playback moved on after the reload");
          settle();
          stall.lastTime = t;
          stall.stillMs = 0;
          return;
        }
        if (el.seeking || t !== stall.lastTime) {
          stall.lastTime = t;
          stall.stillMs = 0;
          return;
        }
        // Data still coming in is worth the wait, as before the reload.
        if (el.paused || !bufferedAt(el, t)) return;
        stall.stillMs += STALL_CHECK_MS;
        if (stall.stillMs >= STALL_AFTER_MS) giveUp();
        return;
      }
      if (el.paused || el.ended || el.seeking || t !== stall.lastTime) {
        if (t !== stall.lastTime && stall.kicks > 0 && !el.seeking) {
          log.info(`Playback moved on after ${stall.lastKick}`);
          settle();
        }
        stall.lastTime = t;
        stall.stillMs = 0;
        return;
      }
      stall.stillMs += STALL_CHECK_MS;
      if (stall.stillMs < STALL_AFTER_MS || !bufferedAt(el, t)) return;
      if (stall.kicks < STALL_KICKS) kick();
      else if (!stall.reloaded) reload();
    }, STALL_CHECK_MS);
    const onEnded = () => {
      setIsPlaying(false);
      store.publish(0);
    };
    const onSeeked = () => {
      const t = positionOf(el);
      if (t !== null) store.publish(t * 1000);
    };
    const onDuration = () => {
      if (Number.isFinite(el.duration)) setMediaDurationMs(el.duration * 1000);
    };
    const events: [string, () => void][] = [
      ["play", onPlay],
      ["pause", onPause],
      ["ended", onEnded],
      ["seeked", onSeeked],
      ["loadedmetadata", onDuration],
      ["durationchange", onDuration],
    ];
    for (const [name, fn] of events) el.addEventListener(name, fn);
    element.current = el;
    setMediaElement(el);
    return () => {
      clearInterval(watch);
      for (const [name, fn] of events) el.removeEventListener(name, fn);
      if (seekAfterReload) el.removeEventListener("loadedmetadata", seekAfterReload);
      reloadingAt.current = null;
      el.pause();
      el.src = "";
      el.remove();
      if (element.current === el) element.current = null;
      setMediaElement(null);
      setIsPlaying(false);
    };
  }, [address, isVideo, store]);

  useEffect(() => {
    if (!isPlaying || !mediaElement) return;
    const id = setInterval(() => {
      const t = reloadingAt.current ?? positionOf(mediaElement);
      if (t !== null) store.publish(t * 1000);
    }, TIME_PUBLISH_INTERVAL_MS);
    return () => clearInterval(id);
  }, [isPlaying, mediaElement, store]);

  const handlePlay = useCallback(() => {
    const el = element.current;
    if (!el) return;
    setIsPlaying(true);
    // A refused start (no media, autoplay policy) would otherwise leave the bar "playing".
    const started = el.play() as Promise<void> | undefined;
    started?.catch((error: unknown) => {
      log.warn("Playback did not start", error);
      if (element.current === el) setIsPlaying(false);
    });
  }, []);
  const handlePause = useCallback(() => {
    const el = element.current;
    if (!el) return;
    el.pause();
    setIsPlaying(false);
  }, []);
  const handleSeek = useCallback(
    (ms: number) => {
      const el = element.current;
      if (!el || !Number.isFinite(ms)) return;
      reloadingAt.current = null;
      el.currentTime = Math.max(0, ms) / 1000;
      store.publish(Math.max(0, ms));
    },
    [store],
  );
  const handleSkipBack = useCallback(() => handleSeek(Math.max(0, store.get() - SKIP_MS)), [handleSeek, store]);
  const handleSkipForward = useCallback(() => handleSeek(store.get() + SKIP_MS), [handleSeek, store]);
  const handleVolumeChange = useCallback((v: number) => {
    const value = Math.min(1, Math.max(0, v));
    setVolume(value);
    setIsMuted(value === 0);
    if (element.current) {
      element.current.volume = value;
      element.current.muted = value === 0;
    }
  }, []);
  const handlePlaybackRateChange = useCallback((rate: number) => {
    setPlaybackRate(rate);
    if (element.current) element.current.playbackRate = rate;
  }, []);
  const toggleMute = useCallback(() => {
    setIsMuted((m) => {
      if (element.current) element.current.muted = !m;
      return !m;
    });
  }, []);

  const tourRunning = useOnboardingStore((s) => s.running);
  const keys = useRef({
    isPlaying,
    handlePlay,
    handlePause,
    handleSkipBack,
    handleSkipForward,
    toggleMute,
    tourRunning,
  });
  keys.current = { isPlaying, handlePlay, handlePause, handleSkipBack, handleSkipForward, toggleMute, tourRunning };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (MODIFIED(e) || keys.current.tourRunning || isTyping(e.target)) return;
      const k = keys.current;
      const action = {
        k: () => (k.isPlaying ? k.handlePause() : k.handlePlay()),
        j: k.handleSkipBack,
        l: k.handleSkipForward,
        m: k.toggleMute,
      }[e.key.toLowerCase()];
      if (!action) return;
      e.preventDefault();
      e.stopPropagation();
      action();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  return {
    mediaElement,
    isPlaying,
    mediaDurationMs,
    volume,
    isMuted,
    playbackRate,
    subscribeTime: store.subscribe,
    getCurrentTimeMs: store.get,
    handlePlay,
    handlePause,
    handleSeek,
    handleSkipBack,
    handleSkipForward,
    handleVolumeChange,
    handlePlaybackRateChange,
    toggleMute,
  };
}

/** The current time, re-read at every publication. */
export function usePlaybackTime(playback: Pick<PlaybackMedia, "subscribeTime" | "getCurrentTimeMs">): number {
  return useSyncExternalStore(playback.subscribeTime, playback.getCurrentTimeMs, playback.getCurrentTimeMs);
}
