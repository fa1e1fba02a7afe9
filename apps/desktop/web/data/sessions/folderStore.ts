// All folders of the user, own and shared, with their session counts.
import { useEffect, useRef } from "react";
import { create } from "zustand";
import { createLogger } from "@shell/lib/logger";
import { getDataEpoch, isCurrentDataEpoch } from "@shell/data/dataEpoch";
import { createRemoteFolder, listFoldersWithCounts, unarchiveFolder, type LocalFolder } from "../library/folders";
import type { SyncState } from "./types";
import { loadedResets, useFolderPresence } from "./loadedState";

const log = createLogger("FolderStore");

interface FolderStoreData {
  folders: LocalFolder[];
  sessionCounts: Record<string, number>;
  syncState: SyncState;
  error: string | null;
  lastSyncedAt: number | null;
}

export interface FolderStore extends FolderStoreData {
  sync(): Promise<void>;
  refresh(): Promise<void>;
  refreshCounts(): Promise<void>;
  createFolder(title: string, isShared?: boolean): Promise<LocalFolder>;
  restoreFolder(localFolderId: string): Promise<void>;
  reset(): void;
}

const initial: FolderStoreData = { folders: [], sessionCounts: {}, syncState: "idle", error: null, lastSyncedAt: null };

const countsOf = (folders: (LocalFolder & { sessionCount: number })[]) =>
  Object.fromEntries(folders.map((f) => [f.localId, f.sessionCount]));

// Only the latest started sync applies; an older answer arriving last would bring archived folders back.
let syncCounter = 0;

export const useFolderStore = create<FolderStore>()((set, get) => ({
  ...initial,

  async sync() {
    if (get().syncState === "syncing") return;
    const epoch = getDataEpoch();
    const mine = ++syncCounter;
    const current = () => mine === syncCounter && isCurrentDataEpoch(epoch);
    set({ syncState: "syncing", error: null });
    try {
      const folders = await listFoldersWithCounts();
      if (!current()) return;
      set({ folders, sessionCounts: countsOf(folders), syncState: "done", lastSyncedAt: Date.now() });
    } catch (err) {
      if (!current()) return;
      set({ syncState: "error", error: err instanceof Error && err.message ? err.message : "Failed to sync folders" });
    }
  },

  async refresh() {
    set({ syncState: "idle" });
    await get().sync();
  },

  async refreshCounts() {
    const epoch = getDataEpoch();
    try {
      const folders = await listFoldersWithCounts();
      if (!isCurrentDataEpoch(epoch)) return;
      set({ sessionCounts: countsOf(folders) });
    } catch (err) {
      if (!isCurrentDataEpoch(epoch)) return;
      log.warn("Failed to refresh folder session counts", err);
    }
  },

  async createFolder(title, isShared = false) {
    const epoch = getDataEpoch();
    const folder = await createRemoteFolder({ title, localFolderId: crypto.randomUUID(), isShared });
    if (isCurrentDataEpoch(epoch)) {
      set((s) => ({ folders: [folder, ...s.folders], sessionCounts: { ...s.sessionCounts, [folder.localId]: 0 } }));
    }
    return folder;
  },

  async restoreFolder(localFolderId) {
    const epoch = getDataEpoch();
    const folder = get().folders.find((f) => f.localId === localFolderId);
    if (!folder?.remoteId) return;
    await unarchiveFolder(folder.remoteId);
    if (!isCurrentDataEpoch(epoch)) return;
    set((s) => ({
      folders: s.folders.map((f) =>
        f.localId === localFolderId ? { ...f, localArchivedAt: null, remoteArchivedAt: null } : f,
      ),
    }));
  },

  reset() {
    syncCounter += 1;
    set(initial);
  },
}));

loadedResets.folders = () => useFolderStore.getState().reset();
// The tour's conditions, readable without this module.
useFolderStore.subscribe(({ folders }) => {
  const live = folders.filter((f) => !isArchived(f));
  const next = {
    hasFolders: live.some((f) => !f.remoteIsShared),
    hasSharedFolders: live.some((f) => f.remoteIsShared),
  };
  const now = useFolderPresence.getState();
  if (now.hasFolders !== next.hasFolders || now.hasSharedFolders !== next.hasSharedFolders)
    useFolderPresence.setState(next);
});

export function useFoldersSync({ skip = false }: { skip?: boolean } = {}): void {
  const sync = useFolderStore((s) => s.sync);
  useEffect(() => {
    if (!skip) void sync();
  }, [skip, sync]);
}

const isArchived = (f: LocalFolder) => Boolean(f.remoteArchivedAt);

/** Answers the previous list while its elements are the same, in the same order. */
function useStableList(list: LocalFolder[]): LocalFolder[] {
  const ref = useRef<LocalFolder[]>(list);
  const prev = ref.current;
  if (prev.length !== list.length || prev.some((f, i) => f !== list[i])) ref.current = list;
  return ref.current;
}

export function useActiveFolders() {
  const folders = useStableList(useFolderStore((s) => s.folders).filter((f) => !isArchived(f) && !f.remoteIsShared));
  return {
    folders,
    sessionCounts: useFolderStore((s) => s.sessionCounts),
    syncState: useFolderStore((s) => s.syncState),
  };
}

export function useArchivedFolders() {
  const folders = useStableList(useFolderStore((s) => s.folders).filter(isArchived));
  return { folders, syncState: useFolderStore((s) => s.syncState) };
}

export function useSharedFolders() {
  const folders = useStableList(useFolderStore((s) => s.folders).filter((f) => !isArchived(f) && f.remoteIsShared));
  return {
    folders,
    sessionCounts: useFolderStore((s) => s.sessionCounts),
    syncState: useFolderStore((s) => s.syncState),
  };
}

/**
 * How far the folder list got: loading until its first answer, failed when the
 * load failed with nothing known. A failure must never read as "no folders".
 */
export function useFolderLoad() {
  const syncState = useFolderStore((s) => s.syncState);
  const known = useFolderStore((s) => s.lastSyncedAt !== null || s.folders.length > 0);
  return {
    loading: !known && (syncState === "idle" || syncState === "syncing"),
    failed: syncState === "error" && !known,
    retry: () => void useFolderStore.getState().refresh(),
  };
}
