// Viewport flags and the panel limit of the session viewer.
import { EXTRA_SMALL_VIEWPORT_QUERY, NARROW_VIEWPORT_QUERY } from "@shell/theme/tokens";

export function matchesMediaQuery(query: string): boolean {
  try {
    return typeof window !== "undefined" && typeof window.matchMedia === "function"
      ? window.matchMedia(query).matches
      : false;
  } catch {
    return false;
  }
}

export interface ViewportFlags {
  isNarrow: boolean;
  isExtraSmall: boolean;
}

export function getViewportFlags(): ViewportFlags {
  return {
    isNarrow: matchesMediaQuery(NARROW_VIEWPORT_QUERY),
    isExtraSmall: matchesMediaQuery(EXTRA_SMALL_VIEWPORT_QUERY),
  };
}

/** 1 when extra small, 2 when narrow, otherwise no limit (null). */
export function maxOpenPanels(isNarrow: boolean, isExtraSmall: boolean): number | null {
  if (isExtraSmall) return 1;
  if (isNarrow) return 2;
  return null;
}

/** The open panels to close, latest in the panel order first. */
export function panelsOverLimit<T extends string>(open: readonly T[], limit: number | null, order: readonly T[]): T[] {
  if (limit === null || open.length <= limit) return [];
  const isOpen = new Set(open);
  const excess = open.length - Math.max(0, limit);
  const closing: T[] = [];
  for (let i = order.length - 1; i >= 0 && closing.length < excess; i--) {
    const id = order[i]!;
    if (isOpen.has(id)) closing.push(id);
  }
  return closing;
}
