// What the parts of one screen recording view show: the recording's state
// and time, the preview and the meters' sources, the sound choices, the notes
// pane and the dialogs. Made per view, so a new visit starts from idle.
import { createContext, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StoreApi } from "zustand";
import type { MeterSource } from "../../media/meters/levelFeed";

export type ViewState = "idle" | "recording" | "paused";

export interface ScreenPageFields {
  title: string;
  state: ViewState;
  /** The source ended, or the recording was finished for saving: it cannot resume. */
  ended: boolean;
  capReached: boolean;
  /** The five-minute warning was given for this recording. */
  warned: boolean;
  elapsed: number;
  preview: MediaStream | null;
  systemLevels: MeterSource | null;
  micLevels: MeterSource | null;
  /** The microphone opened for the meter before recording (the web view's recorder records it). */
  micStream: MediaStream | null;
  systemAudio: boolean;
  micOn: boolean;
  notesShown: boolean;
  settingsOpen: boolean;
  saveOpen: boolean;
  discardOpen: boolean;
  saving: boolean;
  saveFailed: boolean;
  progress: { current: number; total: number };
}

export interface ScreenPageState extends ScreenPageFields {
  set(patch: Partial<ScreenPageFields>): void;
}

export type ScreenPageStore = StoreApi<ScreenPageState>;

export function createScreenPageStore(): ScreenPageStore {
  return createStore<ScreenPageState>()((set) => ({
    title: "",
    state: "idle",
    ended: false,
    capReached: false,
    warned: false,
    elapsed: 0,
    preview: null,
    systemLevels: null,
    micLevels: null,
    micStream: null,
    systemAudio: true,
    micOn: true,
    notesShown: false,
    settingsOpen: false,
    saveOpen: false,
    discardOpen: false,
    saving: false,
    saveFailed: false,
    progress: { current: 0, total: 0 },
    set: (patch) => set(patch),
  }));
}

const StoreContext = createContext<ScreenPageStore | null>(null);

/** Makes the view's store; it lives as long as the view. */
export function ScreenPageStoreProvider({ children }: { children: ReactNode }) {
  const [store] = useState(createScreenPageStore);
  return <StoreContext.Provider value={store}>{children}</StoreContext.Provider>;
}

export function useScreenPageStore(): ScreenPageStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error("The screen recording view's parts stand inside its store provider");
  return store;
}

export function useScreenPage<T>(selector: (s: ScreenPageState) => T): T {
  return useStore(useScreenPageStore(), selector);
}
