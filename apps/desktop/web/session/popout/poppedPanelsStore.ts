// The panels that live in windows of their own, for every session. Memory
// only: it outlives the session page, and only the sign-out wipe empties it.
import { create } from "zustand";
import type { PanelId } from "./protocol";

export interface PoppedPanel {
  sessionId: string;
  panelId: PanelId;
}

interface PoppedPanelsState {
  popped: PoppedPanel[];
  markPoppedOut(sessionId: string, panelId: PanelId): void;
  markRestored(sessionId: string, panelId: PanelId): void;
  isPoppedOut(sessionId: string, panelId: PanelId): boolean;
  poppedForSession(sessionId: string): PanelId[];
  reset(): void;
}

const same = (e: PoppedPanel, sessionId: string, panelId: PanelId) =>
  e.sessionId === sessionId && e.panelId === panelId;

export const usePoppedPanelsStore = create<PoppedPanelsState>()((set, get) => ({
  popped: [],
  markPoppedOut: (sessionId, panelId) =>
    set((s) =>
      s.popped.some((e) => same(e, sessionId, panelId)) ? s : { popped: [...s.popped, { sessionId, panelId }] },
    ),
  markRestored: (sessionId, panelId) =>
    set((s) =>
      s.popped.some((e) => same(e, sessionId, panelId))
        ? { popped: s.popped.filter((e) => !same(e, sessionId, panelId)) }
        : s,
    ),
  isPoppedOut: (sessionId, panelId) => get().popped.some((e) => same(e, sessionId, panelId)),
  poppedForSession: (sessionId) =>
    get()
      .popped.filter((e) => e.sessionId === sessionId)
      .map((e) => e.panelId),
  reset: () => set({ popped: [] }),
}));
