import { describe, expect, it } from "vitest";
import { detectDesktop, detectMac, isDesktop, isWindowsDesktop } from "@shell/platform/flags";

const WIN_UA =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36";
const MAC_UA = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const LINUX_UA =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15";
const IPAD_UA = "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15";

const shellGlobal = { __CORVANE__: { label: "main" } };

describe("platform flags", () => {
  it.each([
    ["desktop shell on Windows", shellGlobal, { platform: "Win32", userAgent: WIN_UA }, true, false, true],
    ["desktop shell on Linux", shellGlobal, { platform: "Linux x86_64", userAgent: LINUX_UA }, true, false, true],
    ["desktop shell on macOS", shellGlobal, { platform: "MacIntel", userAgent: MAC_UA }, true, true, false],
    [
      "internal shell object only",
      { __CORVANE_INTERNALS__: {} },
      { platform: "Linux", userAgent: LINUX_UA },
      true,
      false,
      true,
    ],
    ["browser on Windows", {}, { platform: "Win32", userAgent: WIN_UA }, false, false, false],
    ["browser on macOS", {}, { platform: "MacIntel", userAgent: MAC_UA }, false, true, false],
    ["empty platform falls back to the user agent", {}, { platform: "", userAgent: IPAD_UA }, false, true, false],
    ["platform wins over the user agent", {}, { platform: "Linux", userAgent: MAC_UA }, false, false, false],
    ["nothing known", {}, {}, false, false, false],
  ])("%s", (_name, win, nav, desktop, mac, windowsDesktop) => {
    const d = detectDesktop(win);
    const m = detectMac(nav);
    expect([d, m, d && !m]).toEqual([desktop, mac, windowsDesktop]);
  });

  it("treats a missing window or navigator as a browser off macOS", () => {
    expect(detectDesktop(undefined)).toBe(false);
    expect(detectMac(undefined)).toBe(false);
  });

  it("is a browser under the test runner", () => {
    expect(isDesktop).toBe(false);
    expect(isWindowsDesktop).toBe(false);
  });
});
