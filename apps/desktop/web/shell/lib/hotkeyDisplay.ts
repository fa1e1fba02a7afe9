// Key combinations ("Mod+K") as the user's platform writes them.

export type HotkeyPlatform = "mac" | "windows" | "linux";

export function detectHotkeyPlatform(
  nav: { platform?: string; userAgent?: string } | undefined = typeof navigator === "undefined" ? undefined : navigator,
): HotkeyPlatform {
  const text = `${nav?.platform ?? ""} ${nav?.userAgent ?? ""}`.toLowerCase();
  if (text.includes("mac")) return "mac";
  if (text.includes("win")) return "windows";
  return "linux";
}

const NAMED_KEYS: Readonly<Record<string, string>> = {
  arrowup: "↑",
  arrowdown: "↓",
  arrowleft: "←",
  arrowright: "→",
  up: "↑",
  down: "↓",
  left: "←",
  right: "→",
  enter: "↵",
  escape: "Esc",
  esc: "Esc",
  tab: "⇥",
  space: "␣",
  backspace: "⌫",
  delete: "⌦",
};

function modifier(part: string, platform: HotkeyPlatform): string | null {
  const mac = platform === "mac";
  switch (part.toLowerCase()) {
    case "mod":
      return mac ? "⌘" : "Ctrl";
    case "meta":
    case "cmd":
      return mac ? "⌘" : platform === "windows" ? "Win" : "Super";
    case "ctrl":
    case "control":
      return mac ? "⌃" : "Ctrl";
    case "alt":
    case "option":
      return mac ? "⌥" : "Alt";
    case "shift":
      return mac ? "⇧" : "Shift";
    default:
      return null;
  }
}

function keyName(part: string): string {
  const named = NAMED_KEYS[part.toLowerCase()];
  if (named) return named;
  return part.length === 1 ? part.toUpperCase() : part;
}

/** "Mod+K" → "Ctrl+K", or "⌘ K" on macOS. A "+" at the end is the plus key. */
export function formatHotkeyForDisplay(combination: string, platform: HotkeyPlatform = detectHotkeyPlatform()): string {
  const parts = combination.split(/\+(?!$)/).filter((p) => p !== "");
  const shown = parts.map((p) => modifier(p, platform) ?? keyName(p));
  return shown.join(platform === "mac" ? " " : "+");
}

/** The zoom keys: the display of "Mod+0" with "+" or "-" in place of the 0 (Ctrl++, ⌘ +). */
export function zoomKeyLabel(key: "+" | "-", platform: HotkeyPlatform = detectHotkeyPlatform()): string {
  return formatHotkeyForDisplay("Mod+0", platform).slice(0, -1) + key;
}
