// Interface preferences kept in local storage under "cv-ui".
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { createLogger } from "@shell/lib/logger";
import { AUTO_DATE_FORMAT, isDateFormatSetting } from "@shell/lib/dateFormatIds";

const log = createLogger("UiPreferences");

export const UI_PREFERENCES_VERSION = 1;
export const SIDEBAR_MIN_WIDTH = 260;
export const SIDEBAR_MAX_WIDTH = 640;
export const DEFAULT_SIDEBAR_WIDTH = 320;

export interface StoredUiPreferences {
  sidebarWidth: number;
  sidebarCollapsed: boolean;
  displayLanguage: string;
  dateFormat: string;
  textSize: string;
  bulletStyle: string;
}

export interface UiPreferences extends StoredUiPreferences {
  settingsOpen: boolean;
  settingsTab: string | null;
  currentSessionUploadId: string | null;
}

export interface UiPreferencesActions {
  setSidebarWidth(px: number): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setDisplayLanguage(code: string): void;
  setDateFormat(value: string): void;
  setTextSize(value: string): void;
  setBulletStyle(value: string): void;
  setSettingsOpen(open: boolean, tab?: string | null): void;
  setCurrentSessionUploadId(id: string | null): void;
  reset(): void;
}

export const STORED_DEFAULTS: StoredUiPreferences = {
  sidebarWidth: DEFAULT_SIDEBAR_WIDTH,
  sidebarCollapsed: false,
  displayLanguage: "en-US",
  dateFormat: AUTO_DATE_FORMAT,
  textSize: "medium",
  bulletStyle: "disc",
};

const defaults: UiPreferences = {
  ...STORED_DEFAULTS,
  settingsOpen: false,
  settingsTab: null,
  currentSessionUploadId: null,
};

export function clampSidebarWidth(px: number): number {
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, px));
}

/**
 * Brings a value stored by an older version up to date. The old default
 * "DD/MM/YYYY" was never a deliberate choice, so it becomes "auto" too.
 */
export function migrateUiPreferences(stored: unknown): Record<string, unknown> {
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return { ...STORED_DEFAULTS };
  const state = { ...(stored as Record<string, unknown>) };
  const fmt = state.dateFormat;
  state.dateFormat = isDateFormatSetting(fmt) && fmt !== "DD/MM/YYYY" ? fmt : AUTO_DATE_FORMAT;
  return state;
}

export const useUiPreferencesStore = create<UiPreferences & UiPreferencesActions>()(
  persist(
    (set) => ({
      ...defaults,
      setSidebarWidth: (px) => set({ sidebarWidth: clampSidebarWidth(px) }),
      setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
      setDisplayLanguage: (displayLanguage) => set({ displayLanguage }),
      setDateFormat: (dateFormat) => set({ dateFormat }),
      setTextSize: (textSize) => set({ textSize }),
      setBulletStyle: (bulletStyle) => set({ bulletStyle }),
      setSettingsOpen: (open, tab) => set({ settingsOpen: open, settingsTab: open ? (tab ?? null) : null }),
      setCurrentSessionUploadId: (currentSessionUploadId) => set({ currentSessionUploadId }),
      reset: () => set(defaults),
    }),
    {
      name: "cv-ui",
      version: UI_PREFERENCES_VERSION,
      storage: createJSONStorage(() => localStorage),
      partialize: (s): StoredUiPreferences => ({
        sidebarWidth: s.sidebarWidth,
        sidebarCollapsed: s.sidebarCollapsed,
        displayLanguage: s.displayLanguage,
        dateFormat: s.dateFormat,
        textSize: s.textSize,
        bulletStyle: s.bulletStyle,
      }),
      migrate: (stored) => migrateUiPreferences(stored) as unknown as UiPreferences & UiPreferencesActions,
      onRehydrateStorage: () => (_state, error) => {
        if (error) log.warn("Stored interface preferences were unreadable; using defaults", error);
      },
    },
  ),
);
