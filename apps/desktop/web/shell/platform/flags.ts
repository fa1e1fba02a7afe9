// Platform flags, fixed when the bundle loads.

/** The global objects the desktop shell injects into every page it hosts. */
export const DESKTOP_GLOBALS = ["__CORVANE__", "__CORVANE_INTERNALS__"] as const;

export function detectDesktop(win: unknown): boolean {
  if (typeof win !== "object" || win === null) return false;
  const record = win as Record<string, unknown>;
  return DESKTOP_GLOBALS.some((name) => record[name] !== undefined && record[name] !== null);
}

const MAC_PATTERN = /Mac|iPhone|iPad|iPod/i;

export function detectMac(nav: { platform?: string; userAgent?: string } | undefined): boolean {
  if (!nav) return false;
  const text = nav.platform || nav.userAgent || "";
  return MAC_PATTERN.test(text);
}

export const isDesktop: boolean = detectDesktop(typeof window === "undefined" ? undefined : window);
export const isMac: boolean = detectMac(typeof navigator === "undefined" ? undefined : navigator);
/** The desktop shell on anything but macOS draws its own window buttons. */
export const isWindowsDesktop: boolean = isDesktop && !isMac;
