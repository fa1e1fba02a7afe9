// The animated level meter: mirrored bars of the analyser's spectrum, lowest
// frequencies in the middle, fading out when muted.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import type { FrameClock } from "./frameClock";
import { isLevelFeed, type MeterSource } from "./levelFeed";

const FADE_STEP = 0.12;
const FADE_SNAP = 0.001;
const FLAT_BELOW = 0.01;
const BAR_GAP = 3;
const BAR_THRESHOLD = 0.08;

/** One frame's move of the fade level toward its target. */
export function nextFadeLevel(level: number, muted: boolean): number {
  const target = muted ? 0 : 1;
  const next = level + (target - level) * FADE_STEP;
  return Math.abs(target - next) < FADE_SNAP ? target : next;
}

export function barsPerSide(bins: number, width: number): number {
  return Math.max(4, Math.min(Math.min(Math.floor(bins / 2), 40), Math.floor(width / 14)));
}

export interface MeterBar {
  x: number;
  width: number;
  height: number;
  alpha: number;
}

/** The bars of one frame for the given spectrum bytes, box size and fade level. */
export function meterBars(data: ArrayLike<number>, width: number, height: number, fade: number): MeterBar[] {
  const n = barsPerSide(data.length, width);
  const values: number[] = [];
  for (let i = n - 1; i >= 0; i--) values.push((data[i] ?? 0) / 255);
  for (let i = 0; i < n; i++) values.push((data[i] ?? 0) / 255);
  const barWidth = (width - (2 * n - 1) * BAR_GAP) / (2 * n);
  const maxHeight = 0.9 * height;
  const bars: MeterBar[] = [];
  values.forEach((raw, index) => {
    const value = raw * fade;
    if (value < BAR_THRESHOLD) return;
    bars.push({
      x: index * (barWidth + BAR_GAP),
      width: barWidth,
      height: value * maxHeight,
      alpha: 0.4 + 0.6 * value,
    });
  });
  return bars;
}

/**
 * What a frame shows, in device pixels, to tell whether it differs from the
 * last one drawn (a bar's alpha follows its height).
 */
export function meterFrameKey(
  flat: boolean,
  bars: MeterBar[],
  width: number,
  height: number,
  ratio: number,
  fill: string,
): string {
  const shape = flat ? "flat" : bars.map((b) => `${Math.round(b.x * ratio)},${Math.round(b.height * ratio)}`).join(";");
  return `${width}x${height}@${ratio}:${fill}:${shape}`;
}

function themeColour(): string {
  const root = document.documentElement;
  const dark = root.classList.contains("dark");
  const value = getComputedStyle(root)
    .getPropertyValue(dark ? "--visualiser-colour-dark" : "--visualiser-colour-light")
    .trim();
  return value || (dark ? "255, 255, 255" : "45, 36, 56");
}

function useThemeColour(): string {
  const [colour, setColour] = useState(themeColour);
  useEffect(() => {
    const observer = new MutationObserver(() => setColour(themeColour()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);
  return colour;
}

function roundedTopBar(ctx: CanvasRenderingContext2D, bar: MeterBar, bottom: number): void {
  const r = Math.min(bar.width / 2, 4, bar.height);
  const top = bottom - bar.height;
  ctx.beginPath();
  ctx.moveTo(bar.x, bottom);
  ctx.lineTo(bar.x, top + r);
  ctx.quadraticCurveTo(bar.x, top, bar.x + r, top);
  ctx.lineTo(bar.x + bar.width - r, top);
  ctx.quadraticCurveTo(bar.x + bar.width, top, bar.x + bar.width, top + r);
  ctx.lineTo(bar.x + bar.width, bottom);
  ctx.closePath();
  ctx.fill();
}

export interface AudioLevelVisualiserProps {
  /** An analyser, or a feed of levels reported by a native recorder. */
  analyserNode: MeterSource | null;
  /** Three comma-separated channel values, e.g. "255, 255, 255". */
  colour?: string;
  muted?: boolean;
  className?: string;
  /** Draws on this clock's ticks instead of animation frames of its own. */
  clock?: FrameClock;
}

export function AudioLevelVisualiser({
  analyserNode,
  colour,
  muted = false,
  className,
  clock,
}: AudioLevelVisualiserProps) {
  const { t } = useTranslation();
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const themed = useThemeColour();
  const fill = colour ?? themed;
  const fadeRef = useRef<number | null>(null);
  if (fadeRef.current === null) fadeRef.current = muted ? 0 : 1;

  useEffect(() => {
    const canvas = canvasRef.current;
    // Drawn on the CPU: an accelerated canvas, on the software GL of a machine
    // without a GPU, had the web process grow with every frame the meter drew
    // (about 15 MiB a minute at ten frames a second) until the engine next
    // collected; a small canvas drawn on the CPU keeps it flat.
    const ctx = canvas?.getContext("2d", { willReadFrequently: true });
    if (!canvas || !ctx) return;
    const data = analyserNode ? new Uint8Array(analyserNode.frequencyBinCount) : null;
    // An analyser is read every frame; a feed of levels says when its level
    // moved, so between reports (and when nothing moves) no frame is asked.
    const feed = isLevelFeed(analyserNode) ? analyserNode : null;
    let frame = 0;
    let pending = false;
    let drawn = "";
    const draw = () => {
      pending = false;
      const ratio = window.devicePixelRatio || 1;
      const width = canvas.clientWidth;
      const height = canvas.clientHeight;
      const fade = nextFadeLevel(fadeRef.current ?? 0, muted);
      fadeRef.current = fade;
      const target = muted ? 0 : 1;
      const flat = !analyserNode || !data || fade < FLAT_BELOW;
      const bars = flat ? [] : (analyserNode.getByteFrequencyData(data), meterBars(data, width, height, fade));
      const fading = !!analyserNode && fade !== target;
      if (fading || (!feed && !flat)) schedule();
      // A frame like the last one is not drawn again: every drawn frame
      // has the web view composite the window anew.
      const key = meterFrameKey(flat, bars, width, height, ratio, fill);
      if (key === drawn) return;
      drawn = key;
      const w = Math.round(width * ratio);
      const h = Math.round(height * ratio);
      // Setting the size, even to the same, clears and reallocates the canvas.
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, width, height);
      if (flat) {
        ctx.strokeStyle = `rgba(${fill}, 0.15)`;
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.moveTo(0, height - 1);
        ctx.lineTo(width, height - 1);
        ctx.stroke();
        return;
      }
      for (const bar of bars) {
        ctx.fillStyle = `rgba(${fill}, ${bar.alpha})`;
        roundedTopBar(ctx, bar, height);
      }
    };
    function schedule() {
      // On a clock the next tick draws again.
      if (clock || pending) return;
      pending = true;
      frame = requestAnimationFrame(draw);
    }
    if (clock) return clock.subscribe(draw);
    schedule();
    // A muted meter that has faded out shows the flat line whatever the level.
    const unsubscribe = feed?.subscribe(() => {
      if (!(muted && fadeRef.current === 0)) schedule();
    });
    // Without frames of its own, a feed's meter is drawn again when its box changes.
    const resized = feed && typeof ResizeObserver !== "undefined" ? new ResizeObserver(schedule) : null;
    resized?.observe(canvas);
    return () => {
      unsubscribe?.();
      resized?.disconnect();
      if (pending) cancelAnimationFrame(frame);
    };
  }, [analyserNode, fill, muted, clock]);

  return (
    <canvas
      ref={canvasRef}
      role="img"
      aria-label={t("recording.audioWaveformVisualiser")}
      className={cn("block h-full w-full", className)}
      data-meter={analyserNode ? "live" : "flat"}
    />
  );
}
