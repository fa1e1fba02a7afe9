// The sidebar's state that lasts while the signed-in frame is shown; not
// persisted, so each sign-in starts with the drawer closed.
import { create } from "zustand";

interface SidebarState {
  mobileOpen: boolean;
  downloadDismissed: boolean;
  setMobileOpen(open: boolean): void;
  dismissDownload(): void;
  reset(): void;
}

export const useSidebarStore = create<SidebarState>()((set) => ({
  mobileOpen: false,
  downloadDismissed: false,
  setMobileOpen: (mobileOpen) => set({ mobileOpen }),
  dismissDownload: () => set({ downloadDismissed: true }),
  reset: () => set({ mobileOpen: false, downloadDismissed: false }),
}));

export const closeMobileSidebar = () => useSidebarStore.getState().setMobileOpen(false);
