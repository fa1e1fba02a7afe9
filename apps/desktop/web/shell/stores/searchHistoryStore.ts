// Recent search terms per list ("cv-search-history"), newest first.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const SEARCH_HISTORY_LISTS = [
  "dashboard-sessions",
  "archive",
  "folder-detail",
  "recovery",
  "notetaker-dashboard",
] as const;
export type SearchHistoryList = (typeof SEARCH_HISTORY_LISTS)[number];
export const SEARCH_HISTORY_LIMIT = 5;

const emptyHistory = (): Record<string, string[]> => Object.fromEntries(SEARCH_HISTORY_LISTS.map((l) => [l, []]));
const EMPTY: readonly string[] = Object.freeze([]);

export interface SearchHistoryState {
  history: Record<string, string[]>;
  record(list: string, query: string): void;
  remove(list: string, term: string): void;
  clear(list: string): void;
  getHistory(list: string): readonly string[];
}

function listOf(history: Record<string, string[]>, list: string): readonly string[] {
  const terms = Object.hasOwn(history, list) ? history[list] : undefined;
  return Array.isArray(terms) ? terms : EMPTY;
}

export const useSearchHistoryStore = create<SearchHistoryState>()(
  persist(
    (set, get) => ({
      history: emptyHistory(),
      record: (list, query) => {
        const term = query.trim();
        if (!term) return;
        const lower = term.toLowerCase();
        set((s) => ({
          history: {
            ...s.history,
            [list]: [term, ...listOf(s.history, list).filter((t) => t.toLowerCase() !== lower)].slice(
              0,
              SEARCH_HISTORY_LIMIT,
            ),
          },
        }));
      },
      remove: (list, term) => {
        const lower = term.toLowerCase();
        set((s) => ({
          history: { ...s.history, [list]: listOf(s.history, list).filter((t) => t.toLowerCase() !== lower) },
        }));
      },
      clear: (list) => set((s) => ({ history: { ...s.history, [list]: [] } })),
      getHistory: (list) => listOf(get().history, list),
    }),
    {
      name: "cv-search-history",
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ history: s.history }),
    },
  ),
);
