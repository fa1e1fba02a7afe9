// A stand-in for IntersectionObserver that tests drive by hand.
import { act } from "@testing-library/react";

interface Watch {
  target: Element;
  callback: IntersectionObserverCallback;
  observer: IntersectionObserver;
  live: boolean;
}

const watches: Watch[] = [];

export function installObserver() {
  watches.length = 0;
  class FakeObserver {
    private mine: Watch[] = [];
    constructor(private readonly callback: IntersectionObserverCallback) {}
    observe(target: Element) {
      const watch = { target, callback: this.callback, observer: this as unknown as IntersectionObserver, live: true };
      this.mine.push(watch);
      watches.push(watch);
    }
    disconnect() {
      for (const w of this.mine) w.live = false;
    }
    unobserve() {}
    takeRecords() {
      return [];
    }
  }
  globalThis.IntersectionObserver = FakeObserver as unknown as typeof IntersectionObserver;
}

/** The elements watched now. */
export const watched = () => watches.filter((w) => w.live).map((w) => w.target);

/** Reports every live watch's element as in view. */
export function showSentinels() {
  act(() => {
    for (const w of watches.filter((x) => x.live))
      w.callback([{ isIntersecting: true, target: w.target } as IntersectionObserverEntry], w.observer);
  });
}

/** Delivers a view to the newest watch even if it was closed since, as a browser may for a report queued before. */
export function showNewestSentinelLate() {
  const w = watches.at(-1);
  if (!w) throw new Error("nothing was watched");
  act(() => w.callback([{ isIntersecting: true, target: w.target } as IntersectionObserverEntry], w.observer));
}
