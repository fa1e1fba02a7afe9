// What the parts of one visit to the Kestrum page show, apart from the
// recording state they share with the lifecycle (kestrumStore).
import { createContext, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StoreApi } from "zustand";

export interface KestrumPageFields {
  refreshing: boolean;
  loadingMessage: string;
  previewPlaying: boolean;
  previewStatus: string;
  cameraId: string | null;
  microphoneId: string | null;
  sharedFolderId: string | null;
  alert: { title: string; description: string } | null;
}

export interface KestrumPageState extends KestrumPageFields {
  set(patch: Partial<KestrumPageFields>): void;
}

export type KestrumPageStore = StoreApi<KestrumPageState>;

export function createKestrumPageStore(sharedFolderId: string | null): KestrumPageStore {
  return createStore<KestrumPageState>()((set) => ({
    refreshing: false,
    loadingMessage: "",
    previewPlaying: false,
    previewStatus: "",
    cameraId: null,
    microphoneId: null,
    sharedFolderId,
    alert: null,
    set: (patch) => set(patch),
  }));
}

const PageStoreContext = createContext<KestrumPageStore | null>(null);

/** Makes the visit's store; it lives as long as the page. */
export function KestrumPageStoreProvider({
  sharedFolderId,
  children,
}: {
  sharedFolderId: string | null;
  children: ReactNode;
}) {
  const [store] = useState(() => createKestrumPageStore(sharedFolderId));
  return <PageStoreContext.Provider value={store}>{children}</PageStoreContext.Provider>;
}

export function useKestrumPageStore(): KestrumPageStore {
  const store = useContext(PageStoreContext);
  if (!store) throw new Error("The Kestrum page's parts stand inside its store provider");
  return store;
}

export function useKestrumPage<T>(selector: (s: KestrumPageState) => T): T {
  return useStore(useKestrumPageStore(), selector);
}
