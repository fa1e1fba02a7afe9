import { create } from "zustand";

export interface PoppedPanel {
  sessionId: string;
  panelId: string;
}

export const usePoppedPanelsStore = create<{ popped: PoppedPanel[]; reset(): void }>()((set) => ({
  popped: [],
  reset: () => set({ popped: [] }),
}));
