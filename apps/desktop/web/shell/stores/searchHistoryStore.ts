import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const SEARCH_HISTORY_LISTS = ["dashboard-sessions", "archive", "folder-detail", "recovery", "notetaker-dashboard"] as const;
export type SearchHistoryList = (typeof SEARCH_HISTORY_LISTS)[number];

const emptyHistory = (): Record<string, string[]> => Object.fromEntries(SEARCH_HISTORY_LISTS.map((l) => [l, []]));

export const useSearchHistoryStore = create<{ history: Record<string, string[]>; clear(list: string): void }>()(
  persist(
    (set) => ({
      history: emptyHistory(),
      clear: (list) => set((s) => ({ history: { ...s.history, [list]: [] } })),
    }),
    { name: "cv-search-history", version: 0, storage: createJSONStorage(() => localStorage), partialize: (s) => ({ history: s.history }) },
  ),
);
