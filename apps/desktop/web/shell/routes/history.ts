// The page's browser history. The router numbers each entry it makes and
// undoes a blocked back or forward step by that number; an entry made by
// someone else (a pushState with a popstate after it) has none, and a blocked
// step away from it would "go" by NaN, which reloads the page and loses what it
// held. Such an entry is numbered as it arrives, as the step after the current one.
import { createBrowserHistory, type RouterHistory } from "@tanstack/react-router";

const INDEX = "__TSR_index";

export function createShellHistory(win: Window = window): RouterHistory {
  let history: RouterHistory | null = null;
  const number = () => {
    const state = win.history.state as Record<string, unknown> | null;
    if (state && typeof state[INDEX] === "number") return;
    const current = history?.location.state[INDEX];
    const key = Math.random().toString(36).slice(2, 7);
    win.history.replaceState(
      { ...(state ?? {}), key, __TSR_key: key, [INDEX]: (typeof current === "number" ? current : 0) + 1 },
      "",
    );
  };
  // Before the router's own listener, whatever the order they were added in.
  win.addEventListener("popstate", number, { capture: true });
  history = createBrowserHistory({ window: win });
  const destroy = history.destroy;
  history.destroy = () => {
    win.removeEventListener("popstate", number, { capture: true });
    destroy();
  };
  return history;
}
