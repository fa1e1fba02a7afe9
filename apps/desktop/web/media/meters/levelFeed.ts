// A meter source fed by level reports (a native recorder's rms ten times a
// second) in place of an analyser: the meter reads it the same way, as a
// spectrum whose bars follow the level, highest at the lowest bins. Unlike an
// analyser it says when its level changed, so a meter draws only then.
import { ANALYSER_FFT_SIZE } from "./levelChain";

/** What the level meter reads: an analyser, or a feed of reported levels. */
export type MeterSource = Pick<AnalyserNode, "frequencyBinCount" | "getByteFrequencyData">;

export interface LevelFeed extends MeterSource {
  /** A reported level: rms, linear 0..1. */
  push(rms: number): void;
  /** The last reported rms (0 before any). */
  readonly rms: number;
  /** Calls `listener` whenever a report moves what the meter shows; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
}

/** What the meter and the silence check listen to: a web view analyser, or a native recorder's levels. */
export type LevelSource = AnalyserNode | LevelFeed;

export function isLevelFeed(source: MeterSource | null | undefined): source is LevelFeed {
  return !!source && typeof (source as Partial<LevelFeed>).subscribe === "function";
}

// The analyser's range (minDecibels -80, maxDecibels -20) mapped to 0..255.
const FLOOR_DB = -80;
const TOP_DB = -20;

export function levelToByte(rms: number): number {
  if (!(rms > 0)) return 0;
  const db = 20 * Math.log10(rms);
  const scaled = (db - FLOOR_DB) / (TOP_DB - FLOOR_DB);
  return Math.round(255 * Math.min(1, Math.max(0, scaled)));
}

export function createLevelFeed(): LevelFeed {
  let level = 0;
  let rms = 0;
  const listeners = new Set<() => void>();
  const bins = ANALYSER_FFT_SIZE / 2;
  return {
    frequencyBinCount: bins,
    get rms() {
      return rms;
    },
    push(value) {
      rms = value > 0 && Number.isFinite(value) ? value : 0;
      const next = levelToByte(rms);
      if (next === level) return;
      level = next;
      listeners.forEach((listener) => listener());
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    getByteFrequencyData(data) {
      for (let i = 0; i < data.length; i++) {
        // A falling slope with a little ripple, so the bars read as a spectrum.
        const slope = 1 - (0.6 * i) / Math.max(1, Math.min(data.length, 40));
        const ripple = 0.85 + 0.15 * Math.cos(i * 1.7);
        data[i] = Math.max(0, Math.round(level * slope * ripple));
      }
    },
  };
}
