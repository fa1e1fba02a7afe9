// Long lists draw only the rows near the view; the rest are two spacers of the
// right height, so the scroll bar, the end marker and the row semantics stay.
import { useVirtualizer } from "@tanstack/react-virtual";
import type { RefObject } from "react";

/** Up to this many rows are all drawn: a short list keeps its entrance and needs no measuring. */
export const DRAW_ALL_UP_TO = 100;

export interface WindowedRows {
  /** Indexes of the rows to draw, in order. */
  indexes: number[];
  /** Space above and below the drawn rows, in pixels. */
  before: number;
  after: number;
  /** True when rows are left out: entrance animations would replay on every scroll. */
  windowed: boolean;
  /** Put on each drawn row (with `data-index`) so its real height is used. */
  measure: (element: Element | null) => void;
  scrollToIndex: (index: number) => void;
}

export function useWindowedRows({
  count,
  scroller,
  rowHeight,
  overscan = 10,
}: {
  count: number;
  scroller: RefObject<HTMLElement | null>;
  rowHeight: number;
  overscan?: number;
}): WindowedRows {
  const windowed = count > DRAW_ALL_UP_TO;
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan,
    enabled: windowed,
  });
  // A short list is drawn whole, whether or not its box has been laid out yet.
  const items = windowed ? virtualizer.getVirtualItems() : [];
  const first = items[0];
  const last = items.at(-1);
  return {
    indexes: windowed ? items.map((i) => i.index) : Array.from({ length: count }, (_, i) => i),
    before: windowed && first ? first.start : 0,
    after: windowed && last ? Math.max(0, virtualizer.getTotalSize() - last.end) : 0,
    windowed,
    measure: virtualizer.measureElement,
    scrollToIndex: (index) => {
      if (windowed) virtualizer.scrollToIndex(index, { align: "auto" });
    },
  };
}
