// The light/dark theme: the stored choice and the root element's "dark" class.

export type ThemeChoice = "light" | "dark" | "system";

export const THEME_STORAGE_KEY = "cv-theme";
export const THEME_CHOICES: readonly ThemeChoice[] = ["light", "dark", "system"];
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** The stored choice; a missing, unreadable or unknown value reads as "system". */
export function readTheme(): ThemeChoice {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    // Storage that cannot be read leaves the device to decide.
  }
  return (THEME_CHOICES as readonly (string | null)[]).includes(stored) ? (stored as ThemeChoice) : "system";
}

export function prefersDarkScheme(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(DARK_SCHEME_QUERY).matches
    : false;
}

/** Stores the choice and sets the class at once; "system" follows the device as it is now. */
export function applyTheme(choice: ThemeChoice): void {
  try {
    localStorage.setItem(THEME_STORAGE_KEY, choice);
  } catch {
    // The class still changes for this run; the next start falls back to the device.
  }
  const dark = choice === "dark" || (choice === "system" && prefersDarkScheme());
  document.documentElement.classList.toggle("dark", dark);
}
