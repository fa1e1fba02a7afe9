// The application zoom: one of ten levels, shared by every window through local storage.
import { create } from "zustand";
import { createLogger } from "@shell/lib/logger";

export const ZOOM_PRESETS = [50, 67, 80, 90, 100, 110, 125, 150, 175, 200] as const;
export const ZOOM_DEFAULT = 100;
export const ZOOM_STORAGE_KEY = "cv-zoom";
const MIN = ZOOM_PRESETS[0];
const MAX = ZOOM_PRESETS[ZOOM_PRESETS.length - 1]!;

const log = createLogger("ZoomStore");

export function snapZoomLevel(
  presets: readonly number[],
  value: number,
  fallback: number,
): { level: number; wasSnapped: boolean } {
  if (!Number.isFinite(value)) return { level: fallback, wasSnapped: false };
  const clamped = Math.min(Math.max(value, presets[0]!), presets[presets.length - 1]!);
  if (presets.includes(clamped)) return { level: clamped, wasSnapped: false };
  let best = presets[0]!;
  for (const preset of presets) {
    // Ascending presets and a strict comparison: a tie keeps the lower one.
    if (Math.abs(preset - clamped) < Math.abs(best - clamped)) best = preset;
  }
  return { level: best, wasSnapped: true };
}

export function normaliseZoomLevel(value: number): number {
  const { level, wasSnapped } = snapZoomLevel(ZOOM_PRESETS, value, ZOOM_DEFAULT);
  if (wasSnapped) log.warn(`Zoom level ${value} is not a supported preset; using ${level}`);
  return level;
}

export function stepZoomPreset(current: number, direction: number): number {
  if (direction > 0) return ZOOM_PRESETS.find((p) => p > current) ?? MAX;
  for (let i = ZOOM_PRESETS.length - 1; i >= 0; i--) if (ZOOM_PRESETS[i]! < current) return ZOOM_PRESETS[i]!;
  return MIN;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readText(): string | null {
  try {
    return storage()?.getItem(ZOOM_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

/** The level another window stored, unsnapped; null when there is none to use. */
export function readPersistedZoom(): number | null {
  const text = readText();
  if (!text) return null;
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch (error) {
    log.warn("Could not read the stored zoom level", error);
    return null;
  }
  const level = (record as { state?: { zoomLevel?: unknown } } | null)?.state?.zoomLevel;
  if (typeof level === "number" && Number.isFinite(level)) return level;
  log.warn(
    `Stored zoom at "${ZOOM_STORAGE_KEY}" is not in the expected { state: { zoomLevel } } shape; falling back to this window's level. If the persist config changed, update readPersistedZoom.`,
  );
  return null;
}

function write(level: number): void {
  try {
    storage()?.setItem(ZOOM_STORAGE_KEY, JSON.stringify({ state: { zoomLevel: level }, version: 0 }));
  } catch (error) {
    log.warn("Could not store the zoom level", error);
  }
}

function restore(): number {
  const text = readText();
  if (!text) return ZOOM_DEFAULT;
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return ZOOM_DEFAULT;
  }
  if (typeof record !== "object" || record === null || (record as { version?: unknown }).version !== 0)
    return ZOOM_DEFAULT;
  const level = (record as { state?: { zoomLevel?: unknown } }).state?.zoomLevel;
  return typeof level === "number" ? normaliseZoomLevel(level) : ZOOM_DEFAULT;
}

export interface ZoomState {
  zoomLevel: number;
  /** Raised by every user action, so that an unchanged level is applied again. */
  applyRevision: number;
  setZoomLevel(level: number): void;
  zoomIn(): void;
  zoomOut(): void;
  resetZoom(): void;
  syncFromStorage(): void;
}

export function createZoomStore() {
  const store = create<ZoomState>()((set, get) => {
    const apply = (level: number) => {
      set({ zoomLevel: level, applyRevision: get().applyRevision + 1 });
      write(level);
    };
    const step = (direction: number) => apply(stepZoomPreset(readPersistedZoom() ?? get().zoomLevel, direction));
    return {
      zoomLevel: restore(),
      applyRevision: 0,
      setZoomLevel: (level) => apply(normaliseZoomLevel(level)),
      zoomIn: () => step(1),
      zoomOut: () => step(-1),
      resetZoom: () => apply(ZOOM_DEFAULT),
      syncFromStorage: () => {
        const stored = readPersistedZoom();
        if (stored === null) return;
        const level = normaliseZoomLevel(stored);
        if (level === get().zoomLevel) return;
        set({ zoomLevel: level });
        write(level);
      },
    };
  });
  const restored = store.getState().zoomLevel;
  const stored = readPersistedZoom();
  if (stored !== null && stored !== restored) store.getState().setZoomLevel(restored);
  return store;
}

export const useZoomStore = createZoomStore();
