// The guided tour's state; only whether the main tour ended survives a restart.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const ONBOARDING_STORAGE_KEY = "cv-onboarding";
/** "1" once the tour was offered automatically. */
export const ONBOARDING_OFFERED_KEY = "cv-onboarding-offered";

type Cleanup = () => void;
const cleanups = new Set<Cleanup>();

/** Adds a clean-up run when the tour ends; answers its removal. */
export function registerCleanup(fn: Cleanup): () => void {
  // A wrapper per registration, so the same function can be registered twice.
  const entry: Cleanup = () => fn();
  cleanups.add(entry);
  return () => {
    cleanups.delete(entry);
  };
}

/** Runs every clean-up in the order of registration; one that throws does not stop the rest. */
export function runTourCleanups(): void {
  const pending = [...cleanups];
  cleanups.clear();
  for (const fn of pending) {
    try {
      fn();
    } catch {
      // A failed clean-up must not keep the others from running.
    }
  }
}

export interface OnboardingState {
  completed: boolean;
  running: boolean;
  stepIndex: number;
  moduleRoute: string | null;
  lastEventName: string | null;
  lastEventId: number;
  autoStart(): void;
  startModule(key: string): void;
  advance(): void;
  back(): void;
  finish(): void;
  stop(): void;
  reset(): void;
  clear(): void;
  signalEvent(name: string): void;
}

const idle = { stepIndex: 0, moduleRoute: null, lastEventName: null, lastEventId: 0 } as const;

export const useOnboardingStore = create<OnboardingState>()(
  persist(
    (set) => ({
      completed: false,
      running: false,
      ...idle,
      autoStart: () => set({ running: true, ...idle }),
      startModule: (key) => set({ running: true, ...idle, moduleRoute: key }),
      advance: () => set((s) => ({ stepIndex: s.stepIndex + 1 })),
      back: () => set((s) => ({ stepIndex: Math.max(0, s.stepIndex - 1) })),
      finish: () => {
        runTourCleanups();
        set({ running: false, completed: true, ...idle });
      },
      stop: () => {
        runTourCleanups();
        set({ running: false, ...idle });
      },
      reset: () => {
        runTourCleanups();
        set({ running: true, completed: false, ...idle });
      },
      clear: () => {
        runTourCleanups();
        set({ running: false, completed: false, ...idle });
      },
      signalEvent: (name) => set((s) => ({ lastEventName: name, lastEventId: s.lastEventId + 1 })),
    }),
    {
      name: ONBOARDING_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ completed: s.completed }),
    },
  ),
);
