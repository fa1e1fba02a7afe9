import { create } from "zustand";

export interface NavigationEntry {
  pathname: string;
  routerIndex: number;
}

export const useNavigationHistoryStore = create<{ entries: NavigationEntry[]; currentIndex: number; reset(): void }>()((set) => ({
  entries: [],
  currentIndex: -1,
  reset: () => set({ entries: [], currentIndex: -1 }),
}));
