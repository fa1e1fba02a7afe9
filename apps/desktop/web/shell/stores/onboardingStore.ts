import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const useOnboardingStore = create<{ completed: boolean; running: boolean; clear(): void }>()(
  persist(
    (set) => ({
      completed: false,
      running: false,
      clear: () => set({ completed: false, running: false }),
    }),
    { name: "cv-onboarding", version: 0, storage: createJSONStorage(() => localStorage), partialize: (s) => ({ completed: s.completed }) },
  ),
);
