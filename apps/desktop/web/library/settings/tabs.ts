// The settings dialog's tabs, in the order of its navigation and its narrow-screen picker.

export type SettingsTabId = "account" | "support" | "customisation" | "shortcuts" | "whats-new";

export const SETTINGS_TABS: readonly { id: SettingsTabId; labelKey: string }[] = [
  { id: "account", labelKey: "settings.account" },
  { id: "support", labelKey: "settings.support" },
  { id: "customisation", labelKey: "settings.customisation" },
  { id: "shortcuts", labelKey: "settings.shortcuts" },
  { id: "whats-new", labelKey: "settings.releaseNotes" },
];

export function isSettingsTab(value: unknown): value is SettingsTabId {
  return SETTINGS_TABS.some((tab) => tab.id === value);
}

/** The tour module that walks every tab. */
export const SETTINGS_TOUR_MODULE = "settings";

/** From this width the tabs are a navigation column; below it a native picker. */
export const SETTINGS_WIDE_QUERY = "(min-width: 768px)";
