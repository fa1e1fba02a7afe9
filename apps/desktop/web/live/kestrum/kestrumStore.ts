// What the instructor Kestrum page and its recording lifecycle share; in memory only.
import { useCallback } from "react";
import { create } from "zustand";
import type { KestrumPhase, KestrumPreview } from "./kestrumsApi";

interface KestrumFields {
  phase: KestrumPhase;
  selectedKestrumId: string | null;
  selectedKestrumHardwareId: string | null;
  previewCredentials: KestrumPreview | null;
  recordingId: string | null;
  streamName: string;
  isRecording: boolean;
  muted: boolean;
  error: string | null;
}

export interface KestrumState extends KestrumFields {
  setPhase(phase: KestrumPhase): void;
  selectKestrum(id: string | null, hardwareId: string | null): void;
  setPreviewCredentials(preview: KestrumPreview | null): void;
  setRecordingId(id: string | null): void;
  setIsRecording(value: boolean): void;
  setStreamName(name: string): void;
  setMuted(value: boolean): void;
  toggleMuted(): void;
  setError(error: string | null): void;
  reset(): void;
}

const initial: KestrumFields = {
  phase: "STANDBY",
  selectedKestrumId: null,
  selectedKestrumHardwareId: null,
  previewCredentials: null,
  recordingId: null,
  streamName: "",
  isRecording: false,
  muted: false,
  error: null,
};

export const useKestrumStore = create<KestrumState>()((set) => ({
  ...initial,
  setPhase: (phase) => set({ phase }),
  selectKestrum: (selectedKestrumId, selectedKestrumHardwareId) =>
    set({ selectedKestrumId, selectedKestrumHardwareId }),
  setPreviewCredentials: (previewCredentials) => set({ previewCredentials }),
  setRecordingId: (recordingId) => set({ recordingId }),
  setIsRecording: (isRecording) => set({ isRecording }),
  setStreamName: (streamName) => set({ streamName }),
  setMuted: (muted) => set({ muted }),
  toggleMuted: () => set((s) => ({ muted: !s.muted })),
  setError: (error) => set({ error }),
  reset: () => set(initial),
}));

/** The page's phase and the three moves between phases, stable across renders. */
export function useKestrumPhase() {
  const phase = useKestrumStore((s) => s.phase);
  const beginPreparePreview = useCallback(() => useKestrumStore.getState().setPhase("PREPARE_PREVIEW"), []);
  const enterPreviewing = useCallback(() => useKestrumStore.getState().setPhase("PREVIEWING"), []);
  const resetToStandby = useCallback(() => useKestrumStore.getState().setPhase("STANDBY"), []);
  return { phase, beginPreparePreview, enterPreviewing, resetToStandby };
}
