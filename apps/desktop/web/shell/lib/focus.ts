// Where focus goes when the element that held it is gone.

export const MAIN_CONTENT_ID = "main-content";

/** Focuses the main region; true when it then holds the focus. */
export function focusMainContent(): boolean {
  if (typeof document === "undefined") return false;
  const main = document.getElementById(MAIN_CONTENT_ID);
  if (!main) return false;
  main.focus({ preventScroll: true });
  return document.activeElement === main;
}
