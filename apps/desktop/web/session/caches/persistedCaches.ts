// Caches of the session viewer kept in local storage; the sign-out wipe empties them.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export interface TranscriptCacheEntry {
  sessionId: string;
  [key: string]: unknown;
}
export interface WaveformCacheEntry {
  uploadId: string;
  [key: string]: unknown;
}
export interface SpeakerCustomisation {
  name: string;
  colour: string;
}

const storage = createJSONStorage(() => localStorage);

export const useTranscriptCacheStore = create<{ cache: TranscriptCacheEntry[]; clear(): void }>()(
  persist((set) => ({ cache: [], clear: () => set({ cache: [] }) }), {
    name: "cv-transcript-cache",
    storage,
    partialize: (s) => ({ cache: s.cache }),
  }),
);

export const useWaveformCacheStore = create<{ cache: WaveformCacheEntry[]; clear(): void }>()(
  persist((set) => ({ cache: [], clear: () => set({ cache: [] }) }), {
    name: "cv-waveform-cache",
    storage,
    partialize: (s) => ({ cache: s.cache }),
  }),
);

export const useSpeakerCustomisationStore = create<{
  customisations: Record<string, Record<string, SpeakerCustomisation>>;
  clear(): void;
}>()(
  persist((set) => ({ customisations: {}, clear: () => set({ customisations: {} }) }), {
    name: "cv-speakers",
    storage,
    partialize: (s) => ({ customisations: s.customisations }),
  }),
);
