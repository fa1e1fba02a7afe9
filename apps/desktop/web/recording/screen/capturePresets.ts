// Quality presets, the bit rate of a capture, the size estimate of the
// settings dialog, and how a refused display request is told apart.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export type RecordingQuality = "smaller" | "balanced" | "sharper";
export const RECORDING_QUALITIES: readonly RecordingQuality[] = ["smaller", "balanced", "sharper"];

export interface QualityPreset {
  bitsPerPixelPerFrame: number;
  minimumBitRate: number;
}

export const QUALITY_PRESETS: Record<RecordingQuality, QualityPreset> = {
  smaller: { bitsPerPixelPerFrame: 0.04, minimumBitRate: 1_500_000 },
  balanced: { bitsPerPixelPerFrame: 0.05, minimumBitRate: 1_500_000 },
  sharper: { bitsPerPixelPerFrame: 0.08, minimumBitRate: 3_000_000 },
};

export const MAX_VIDEO_BIT_RATE = 25_000_000;
export const CAPTURE_FRAME_RATE = 30;
const SYSTEM_AUDIO_BIT_RATE = 192_000;
const MICROPHONE_BIT_RATE = 96_000;

export function computeVideoBitrate({
  dimensions,
  quality,
}: {
  dimensions: { width: number; height: number };
  quality: RecordingQuality;
}): number {
  const preset = QUALITY_PRESETS[quality];
  const raw = Math.floor(dimensions.width * dimensions.height * CAPTURE_FRAME_RATE * preset.bitsPerPixelPerFrame);
  return Math.min(MAX_VIDEO_BIT_RATE, Math.max(preset.minimumBitRate, raw));
}

export function estimateBytesPerHour(o: {
  pixelWidth: number;
  pixelHeight: number;
  quality: RecordingQuality;
  systemAudio: boolean;
  microphone: boolean;
}): number {
  const bits =
    computeVideoBitrate({ dimensions: { width: o.pixelWidth, height: o.pixelHeight }, quality: o.quality }) +
    (o.systemAudio ? SYSTEM_AUDIO_BIT_RATE : 0) +
    (o.microphone ? MICROPHONE_BIT_RATE : 0);
  return (bits / 8) * 3600;
}

const formatters = new Map<string, Intl.NumberFormat>();

function formatterFor(language: string, unit: "gigabyte" | "megabyte"): Intl.NumberFormat {
  const key = `${language}|${unit}`;
  let f = formatters.get(key);
  if (!f) {
    const options: Intl.NumberFormatOptions = { style: "unit", unit, maximumFractionDigits: 1 };
    try {
      f = new Intl.NumberFormat(language, options);
    } catch {
      f = new Intl.NumberFormat("en-US", options);
    }
    formatters.set(key, f);
  }
  return f;
}

export function formatByteSize(bytes: number, language: string): string {
  if (bytes >= 1_000_000_000) return formatterFor(language, "gigabyte").format(bytes / 1e9);
  return formatterFor(language, "megabyte").format(bytes / 1e6);
}

export function screenPixelSize(): { pixelWidth: number; pixelHeight: number } {
  const ratio = window.devicePixelRatio || 1;
  return {
    pixelWidth: Math.round(window.screen.width * ratio),
    pixelHeight: Math.round(window.screen.height * ratio),
  };
}

export function describeError(error: unknown): string {
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  try {
    const json = JSON.stringify(error);
    if (json) return json;
  } catch {
    // fall through to the plain form
  }
  return String(error);
}

export type CaptureFailure =
  { kind: "unsupported" } | { kind: "cancelled" } | { kind: "permission" } | { kind: "failed"; message: string };

export function classifyDisplayMediaError(error: unknown, elapsedMs: number): CaptureFailure {
  const text = describeError(error);
  const name =
    typeof error === "object" && error !== null && typeof (error as { name?: unknown }).name === "string"
      ? (error as { name: string }).name
      : "";
  if (name === "NotSupportedError") return { kind: "unsupported" };
  if (name === "NotAllowedError") {
    if (/dismissed|denied by user/i.test(text)) return { kind: "cancelled" };
    if (/denied|by system|policy/i.test(text) || elapsedMs < 250) return { kind: "permission" };
    return { kind: "cancelled" };
  }
  return { kind: "failed", message: text };
}

export interface ScreenRecordingPreferences {
  quality: RecordingQuality;
}

interface PreferencesState extends ScreenRecordingPreferences {
  setQuality(quality: RecordingQuality): void;
}

const isQuality = (v: unknown): v is RecordingQuality => RECORDING_QUALITIES.includes(v as RecordingQuality);

export const useScreenRecordingPreferencesStore = create<PreferencesState>()(
  persist(
    (set) => ({
      quality: "balanced",
      setQuality: (quality) => set({ quality }),
    }),
    {
      name: "cv-screen-recording-preferences",
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ quality: s.quality }),
      merge: (persisted, current) => {
        const stored =
          typeof persisted === "object" && persisted !== null
            ? (persisted as { quality?: unknown }).quality
            : undefined;
        return { ...current, quality: isQuality(stored) ? stored : "balanced" };
      },
    },
  ),
);
