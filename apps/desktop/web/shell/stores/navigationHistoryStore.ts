// The window's visited entries as the title bar's history menu shows them.
import { create } from "zustand";

export interface NavigationEntry {
  pathname: string;
  routerIndex: number;
}

export type HistoryActionType = "PUSH" | "REPLACE" | "BACK" | "FORWARD" | "GO" | string;

export const NAVIGATION_HISTORY_LIMIT = 50;

export interface NavigationHistoryState {
  entries: NavigationEntry[];
  currentIndex: number;
  record(pathname: string, routerIndex: number, action: HistoryActionType): void;
  reset(): void;
}

export function recordEntry(
  state: Pick<NavigationHistoryState, "entries" | "currentIndex">,
  pathname: string,
  routerIndex: number,
  action: HistoryActionType,
): Pick<NavigationHistoryState, "entries" | "currentIndex"> {
  const e: NavigationEntry = { pathname, routerIndex };
  const { entries, currentIndex } = state;
  if (entries.length === 0) return { entries: [e], currentIndex: 0 };
  if (action === "PUSH") {
    const next = [...entries.slice(0, currentIndex + 1), e].slice(-NAVIGATION_HISTORY_LIMIT);
    return { entries: next, currentIndex: next.length - 1 };
  }
  if (action === "REPLACE") {
    const next = entries.slice();
    next[currentIndex] = e;
    return { entries: next, currentIndex };
  }
  const known = entries.findIndex((x) => x.routerIndex === routerIndex);
  if (known >= 0) return { entries, currentIndex: known };
  if (routerIndex < entries[0]!.routerIndex) {
    return { entries: [e, ...entries].slice(0, NAVIGATION_HISTORY_LIMIT), currentIndex: 0 };
  }
  const next = [...entries, e].slice(-NAVIGATION_HISTORY_LIMIT);
  return { entries: next, currentIndex: next.length - 1 };
}

export const useNavigationHistoryStore = create<NavigationHistoryState>()((set) => ({
  entries: [],
  currentIndex: -1,
  record: (pathname, routerIndex, action) => set((s) => recordEntry(s, pathname, routerIndex, action)),
  reset: () => set({ entries: [], currentIndex: -1 }),
}));

export const selectCanGoForward = (s: NavigationHistoryState): boolean => s.currentIndex < s.entries.length - 1;
