// Caches of the session viewer kept in local storage (last five sessions each);
// the sign-out wipe empties them. A refused write drops the oldest entry and
// tries once more, then keeps the value in memory only, so long transcripts
// never take the storage the upload-recovery store needs.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
// The small build of the schema library: the wipe brings these caches into the first page.
import * as z from "zod/mini";
import { createLogger } from "@shell/lib/logger";
import type { WordTiming } from "../transcript/buildTranscriptHtml";

const transcriptLog = createLogger("TranscriptCache");
const waveformLog = createLogger("WaveformCache");

export const CACHE_LIMIT = 5;
/** An entry with more text than this stays in memory only. */
export const MAX_STORED_ENTRY_CHARS = 1_000_000;
export const PEAK_COUNT = 8000;

export interface TranscriptCacheEntry {
  sessionId: string;
  html: string;
  wordTimestampsJson: string;
  detectedSpeakers: string[];
  inputHash: string;
  cachedAt: number;
}

export interface WaveformCacheEntry {
  sessionId: string;
  peaks: number[];
  duration: number;
  cachedAt: number;
}

export interface CachedTranscript {
  html: string;
  wordTimestamps: WordTiming[];
  detectedSpeakers: string[];
}

interface Stamped {
  sessionId: string;
  cachedAt: number;
}

/** The session's entry replaced by `entry`; beyond five the oldest by `cachedAt` go. */
export function withEntry<E extends Stamped>(cache: readonly E[], entry: E, limit = CACHE_LIMIT): E[] {
  const next = [...cache.filter((e) => e.sessionId !== entry.sessionId), entry];
  if (next.length <= limit) return next;
  return next.sort((a, b) => a.cachedAt - b.cachedAt).slice(next.length - limit);
}

const dropOldest = <E extends Stamped>(cache: readonly E[]): E[] => {
  if (cache.length === 0) return [];
  const oldest = cache.reduce((a, b) => (b.cachedAt < a.cachedAt ? b : a));
  return cache.filter((e) => e !== oldest);
};

type Storage = Pick<globalThis.Storage, "getItem" | "setItem" | "removeItem">;

/**
 * Writes `{state: {cache}, version: 0}` (the persisted form) of the entries that
 * may be stored. On a refusal the oldest is dropped and the write tried once
 * more; a second refusal leaves the stored value as it was.
 */
export function writeBounded<E extends Stamped>(
  storage: Storage,
  key: string,
  cache: readonly E[],
  storable: (e: E) => boolean,
  log: ReturnType<typeof createLogger>,
): void {
  let kept = cache.filter(storable);
  for (let attempt = 0; attempt < 2; attempt++) {
    try {
      storage.setItem(key, JSON.stringify({ state: { cache: kept }, version: 0 }));
      return;
    } catch (error) {
      if (attempt === 0 && kept.length > 0) kept = dropOldest(kept);
      else log.warn(`Local storage refused ${key}; keeping it in memory`, error);
    }
  }
}

function readStored<E>(storage: Storage, key: string, schema: z.ZodMiniType<E>): E[] {
  try {
    const raw = storage.getItem(key);
    if (!raw) return [];
    const cache = (JSON.parse(raw) as { state?: { cache?: unknown } } | null)?.state?.cache;
    if (!Array.isArray(cache)) return [];
    return cache.flatMap((e) => {
      const parsed = schema.safeParse(e);
      return parsed.success ? [parsed.data] : [];
    });
  } catch {
    return [];
  }
}

const safeStorage = (): Storage | null => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

const transcriptEntrySchema = z.object({
  sessionId: z.string(),
  html: z.string(),
  wordTimestampsJson: z.string(),
  detectedSpeakers: z.array(z.string()),
  inputHash: z.string(),
  cachedAt: z.number(),
});

const timingsSchema = z.array(
  z.object({
    globalIndex: z.int().check(z.nonnegative()),
    startMs: z.number(),
    endMs: z.number(),
    blockIndex: z.int().check(z.nonnegative()),
  }),
);

const TRANSCRIPT_KEY = "cv-transcript-cache";
const WAVEFORM_KEY = "cv-waveform-cache";

export interface TranscriptCacheState {
  cache: TranscriptCacheEntry[];
  get(sessionId: string, inputHash: string): CachedTranscript | null;
  set(
    sessionId: string,
    inputHash: string,
    html: string,
    wordTimestamps: readonly WordTiming[],
    detected: string[],
  ): void;
  clear(): void;
}

export const useTranscriptCacheStore = create<TranscriptCacheState>()((set, get) => ({
  cache: readStored(safeStorage() ?? memoryStorage(), TRANSCRIPT_KEY, transcriptEntrySchema),
  get(sessionId, inputHash) {
    const entry = get().cache.find((e) => e.sessionId === sessionId && e.inputHash === inputHash);
    if (!entry) return null;
    try {
      const parsed = timingsSchema.safeParse(JSON.parse(entry.wordTimestampsJson));
      if (!parsed.success) throw parsed.error;
      return { html: entry.html, wordTimestamps: parsed.data, detectedSpeakers: entry.detectedSpeakers };
    } catch (error) {
      transcriptLog.warn("Failed to parse cached transcript", error);
      return null;
    }
  },
  set(sessionId, inputHash, html, wordTimestamps, detectedSpeakers) {
    const entry: TranscriptCacheEntry = {
      sessionId,
      html,
      wordTimestampsJson: JSON.stringify(wordTimestamps),
      detectedSpeakers: [...detectedSpeakers],
      inputHash,
      cachedAt: Date.now(),
    };
    const cache = withEntry(get().cache, entry);
    set({ cache });
    const storage = safeStorage();
    if (storage)
      writeBounded(
        storage,
        TRANSCRIPT_KEY,
        cache,
        (e) => e.html.length + e.wordTimestampsJson.length <= MAX_STORED_ENTRY_CHARS,
        transcriptLog,
      );
  },
  clear() {
    set({ cache: [] });
    safeStorage()?.removeItem(TRANSCRIPT_KEY);
  },
}));

const waveformEntrySchema = z.object({
  sessionId: z.string(),
  peaks: z.array(z.number()),
  duration: z.number(),
  cachedAt: z.number(),
});

export interface WaveformCacheState {
  cache: WaveformCacheEntry[];
  getPeaks(sessionId: string): { peaks: Float32Array; duration: number } | null;
  setPeaks(sessionId: string, peaks: ArrayLike<number>, duration: number): void;
  clear(): void;
}

const validPeaks = (peaks: readonly number[]) => peaks.length === PEAK_COUNT && peaks.every(Number.isFinite);

export const useWaveformCacheStore = create<WaveformCacheState>()((set, get) => ({
  cache: readStored(safeStorage() ?? memoryStorage(), WAVEFORM_KEY, waveformEntrySchema),
  getPeaks(sessionId) {
    const entry = get().cache.find((e) => e.sessionId === sessionId);
    // Peaks that are not 8,000 finite numbers are a miss: the waveform is computed again.
    if (!entry || !validPeaks(entry.peaks)) return null;
    return { peaks: Float32Array.from(entry.peaks), duration: entry.duration };
  },
  setPeaks(sessionId, peaks, duration) {
    const entry: WaveformCacheEntry = { sessionId, peaks: Array.from(peaks), duration, cachedAt: Date.now() };
    const cache = withEntry(get().cache, entry);
    set({ cache });
    const storage = safeStorage();
    if (storage) writeBounded(storage, WAVEFORM_KEY, cache, () => true, waveformLog);
  },
  clear() {
    set({ cache: [] });
    safeStorage()?.removeItem(WAVEFORM_KEY);
  },
}));

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    getItem: (k) => m.get(k) ?? null,
    setItem: (k, v) => void m.set(k, v),
    removeItem: (k) => void m.delete(k),
  };
}

export interface SpeakerCustomisation {
  name: string;
  colour: string;
}

export const useSpeakerCustomisationStore = create<{
  customisations: Record<string, Record<string, SpeakerCustomisation>>;
  clear(): void;
}>()(
  persist((set) => ({ customisations: {}, clear: () => set({ customisations: {} }) }), {
    name: "cv-speakers",
    storage: createJSONStorage(() => localStorage),
    partialize: (s) => ({ customisations: s.customisations }),
  }),
);
