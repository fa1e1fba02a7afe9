import { create } from "zustand";

interface KestrumState {
  phase: string;
  selectedKestrumId: string | null;
  hardwareId: string | null;
  previewCredentials: unknown | null;
  recordingId: string | null;
  streamName: string;
  isRecording: boolean;
  isMuted: boolean;
  error: string | null;
  reset(): void;
}

const initial = {
  phase: "STANDBY",
  selectedKestrumId: null,
  hardwareId: null,
  previewCredentials: null,
  recordingId: null,
  streamName: "",
  isRecording: false,
  isMuted: false,
  error: null,
};

export const useKestrumStore = create<KestrumState>()((set) => ({ ...initial, reset: () => set(initial) }));
