// The recording's waveform in the player bar: the media streamed once with a
// progress display, reduced to 8,000 peaks (or taken from the cache), drawn
// with the bookmarks as regions; a click seeks.
import { useEffect, useRef, useState } from "react";
import { Loader2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { formatDurationMs } from "@shell/lib/format";
import { createLogger } from "@shell/lib/logger";
import type { Bookmark } from "../bookmarks";
import {
  bookmarkColourProperty,
  computePeaks,
  decodeAtLowRate,
  PEAK_COUNT,
  readMediaBody,
  regionColour,
  regionWidthSeconds,
} from "./peaks";
import { createWaveRenderer, type WaveRenderer } from "./waveRenderer";

const log = createLogger("WaveformScrubber");

export interface WaveformScrubberProps {
  audioUrl: string | null;
  currentTimeMs: number;
  duration: number | null;
  visible: boolean;
  bookmarks?: readonly Bookmark[];
  cachedPeaks?: { peaks: Float32Array; duration: number } | null;
  onPeaksComputed?: (peaks: Float32Array, durationSeconds: number) => void;
  onSeek?: (ms: number) => void;
  heightPx?: number;
}

type Phase = "downloading" | "processing" | "done";

const readVar = (el: Element, name: string) => getComputedStyle(el).getPropertyValue(name).trim();
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function WaveformScrubber(p: WaveformScrubberProps) {
  const { t } = useTranslation();
  const height = p.heightPx ?? 48;
  const area = useRef<HTMLDivElement>(null);
  const renderer = useRef<WaveRenderer | null>(null);
  const peaks = useRef<Float32Array>(new Float32Array(PEAK_COUNT));
  const [phase, setPhase] = useState<Phase>("done");
  const [progress, setProgress] = useState(0);
  const [loading, setLoading] = useState(true);
  const [rendererReady, setRendererReady] = useState(0);
  const [hover, setHover] = useState<{ x: number; ms: number } | null>(null);
  const durationMs = p.duration && p.duration > 0 ? p.duration : 0;
  const seconds = durationMs / 1000;

  // The renderer: made for each duration, destroyed with the component.
  useEffect(() => {
    const el = area.current;
    if (!el || seconds <= 0) return;
    let gone = false;
    let made: WaveRenderer | null = null;
    void createWaveRenderer(
      el,
      { wave: readVar(el, "--color-foreground"), progress: readVar(el, "--color-primary") },
      peaks.current,
      seconds,
    )
      .then((r) => {
        if (gone) return r.destroy();
        made = r;
        renderer.current = r;
        setRendererReady((n) => n + 1);
      })
      .catch((error: unknown) => log.warn("Failed to create the waveform renderer", error));
    return () => {
      gone = true;
      made?.destroy();
      if (renderer.current === made) renderer.current = null;
    };
  }, [seconds]);

  // Theme changes recolour the bars without touching the peaks.
  useEffect(() => {
    const root = document.documentElement;
    let dark = root.classList.contains("dark");
    const watch = new MutationObserver(() => {
      const now = root.classList.contains("dark");
      if (now === dark || !area.current) return;
      dark = now;
      renderer.current?.setColours(
        readVar(area.current, "--color-foreground"),
        readVar(area.current, "--color-primary"),
      );
    });
    watch.observe(root, { attributes: true, attributeFilter: ["class"] });
    return () => watch.disconnect();
  }, []);

  useEffect(() => {
    renderer.current?.setProgress(durationMs > 0 ? clamp(p.currentTimeMs / durationMs, 0, 1) : 0);
  }, [p.currentTimeMs, durationMs, rendererReady]);

  // The peaks: from the cache, else downloaded and computed. Each run has its own cancellation.
  const onComputed = p.onPeaksComputed;
  useEffect(() => {
    if (!p.audioUrl || durationMs <= 0) return;
    if (p.cachedPeaks) {
      peaks.current = p.cachedPeaks.peaks;
      renderer.current?.load(peaks.current, seconds);
      setPhase("done");
      setLoading(false);
      return;
    }
    let cancelled = false;
    const abort = new AbortController();
    const isCancelled = () => cancelled;
    setLoading(true);
    setPhase("downloading");
    setProgress(0);
    void (async () => {
      try {
        const response = await fetch(p.audioUrl!, { signal: abort.signal });
        if (cancelled) return;
        const bytes = await readMediaBody(
          response,
          (received, expected) => {
            if (expected > 0 && !cancelled) setProgress(Math.min(100, Math.round((received / expected) * 100)));
          },
          isCancelled,
        );
        if (cancelled) return;
        // Nothing to decode: the decoder would wait for ever on an empty body.
        if (!bytes || bytes.byteLength === 0) throw new Error("The media body is empty");
        setProgress(100);
        setPhase("processing");
        setProgress(0);
        const decoded = await decodeAtLowRate(bytes);
        if (cancelled) return;
        const next = computePeaks(decoded.getChannelData(0), (percent) => !cancelled && setProgress(percent));
        if (cancelled) return;
        peaks.current = next;
        setProgress(100);
        setPhase("done");
        renderer.current?.load(next, seconds);
        setLoading(false);
        onComputed?.(next, decoded.duration);
      } catch (error) {
        if (cancelled) return;
        log.warn("Failed to stream and compute waveform peaks", error);
        peaks.current = new Float32Array(PEAK_COUNT);
        renderer.current?.load(peaks.current, seconds);
        setPhase("done");
        setLoading(false);
      }
    })();
    return () => {
      cancelled = true;
      abort.abort();
    };
  }, [p.audioUrl, durationMs, seconds, p.cachedPeaks, onComputed]);

  // A renderer made after the peaks arrived draws them at once.
  useEffect(() => {
    if (!loading) renderer.current?.load(peaks.current, seconds);
  }, [rendererReady, loading, seconds]);

  // Bookmarks as narrow regions, in the next frame.
  const bookmarks = p.bookmarks;
  useEffect(() => {
    if (loading) return;
    const frame = requestAnimationFrame(() => {
      const r = renderer.current;
      if (!r) return;
      if (!bookmarks?.length || seconds <= 0) return r.setRegions([]);
      const width = regionWidthSeconds(area.current?.clientWidth ?? null, seconds);
      const rootStyle = getComputedStyle(document.documentElement);
      r.setRegions(
        bookmarks.map((b) => {
          const start = b.timestamp / 1000;
          const colour = rootStyle.getPropertyValue(bookmarkColourProperty(b.colour)).trim();
          return { id: b.id, start, end: start + width, color: regionColour(colour) };
        }),
      );
    });
    return () => cancelAnimationFrame(frame);
  }, [bookmarks, seconds, loading, rendererReady]);

  const at = (clientX: number) => {
    const rect = area.current!.getBoundingClientRect();
    const fraction = rect.width > 0 ? (clientX - rect.left) / rect.width : 0;
    return { x: clientX - rect.left, ms: clamp(fraction * durationMs, 0, durationMs) };
  };
  const usable = durationMs > 0 && !loading;
  const onSeek = p.onSeek;
  const label = phase === "processing" ? "Discombobulating... " : "Downloading... ";

  return (
    <div
      role="region"
      aria-label={t("recording.audioWaveform")}
      className="relative w-full transition-[height] duration-150 ease-in-out"
      style={{ height: p.visible ? height : 0, overflow: p.visible ? undefined : "hidden" }}
      data-waveform=""
      data-waveform-phase={phase}
      data-waveform-loading={loading || undefined}
    >
      {p.visible && loading && (
        <div
          className="absolute inset-0 flex items-center justify-center gap-2 text-xs text-muted-foreground"
          data-waveform-overlay=""
        >
          <Loader2Icon className="size-3 animate-spin" aria-hidden="true" />
          <span>
            {label}
            {progress > 0 ? `${progress}%` : ""}
          </span>
        </div>
      )}
      <div
        ref={area}
        className="h-full w-full"
        style={{ visibility: loading ? "hidden" : "visible", cursor: onSeek ? "pointer" : undefined }}
        {...(onSeek
          ? {
              role: "slider",
              tabIndex: -1,
              "aria-label": "Audio waveform, click to seek",
              "aria-valuemin": 0,
              "aria-valuemax": Math.round(seconds),
              "aria-valuenow": Math.round(p.currentTimeMs / 1000),
            }
          : {})}
        onClick={(e) => {
          if (onSeek && usable) onSeek(at(e.clientX).ms);
        }}
        onMouseMove={(e) => usable && setHover(at(e.clientX))}
        onMouseLeave={() => setHover(null)}
        data-waveform-area=""
      />
      {hover && (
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
