import { create } from "zustand";

export interface UploadProgress {
  currentPart: number;
  totalParts: number;
}

export const useUploadProgressStore = create<{
  progressByRecoveryId: Record<string, UploadProgress>;
  setProgress(recoveryId: string, progress: UploadProgress): void;
  reset(): void;
}>()((set) => ({
  progressByRecoveryId: {},
  setProgress: (id, progress) => set((s) => ({ progressByRecoveryId: { ...s.progressByRecoveryId, [id]: progress } })),
  reset: () => set({ progressByRecoveryId: {} }),
}));
