import { useEffect, useState } from "react";
import { EXTRA_SMALL_QUERY, maxPanesForWidth, NARROW_QUERY } from "./layoutTree";

function matches(query: string): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
}

/** The number of panes the window may show now, following both width queries. */
export function useMaxPanes(): number {
  const read = () => maxPanesForWidth(matches(NARROW_QUERY), matches(EXTRA_SMALL_QUERY));
  const [max, setMax] = useState(read);
  useEffect(() => {
    if (typeof window === "undefined" || typeof window.matchMedia !== "function") return;
    const lists = [window.matchMedia(NARROW_QUERY), window.matchMedia(EXTRA_SMALL_QUERY)];
    const update = () => setMax(read());
    for (const l of lists) l.addEventListener?.("change", update);
    update();
    return () => {
      for (const l of lists) l.removeEventListener?.("change", update);
    };
  }, []);
  return max;
}
