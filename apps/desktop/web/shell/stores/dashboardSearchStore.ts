import { create } from "zustand";

export const useDashboardSearchStore = create<{ query: string; setQuery(query: string): void; clear(): void }>()(
  (set) => ({
    query: "",
    setQuery: (query) => set({ query }),
    clear: () => set({ query: "" }),
  }),
);
