// What the folder page's parts show apart from its list: one store per visit,
// made by the page's view, and the page's inputs beside it.
import { createContext, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StoreApi } from "zustand";
import type { LibraryView } from "@shell/ui/lists/sections";
import type { FolderDetailViewProps } from "./folderInputs";

export interface FolderPageFields {
  view: LibraryView;
  /** The bulk work under way, as the bar tells it. */
  busy: string | null;
  renameTarget: { id: string; name: string } | null;
  supplementaryId: string | null;
  unshareOpen: boolean;
  unsharing: boolean;
}

export interface FolderPageState extends FolderPageFields {
  set(patch: Partial<FolderPageFields>): void;
}

export type FolderPageStore = StoreApi<FolderPageState>;

export function createFolderPageStore(): FolderPageStore {
  return createStore<FolderPageState>()((set) => ({
    view: "list",
    busy: null,
    renameTarget: null,
    supplementaryId: null,
    unshareOpen: false,
    unsharing: false,
    set: (patch) => set(patch),
  }));
}

const StoreContext = createContext<FolderPageStore | null>(null);
const InputsContext = createContext<FolderDetailViewProps | null>(null);

export function FolderPageStoreProvider({ inputs, children }: { inputs: FolderDetailViewProps; children: ReactNode }) {
  const [store] = useState(createFolderPageStore);
  return (
    <StoreContext.Provider value={store}>
      <InputsContext.Provider value={inputs}>{children}</InputsContext.Provider>
    </StoreContext.Provider>
  );
}

export function useFolderPageStore(): FolderPageStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error("The folder page's parts stand inside its store provider");
  return store;
}

export function useFolderPage<T>(selector: (s: FolderPageState) => T): T {
  return useStore(useFolderPageStore(), selector);
}

/** What the route hands the folder page: its sessions, the user's rights and the actions. */
export function useFolderInputs(): FolderDetailViewProps {
  const inputs = useContext(InputsContext);
  if (!inputs) throw new Error("The folder page's parts stand inside its store provider");
  return inputs;
}
