import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const DEFAULT_VOICE_ID = "default";

export const useReadingVoiceStore = create<{ voiceByLanguage: Record<string, string>; reset(): void }>()(
  persist(
    (set) => ({ voiceByLanguage: {}, reset: () => set({ voiceByLanguage: {} }) }),
    { name: "cv-reading-voice", version: 1, storage: createJSONStorage(() => localStorage), partialize: (s) => ({ voiceByLanguage: s.voiceByLanguage }) },
  ),
);
