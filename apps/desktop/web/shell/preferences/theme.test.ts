import { afterEach, describe, expect, it, vi } from "vitest";
import { applyTheme, readTheme, THEME_STORAGE_KEY } from "./theme";
import { BULLET_STYLES, applyReadingPreferences } from "./options";

function deviceScheme(dark: boolean) {
  window.matchMedia = vi.fn((query: string) => ({
    matches: dark && query === "(prefers-color-scheme: dark)",
  })) as unknown as typeof window.matchMedia;
}

afterEach(() => {
  localStorage.clear();
  document.documentElement.classList.remove("dark");
  vi.restoreAllMocks();
});

describe("readTheme", () => {
  it.each<[string | null, string]>([
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    [null, "system"],
    [" dark", "system"],
    ["Dark", "system"],
    ['"dark"', "system"],
    ["", "system"],
  ])("stored %j reads %j", (stored, choice) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readTheme()).toBe(choice);
  });

  it("unreadable storage reads system", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readTheme()).toBe("system");
  });
});

describe("applyTheme", () => {
  it.each<["light" | "dark" | "system", boolean, boolean]>([
    ["system", true, true],
    ["system", false, false],
    ["light", true, false],
    ["dark", false, true],
  ])("%s on a device that prefers dark: %s gives the class %s, and stores the word", (choice, deviceDark, dark) => {
    deviceScheme(deviceDark);
    if (!dark) document.documentElement.classList.add("dark");
    applyTheme(choice);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe(choice);
  });

  it("a storage that refuses writes still switches the class", () => {
    deviceScheme(false);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    applyTheme("dark");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });
});

describe("applyReadingPreferences", () => {
  it("sets the scale, the marker and the glyph, in that order", () => {
    const set = vi.spyOn(document.documentElement.style, "setProperty");
    const dash = BULLET_STYLES.find((b) => b.value === "dash")!;
    applyReadingPreferences(1.25, dash.listStyle, dash.content);
    expect(set.mock.calls).toEqual([
      ["--reading-scale", "1.25"],
      ["--bullet-marker", "none"],
      ["--bullet-glyph", '"\u2013  "'],
    ]);
    expect(dash.glyph).toBe("\u2013");
  });
});
