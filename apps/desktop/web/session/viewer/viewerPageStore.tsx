// What the viewer's parts show apart from the session itself: one store per
// viewed session, made by the viewer.
import { createContext, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StoreApi } from "zustand";

export interface ViewerPageFields {
  /** The viewer's top in the window; it fills the height below. */
  top: number;
  voiceDialogOpen: boolean;
  supplementaryOpen: boolean;
  /** The screen reader's line about a panel going out or coming back. */
  announcement: string;
  /** A tile move waiting for the user's word: it would end notes with unsynced edits. */
  unsyncedAction: { run(): void } | null;
  /** The transcript's display options, set from its tile's menu. */
  showSpeakers: boolean;
  showTimestamps: boolean;
  autoScroll: boolean;
}

export interface ViewerPageState extends ViewerPageFields {
  set(patch: Partial<ViewerPageFields>): void;
  setShowSpeakers(on: boolean): void;
  setShowTimestamps(on: boolean): void;
  setAutoScroll(on: boolean): void;
}

export type ViewerPageStore = StoreApi<ViewerPageState>;

export function createViewerPageStore(): ViewerPageStore {
  return createStore<ViewerPageState>()((set) => ({
    top: 0,
    voiceDialogOpen: false,
    supplementaryOpen: false,
    announcement: "",
    unsyncedAction: null,
    showSpeakers: true,
    showTimestamps: true,
    autoScroll: true,
    set: (patch) => set(patch),
    setShowSpeakers: (showSpeakers) => set({ showSpeakers }),
    setShowTimestamps: (showTimestamps) => set({ showTimestamps }),
    setAutoScroll: (autoScroll) => set({ autoScroll }),
  }));
}

const ViewerPageContext = createContext<ViewerPageStore | null>(null);

export function ViewerPageStoreProvider({ children }: { children: ReactNode }) {
  const [store] = useState(createViewerPageStore);
  return <ViewerPageContext.Provider value={store}>{children}</ViewerPageContext.Provider>;
}

export function useViewerPageStore(): ViewerPageStore {
  const store = useContext(ViewerPageContext);
  if (!store) throw new Error("The viewer's parts stand inside its store provider");
  return store;
}

export function useViewerPage<T>(selector: (s: ViewerPageState) => T): T {
  return useStore(useViewerPageStore(), selector);
}
