// The page's browser history. The router numbers each entry it makes and
// undoes a blocked back or forward step by the difference of the numbers; an
// entry made by someone else (a pushState with a popstate after it, as a test
// driver or a shell link does) has none, and a blocked step away from it would
// "go" by NaN, which reloads the page and loses what it held.
//
// So such an entry is numbered as it is made, one after the entry it was
// pushed from. That number has to be read from the browser's own entry before
// the push: the router also patches pushState and moves its location onto the
// unnumbered entry at once, so by the popstate it no longer knows where the
// step came from, and a guess from there collides with the router's numbers
// (the undo then goes the wrong way, or by 0, which reloads). An entry that
// still arrives without a number (made before this history) is numbered on
// its popstate as the step after the last entry seen.
import { createBrowserHistory, type RouterHistory } from "@tanstack/react-router";

const INDEX = "__TSR_index";

type Entry = Record<string, unknown>;

const indexOf = (state: unknown): number | null => {
  const value = (state as Entry | null)?.[INDEX];
  return typeof value === "number" ? value : null;
};

const numbered = (state: unknown, index: number): Entry => {
  const key = Math.random().toString(36).slice(2, 7);
  const base = state && typeof state === "object" ? (state as Entry) : {};
  return { ...base, key, __TSR_key: key, [INDEX]: index };
};

export function createShellHistory(win: Window = window): RouterHistory {
  const browser = win.history;
  const push = browser.pushState;
  const replace = browser.replaceState;
  let last = indexOf(browser.state) ?? 0;
  const seen = () => {
    last = indexOf(browser.state) ?? last;
  };
  browser.pushState = function (state: unknown, unused: string, url?: string | URL | null) {
    const from = indexOf(browser.state) ?? last;
    push.call(browser, indexOf(state) === null ? numbered(state, from + 1) : state, unused, url);
    seen();
  };
  browser.replaceState = function (state: unknown, unused: string, url?: string | URL | null) {
    const at = indexOf(browser.state) ?? last;
    replace.call(browser, indexOf(state) === null ? numbered(state, at) : state, unused, url);
    seen();
  };
  const onPop = () => {
    if (indexOf(browser.state) === null) replace.call(browser, numbered(browser.state, last + 1), "");
    seen();
  };
  // Before the router's own listener, whatever the order they were added in.
  win.addEventListener("popstate", onPop, { capture: true });
  const history = createBrowserHistory({ window: win });
  seen();
  const destroy = history.destroy;
  history.destroy = () => {
    destroy();
    win.removeEventListener("popstate", onPop, { capture: true });
    browser.pushState = push;
    browser.replaceState = replace;
  };
  return history;
}
