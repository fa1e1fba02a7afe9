// The welcome page's picture that index.html draws before the script has
// loaded (made at build time by firstPaintHtml.ts from the real page), and the
// hint its head decides on. The app removes the picture once it draws the page
// itself, or at once when the start turns out to be another page.
import { createLogger } from "@shell/lib/logger";

const log = createLogger("FirstPaint");

export const FIRST_PAINT_ID = "first-paint";

/**
 * Whether a session was stored when the page last settled: "1" signed in, "0"
 * signed out. index.html reads it before any script, so a signed-in start
 * never shows the welcome picture; it survives the sign-out wipe.
 */
export const SESSION_HINT_KEY = "cv-session-hint";

/** Kept beside the session itself: called whenever the settled sign-in state changes. */
export function recordSessionHint(signedIn: boolean, storage: Storage | undefined = safeLocalStorage()): void {
  try {
    storage?.setItem(SESSION_HINT_KEY, signedIn ? "1" : "0");
  } catch (error) {
    // The next start shows the neutral background instead of the picture.
    log.warn("Could not keep the session hint", error);
  }
}

/** Removes the picture, if it is still there. */
export function dropFirstPaint(doc: Document | undefined = typeof document === "undefined" ? undefined : document) {
  doc?.getElementById(FIRST_PAINT_ID)?.remove();
}

function safeLocalStorage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}
