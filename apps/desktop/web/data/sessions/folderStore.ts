// All folders of the user, own and shared, with their session counts. The list
// lives in the page's query cache (`folderKeys.list()`); the store holds only
// the calls the pages and dialogs make on it.
import { useRef } from "react";
import { hashKey, isCancelledError, useQuery } from "@tanstack/react-query";
import { create } from "zustand";
import { queryClient } from "@shell/routes/queryClient";
import { createLogger } from "@shell/lib/logger";
import {
  createRemoteFolder,
  listFoldersWithCounts,
  unarchiveFolder,
  type CountedFolder,
  type LocalFolder,
} from "../library/folders";
import type { SyncState } from "./types";
import { loadedResets, useFolderPresence } from "./loadedState";
import { dropQueries, folderKeys, invalidateFolders } from "./listKeys";

const log = createLogger("FolderStore");

/** The list as cached: a folder made here has no count until the next read, and counts 0. */
type CachedFolder = LocalFolder | CountedFolder;

export interface FolderStore {
  sync(): Promise<void>;
  refresh(): Promise<void>;
  refreshCounts(): Promise<void>;
  createFolder(title: string, isShared?: boolean): Promise<LocalFolder>;
  restoreFolder(localFolderId: string): Promise<void>;
  reset(): void;
}

export const folderListQuery = () => ({
  queryKey: folderKeys.list(),
  queryFn: (): Promise<CachedFolder[]> => listFoldersWithCounts(),
});

const quietly = (what: string) => (err: unknown) => {
  if (!isCancelledError(err)) log.warn(what, err);
};

const cachedList = () => queryClient.getQueryData<CachedFolder[]>(folderKeys.list());

export const useFolderStore = create<FolderStore>()(() => ({
  // One read at a time; a second call joins the running one.
  async sync() {
    await queryClient.fetchQuery({ ...folderListQuery(), staleTime: 0 }).catch(quietly("Failed to sync folders"));
  },

  // Starts the read again; an older answer arriving last would bring archived folders back.
  async refresh() {
    await queryClient.cancelQueries({ queryKey: folderKeys.list(), exact: true });
    await useFolderStore.getState().sync();
  },

  async refreshCounts() {
    await invalidateFolders();
  },

  async createFolder(title, isShared = false) {
    const folder = await createRemoteFolder({ title, localFolderId: crypto.randomUUID(), isShared });
    queryClient.setQueryData<CachedFolder[]>(folderKeys.list(), (list) => (list ? [folder, ...list] : list));
    // The cache's own copy, so what the caller holds is what the lists show.
    return cachedList()?.find((f) => f.localId === folder.localId) ?? folder;
  },

  async restoreFolder(localFolderId) {
    const folder = cachedList()?.find((f) => f.localId === localFolderId);
    if (!folder?.remoteId) return;
    await unarchiveFolder(folder.remoteId);
    queryClient.setQueryData<CachedFolder[]>(folderKeys.list(), (list) =>
      list?.map((f) => (f.localId === localFolderId ? { ...f, localArchivedAt: null, remoteArchivedAt: null } : f)),
    );
    void invalidateFolders();
  },

  reset() {
    dropQueries(folderKeys.all);
  },
}));

loadedResets.folders = () => useFolderStore.getState().reset();

const isArchived = (f: LocalFolder) => Boolean(f.remoteArchivedAt);
const countsOf = (folders: readonly CachedFolder[]) =>
  Object.fromEntries(folders.map((f) => [f.localId, f.sessionCount ?? 0]));

// The tour's conditions, readable without this module.
const LIST_HASH = hashKey(folderKeys.list());
queryClient.getQueryCache().subscribe((event) => {
  if (event.query.queryHash !== LIST_HASH) return;
  const live = ((event.type === "removed" ? undefined : event.query.state.data) as CachedFolder[] | undefined) ?? [];
  const shown = live.filter((f) => !isArchived(f));
  const next = {
    hasFolders: shown.some((f) => !f.remoteIsShared),
    hasSharedFolders: shown.some((f) => f.remoteIsShared),
  };
  const now = useFolderPresence.getState();
  if (now.hasFolders !== next.hasFolders || now.hasSharedFolders !== next.hasSharedFolders)
    useFolderPresence.setState(next);
});

export interface FolderLists {
  folders: CachedFolder[];
  sessionCounts: Record<string, number>;
  syncState: SyncState;
  error: string | null;
  lastSyncedAt: number | null;
}

/** What the cache holds of the folder list, read once. */
export function readFolders(): FolderLists {
  const query = queryClient.getQueryCache().find<CachedFolder[]>({ queryKey: folderKeys.list(), exact: true });
  const folders = query?.state.data ?? [];
  const error = query?.state.status === "error" ? query.state.error : null;
  return {
    folders,
    sessionCounts: countsOf(folders),
    syncState: !query
      ? "idle"
      : query.state.fetchStatus === "fetching"
        ? "syncing"
        : query.state.status === "error"
          ? "error"
          : query.state.status === "success"
            ? "done"
            : "idle",
    error: error ? (error instanceof Error && error.message ? error.message : "Failed to sync folders") : null,
    lastSyncedAt: query?.state.dataUpdatedAt || null,
  };
}

/** Reads the list while mounted, unless skipped. */
export function useFoldersSync({ skip = false }: { skip?: boolean } = {}): void {
  useQuery({ ...folderListQuery(), enabled: !skip }, queryClient);
}

// A reader that starts no load of its own.
function useFolderList() {
  return useQuery({ ...folderListQuery(), enabled: false }, queryClient);
}

const NO_FOLDERS: CachedFolder[] = [];

/** Answers the previous value while it is equal (lists by element, maps by entry). */
function useStable<T extends readonly unknown[] | Record<string, number>>(value: T): T {
  const ref = useRef<T>(value);
  const prev = ref.current;
  const same = Array.isArray(value)
    ? (prev as readonly unknown[]).length === value.length && value.every((f, i) => f === (prev as unknown[])[i])
    : Object.keys(prev).length === Object.keys(value).length &&
      Object.entries(value).every(([k, v]) => (prev as Record<string, number>)[k] === v);
  if (!same) ref.current = value;
  return ref.current;
}

function useFolderView(pick: (f: CachedFolder) => boolean) {
  const query = useFolderList();
  const all = query.data ?? NO_FOLDERS;
  const folders = useStable(all.filter(pick));
  const sessionCounts = useStable(countsOf(all));
  const syncState: SyncState = query.isFetching
    ? "syncing"
    : query.isError
      ? "error"
      : query.isSuccess
        ? "done"
        : "idle";
  return { folders, sessionCounts, syncState };
}

export function useActiveFolders() {
  return useFolderView((f) => !isArchived(f) && !f.remoteIsShared);
}

export function useArchivedFolders() {
  const { folders, syncState, sessionCounts } = useFolderView(isArchived);
  return { folders, syncState, sessionCounts };
}

export function useSharedFolders() {
  return useFolderView((f) => !isArchived(f) && f.remoteIsShared);
}

/** Every folder as listed, archived ones included. */
export function useAllFolders(): CachedFolder[] {
  return useFolderList().data ?? NO_FOLDERS;
}

/**
 * How far the folder list got: loading until its first answer, failed when the
 * load failed with nothing known. A failure must never read as "no folders".
 */
export function useFolderLoad() {
  const query = useFolderList();
  const known = query.data !== undefined;
  return {
    loading: !known && !query.isError,
    failed: query.isError && !known,
    retry: () => void useFolderStore.getState().refresh(),
  };
}
