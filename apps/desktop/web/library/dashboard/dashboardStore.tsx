// What the dashboard's parts show apart from the lists themselves: one store
// per dashboard, made by the dashboard, and the page's inputs beside it.
import { createContext, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StoreApi } from "zustand";
import type { LibraryView } from "@shell/ui/lists/sections";
import { noSort, type SortState } from "@shell/ui/lists/sort";
import type { DashboardHomeProps } from "./dashboardInputs";
import { addTo, removeFrom } from "./viewState";

export type SelectionKind = "sessions" | "folders" | "shared";
export type RenameTarget = { id: string; name: string; type: "session" | "folder" };

export interface DashboardFields {
  selectedSessions: ReadonlySet<string>;
  selectedFolders: ReadonlySet<string>;
  selectedShared: ReadonlySet<string>;
  sessionSort: SortState;
  folderSort: SortState;
  folderPage: number;
  folderPerPage: number;
  searchPage: number;
  folderView: LibraryView;
  sessionView: LibraryView;
  createOpen: boolean;
  createShared: boolean;
  moveOpen: boolean;
  renameTarget: RenameTarget | null;
  supplementaryId: string | null;
  busy: { label: string } | null;
  /** The sessions of the drag under way; read by the drop, never shown. */
  dragIds: string[];
}

export interface DashboardState extends DashboardFields {
  set(patch: Partial<DashboardFields>): void;
  clearSelection(): void;
  /** The three selections exclude each other: choosing in one clears the others. */
  selectOnly(kind: SelectionKind, ids: ReadonlySet<string>): void;
  toggle(kind: SelectionKind, id: string, checked: boolean): void;
}

export type DashboardStore = StoreApi<DashboardState>;

const FIELD: Record<SelectionKind, "selectedSessions" | "selectedFolders" | "selectedShared"> = {
  sessions: "selectedSessions",
  folders: "selectedFolders",
  shared: "selectedShared",
};

export function createDashboardStore(): DashboardStore {
  return createStore<DashboardState>()((set, get) => ({
    selectedSessions: new Set(),
    selectedFolders: new Set(),
    selectedShared: new Set(),
    sessionSort: noSort,
    folderSort: noSort,
    folderPage: 1,
    folderPerPage: 5,
    searchPage: 1,
    folderView: "list",
    sessionView: "list",
    createOpen: false,
    createShared: false,
    moveOpen: false,
    renameTarget: null,
    supplementaryId: null,
    busy: null,
    dragIds: [],
    set: (patch) => set(patch),
    clearSelection: () => set({ selectedSessions: new Set(), selectedFolders: new Set(), selectedShared: new Set() }),
    selectOnly: (kind, ids) =>
      set({
        selectedSessions: kind === "sessions" ? ids : new Set(),
        selectedFolders: kind === "folders" ? ids : new Set(),
        selectedShared: kind === "shared" ? ids : new Set(),
      }),
    toggle: (kind, id, checked) => {
      const current = get()[FIELD[kind]];
      if (checked) get().selectOnly(kind, addTo(current, id));
      else set({ [FIELD[kind]]: removeFrom(current, id) });
    },
  }));
}

const StoreContext = createContext<DashboardStore | null>(null);
const InputsContext = createContext<DashboardHomeProps | null>(null);

/** Makes the dashboard's store, which lives as long as the page, and hands down its inputs. */
export function DashboardStoreProvider({ inputs, children }: { inputs: DashboardHomeProps; children: ReactNode }) {
  const [store] = useState(createDashboardStore);
  return (
    <StoreContext.Provider value={store}>
      <InputsContext.Provider value={inputs}>{children}</InputsContext.Provider>
    </StoreContext.Provider>
  );
}

export function useDashboardStore(): DashboardStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error("The dashboard's parts stand inside its store provider");
  return store;
}

export function useDashboard<T>(selector: (s: DashboardState) => T): T {
  return useStore(useDashboardStore(), selector);
}

/** What the page hands the dashboard: its lists and its actions. */
export function useDashboardInputs(): DashboardHomeProps {
  const inputs = useContext(InputsContext);
  if (!inputs) throw new Error("The dashboard's parts stand inside its store provider");
  return inputs;
}
