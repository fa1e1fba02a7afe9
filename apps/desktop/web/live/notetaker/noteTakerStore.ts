import { create } from "zustand";
import { createLogger } from "@shell/lib/logger";
import { getDataEpoch, isCurrentDataEpoch } from "@shell/data/dataEpoch";

const log = createLogger("NoteTakerStore");

interface NoteTakerState {
  hasAssignedSessions: boolean | null;
  loading: boolean;
  refresh(): Promise<void>;
  reset(): void;
}

export const useNoteTakerStore = create<NoteTakerState>()((set, get) => ({
  hasAssignedSessions: null,
  loading: false,
  async refresh() {
    const epoch = getDataEpoch();
    set({ loading: true });
    try {
      // The library loads here, not with the first page; the note-taker's page reads the same entry.
      const { fetchAssignedSessions } = await import("../../data/sessions/noteTakerQueries");
      const list = await fetchAssignedSessions();
      if (!isCurrentDataEpoch(epoch)) return;
      set({ hasAssignedSessions: get().hasAssignedSessions === true || list.length > 0, loading: false });
    } catch (err) {
      if (!isCurrentDataEpoch(epoch)) return;
      log.warn("Failed to determine assigned note-taking work", err);
      set({ loading: false });
    }
  },
  reset: () => set({ hasAssignedSessions: null, loading: false }),
}));
