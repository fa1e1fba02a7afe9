// Which of the frame's hosted dialogs is open; areas' dialogs are opened by id.
import { create } from "zustand";

interface FrameDialogState {
  openId: string | null;
  open(id: string): void;
  close(id: string): void;
}

export const useFrameDialogStore = create<FrameDialogState>()((set, get) => ({
  openId: null,
  open: (id) => set({ openId: id }),
  close: (id) => {
    if (get().openId === id) set({ openId: null });
  },
}));

export const openFrameDialog = (id: string) => useFrameDialogStore.getState().open(id);
export const useFrameDialogOpen = (id: string) => useFrameDialogStore((s) => s.openId === id);
