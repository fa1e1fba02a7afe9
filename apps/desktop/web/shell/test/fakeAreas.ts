// A stand-in recording area for shell tests: the activity the shell reads, nothing else.
import { create } from "zustand";
import { registerAreas } from "@shell/areas/registry";
import type { RecordingActivitySignal } from "@shell/areas/contract";

interface FakeActivity extends RecordingActivitySignal {
  activate(localSessionId: string, state?: "recording" | "paused"): void;
  updateState(state: string): void;
  deactivate(): void;
}

export function registerFakeRecording() {
  const activity = create<FakeActivity>()((set) => ({
    isActive: false,
    state: "idle",
    localSessionId: "",
    activate: (localSessionId, state = "recording") => set({ isActive: true, localSessionId, state }),
    updateState: (state) => set({ state }),
    deactivate: () => set({ isActive: false, state: "idle", localSessionId: "" }),
  }));
  registerAreas([{ name: "recording", recordingActivity: activity }]);
  return activity;
}
