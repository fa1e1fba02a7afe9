// The reading voice chosen per display language ("cv-reading-voice").
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const DEFAULT_VOICE_ID = "default";

export interface ReadingVoiceState {
  voiceByLanguage: Record<string, string>;
  setVoiceForLanguage(code: string, voiceId: string): void;
  getVoiceForLanguage(code: string): string | null;
  clearVoiceForLanguage(code: string): void;
  reset(): void;
}

export const useReadingVoiceStore = create<ReadingVoiceState>()(
  persist(
    (set, get) => ({
      voiceByLanguage: {},
      setVoiceForLanguage: (code, voiceId) =>
        set((s) => ({ voiceByLanguage: { ...s.voiceByLanguage, [code]: voiceId } })),
      getVoiceForLanguage: (code) => (Object.hasOwn(get().voiceByLanguage, code) ? get().voiceByLanguage[code]! : null),
      clearVoiceForLanguage: (code) =>
        set((s) => {
          const next = { ...s.voiceByLanguage };
          delete next[code];
          return { voiceByLanguage: next };
        }),
      reset: () => set({ voiceByLanguage: {} }),
    }),
    {
      name: "cv-reading-voice",
      version: 1,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ voiceByLanguage: s.voiceByLanguage }),
    },
  ),
);
