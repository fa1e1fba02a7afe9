// Props of a settings dialog for tests, and what jsdom lacks for its primitives.
import { vi } from "vitest";
import { testUser } from "@shell/test/users";
import { BULLET_STYLES, DISPLAY_LANGUAGES, TEXT_SIZES } from "@shell/preferences/options";
import { DATE_FORMAT_OPTIONS } from "@shell/preferences/dateFormats";
import type { SettingsDialogProps } from "../SettingsDialog";

class NoResize {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= NoResize as unknown as typeof ResizeObserver;
Element.prototype.hasPointerCapture ??= () => false;
Element.prototype.releasePointerCapture ??= () => {};
Element.prototype.scrollIntoView ??= () => {};

/** A matchMedia that answers width queries for the given viewport and the given colour scheme. */
export function stubViewport(width: number, dark = false) {
  const listeners = new Set<() => void>();
  const state = { dark };
  const matches = (query: string) => {
    const min = /min-width:\s*(\d+)px/.exec(query);
    const max = /max-width:\s*(\d+)px/.exec(query);
    if (query.includes("prefers-color-scheme: dark")) return state.dark;
    if (min) return width >= Number(min[1]);
    if (max) return width <= Number(max[1]);
    return false;
  };
  window.matchMedia = vi.fn((query: string) => ({
    get matches() {
      return matches(query);
    },
    media: query,
    onchange: null,
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
    addListener: () => {},
    removeListener: () => {},
    dispatchEvent: () => true,
  })) as unknown as typeof window.matchMedia;
  return {
    listeners,
    setDark(next: boolean) {
      state.dark = next;
      for (const fn of [...listeners]) fn();
    },
  };
}

export function settingsProps(overrides: Partial<SettingsDialogProps> = {}): SettingsDialogProps {
  return {
    open: true,
    onOpenChange: vi.fn(),
    initialTab: null,
    user: testUser(),
    onChangePassword: vi.fn(async () => {}),
    onUpdateLocation: vi.fn(async () => {}),
    onReplayTour: vi.fn(),
    displayLanguage: "en-US",
    displayLanguages: DISPLAY_LANGUAGES,
    onDisplayLanguageChange: vi.fn(),
    dateFormat: "auto",
    resolvedDateFormat: "DD/MM/YYYY",
    dateFormats: DATE_FORMAT_OPTIONS.map(({ id, label, example }) => ({ value: id, label, example })),
    onDateFormatChange: vi.fn(),
    textSize: "medium",
    textSizes: TEXT_SIZES,
    onTextSizeChange: vi.fn(),
    bulletStyle: "disc",
    bulletStyles: BULLET_STYLES,
    onBulletStyleChange: vi.fn(),
    zoomLevel: 100,
    zoomLevels: [50, 100, 200],
    onZoomLevelChange: vi.fn(),
    readingVoiceId: null,
    onReadingVoiceChange: vi.fn(),
    onPreviewVoice: vi.fn(async () => "http://127.0.0.1/sample.wav"),
    releases: [],
    ...overrides,
  };
}
