// The recording that is running, for the shell around the recording views.
import { create } from "zustand";

export type RecordingActivityState = "idle" | "recording" | "paused";

export interface RecordingActivity {
  isActive: boolean;
  state: RecordingActivityState;
  elapsedSeconds: number;
  title: string;
  localSessionId: string;
  activate(
    localSessionId: string,
    title: string,
    state: Exclude<RecordingActivityState, "idle">,
    elapsedSeconds: number,
  ): void;
  updateState(state: RecordingActivityState): void;
  updateTitle(title: string): void;
  setElapsedSeconds(seconds: number): void;
  deactivate(): void;
}

const initial = {
  isActive: false,
  state: "idle" as RecordingActivityState,
  elapsedSeconds: 0,
  title: "",
  localSessionId: "",
};

export const useRecordingActivityStore = create<RecordingActivity>()((set) => ({
  ...initial,
  activate: (localSessionId, title, state, elapsedSeconds) =>
    set({ isActive: true, localSessionId, title, state, elapsedSeconds }),
  updateState: (state) => set({ state }),
  updateTitle: (title) => set({ title }),
  setElapsedSeconds: (elapsedSeconds) => set({ elapsedSeconds }),
  deactivate: () => set(initial),
}));
