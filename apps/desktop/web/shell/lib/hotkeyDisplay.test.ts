import { describe, expect, it } from "vitest";
import { detectHotkeyPlatform, formatHotkeyForDisplay, zoomKeyLabel } from "./hotkeyDisplay";

describe("formatHotkeyForDisplay", () => {
  it.each([
    ["Mod+K", "windows", "Ctrl+K"],
    ["Mod+K", "linux", "Ctrl+K"],
    ["Mod+K", "mac", "⌘ K"],
    ["Meta+Shift+p", "windows", "Win+Shift+P"],
    ["Meta+p", "linux", "Super+P"],
    ["Meta+Alt+p", "mac", "⌘ ⌥ P"],
    ["Mod+;", "linux", "Ctrl+;"],
    ["Mod+\\", "linux", "Ctrl+\\"],
    ["/", "linux", "/"],
    ["Mod+↑ ↓ ← →", "windows", "Ctrl+↑ ↓ ← →"],
    ["Mod+Enter", "linux", "Ctrl+↵"],
    ["Escape", "linux", "Esc"],
    ["Shift+Tab", "linux", "Shift+⇥"],
    ["Space", "mac", "␣"],
    ["ArrowUp", "linux", "↑"],
    ["Backspace", "linux", "⌫"],
    ["Delete", "linux", "⌦"],
    ["Mod++", "linux", "Ctrl++"],
  ] as const)("%s on %s is %s", (combination, platform, shown) => {
    expect(formatHotkeyForDisplay(combination, platform)).toBe(shown);
  });
});

describe("zoomKeyLabel", () => {
  it.each([
    ["+", "windows", "Ctrl++"],
    ["-", "windows", "Ctrl+-"],
    ["+", "linux", "Ctrl++"],
    ["+", "mac", "⌘ +"],
    ["-", "mac", "⌘ -"],
  ] as const)("%s on %s is %s", (key, platform, shown) => {
    expect(zoomKeyLabel(key, platform)).toBe(shown);
  });
  it("reset is Ctrl+0, or the command symbol and 0", () => {
    expect(formatHotkeyForDisplay("Mod+0", "linux")).toBe("Ctrl+0");
    expect(formatHotkeyForDisplay("Mod+0", "mac")).toBe("⌘ 0");
  });
});

describe("detectHotkeyPlatform", () => {
  it.each([
    [{ platform: "MacIntel" }, "mac"],
    [{ platform: "Win32" }, "windows"],
    [{ platform: "", userAgent: "Mozilla/5.0 (Windows NT 10.0)" }, "windows"],
    [{ platform: "Linux x86_64" }, "linux"],
    [undefined, "linux"],
  ] as const)("%j is %s", (nav, platform) => {
    expect(detectHotkeyPlatform(nav)).toBe(platform);
  });
});
