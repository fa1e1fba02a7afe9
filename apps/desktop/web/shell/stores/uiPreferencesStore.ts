import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

interface UiPreferences {
  settingsOpen: boolean;
  settingsTab: string | null;
  currentSessionUploadId: string | null;
}

const defaults: UiPreferences = { settingsOpen: false, settingsTab: null, currentSessionUploadId: null };

export const useUiPreferencesStore = create<UiPreferences & { reset(): void }>()(
  persist(
    (set) => ({ ...defaults, reset: () => set(defaults) }),
    {
      name: "cv-ui",
      version: 1,
      storage: createJSONStorage(() => localStorage),
      partialize: () => ({}),
    },
  ),
);
