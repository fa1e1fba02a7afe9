import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

/**
 * The size of an attached element: 0 × 0 until one is attached, then its
 * offset size, kept current by a ResizeObserver on its content rectangle.
 */
export function useElementSize<T extends HTMLElement = HTMLElement>(): [
  number,
  number,
  (element: T | null) => void,
  RefObject<T | null>,
] {
  const [size, setSize] = useState<[number, number]>([0, 0]);
  const ref = useRef<T | null>(null);
  const observer = useRef<ResizeObserver | null>(null);

  const attach = useCallback((element: T | null) => {
    observer.current?.disconnect();
    observer.current = null;
    ref.current = element;
    if (!element) return;
    setSize([element.offsetWidth, element.offsetHeight]);
    if (typeof ResizeObserver === "undefined") return;
    const next = new ResizeObserver((entries) => {
      const rect = entries[entries.length - 1]?.contentRect;
      if (rect) setSize((old) => (old[0] === rect.width && old[1] === rect.height ? old : [rect.width, rect.height]));
    });
    next.observe(element);
    observer.current = next;
  }, []);

  useEffect(() => () => observer.current?.disconnect(), []);

  return [size[0], size[1], attach, ref];
}
