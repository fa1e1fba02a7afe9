import { useCallback, useEffect, useRef, useState } from "react";

/** The height of the frame's main region around an element, kept current; a full-height page sizes itself by it. */
export function useMainRegionHeight(): [number | undefined, (element: HTMLElement | null) => void] {
  const [height, setHeight] = useState<number | undefined>(undefined);
  const observer = useRef<ResizeObserver | null>(null);
  const attach = useCallback((element: HTMLElement | null) => {
    observer.current?.disconnect();
    observer.current = null;
    const main = element?.closest("main");
    if (!main) return;
    setHeight(main.clientHeight);
    if (typeof ResizeObserver === "undefined") return;
    observer.current = new ResizeObserver(() => setHeight(main.clientHeight));
    observer.current.observe(main);
  }, []);
  useEffect(() => () => observer.current?.disconnect(), []);
  return [height, attach];
}
