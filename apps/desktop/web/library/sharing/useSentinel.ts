import { useEffect, useRef, type RefObject } from "react";

/**
 * Calls `onVisible` when at least a tenth of the sentinel shows inside `root`.
 * The watch is made again whenever `deps` change, so a sentinel still in view
 * after a page arrived asks for the next one at once.
 */
export function useSentinel(
  sentinel: RefObject<Element | null>,
  root: RefObject<Element | null>,
  enabled: boolean,
  onVisible: () => void,
  deps: readonly unknown[],
) {
  const callback = useRef(onVisible);
  callback.current = onVisible;
  useEffect(() => {
    const target = sentinel.current;
    if (!enabled || !target || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) callback.current();
      },
      { root: root.current, threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's own dependencies re-arm the observer
  }, [enabled, sentinel, root, ...deps]);
}
