// The user's own sessions outside folders, page by page, and one search.
import { useEffect } from "react";
import { create } from "zustand";
import { createLogger } from "@shell/lib/logger";
import { getDataEpoch, isCurrentDataEpoch } from "@shell/data/dataEpoch";
import { listSessionsPage, moveSessionToFolder } from "./sessionsApi";
import { loadedResets } from "./loadedState";
import type { LocalSession, Pagination, SessionListQuery, SyncState } from "./types";

const log = createLogger("SessionStore");

export interface SearchSort {
  orderBy?: SessionListQuery["orderBy"];
  order?: SessionListQuery["order"];
}

interface SessionStoreData {
  pages: Record<number, LocalSession[]>;
  pagination: Pagination | null;
  /** Pages past the first whose last load failed. */
  pageErrors: Record<number, true>;
  perPage: number;
  syncState: SyncState;
  error: string | null;
  lastSyncedAt: number | null;
  searchQuery: string;
  searchResults: LocalSession[] | null;
  searchPagination: Pagination | null;
  searchState: SyncState;
  searchSort: SearchSort | null;
  searchMatchingFolderIds: string[];
}

export interface SessionStore extends SessionStoreData {
  sync(): Promise<void>;
  refresh(): Promise<void>;
  fetchPage(page: number): Promise<void>;
  searchSessions(query: string, page?: number, sort?: SearchSort | null): Promise<void>;
  clearSearch(): void;
  setPerPage(size: number): void;
  moveToFolder(localIds: string[], folderId: string | null): Promise<void>;
  reset(): void;
}

const initialSearch = {
  searchQuery: "",
  searchResults: null,
  searchPagination: null,
  searchState: "idle" as SyncState,
  searchSort: null,
  searchMatchingFolderIds: [] as string[],
};

const initial: SessionStoreData = {
  pages: {},
  pagination: null,
  pageErrors: {},
  perPage: 5,
  syncState: "idle",
  error: null,
  lastSyncedAt: null,
  ...initialSearch,
};

// Own sessions that are neither archived, deleted nor in a folder.
const OWN_LOOSE = {
  includeArchived: "exclude",
  includeDeleted: "exclude",
  includeSessionsInFolders: "exclude",
} as const;

let searchCounter = 0;
// Refreshes may overlap (one per archived item); only the latest started sync applies.
let syncCounter = 0;
const fetching = new Map<string, Promise<void>>();

const messageOf = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export const useSessionStore = create<SessionStore>()((set, get) => {
  // One request per page at a time: the page hook and the reload of a dropped page may both ask.
  async function loadPage(page: number): Promise<void> {
    const epoch = getDataEpoch();
    const { pagination: notedPagination, perPage } = get();
    try {
      const answer = await listSessionsPage({
        perPage,
        currentPage: page,
        orderBy: "createdAt",
        order: "desc",
        ...OWN_LOOSE,
      });
      // A page of another size would not line up with the others.
      if (!isCurrentDataEpoch(epoch) || get().perPage !== perPage) return;
      set((s) => ({
        pages: { ...s.pages, [page]: answer.sessions },
        pagination: answer.pagination ?? notedPagination,
      }));
    } catch (err) {
      if (!isCurrentDataEpoch(epoch) || get().perPage !== perPage) return;
      log.warn("Failed to fetch sessions page", err);
      set((s) => ({ pageErrors: { ...s.pageErrors, [page]: true } }));
    }
  }

  return {
    ...initial,

    async sync() {
      if (get().syncState === "syncing") return;
      const epoch = getDataEpoch();
      const mine = ++syncCounter;
      const current = () => mine === syncCounter && isCurrentDataEpoch(epoch);
      set({ syncState: "syncing", error: null });
      try {
        const answer = await listSessionsPage({
          perPage: get().perPage,
          currentPage: 1,
          orderBy: "createdAt",
          order: "desc",
          ...OWN_LOOSE,
        });
        if (!current()) return;
        set({
          pages: { 1: answer.sessions },
          pageErrors: {},
          pagination: answer.pagination,
          syncState: "done",
          lastSyncedAt: Date.now(),
        });
      } catch (err) {
        if (!current()) return;
        set({ syncState: "error", error: messageOf(err, "Failed to sync sessions") });
      }
    },

    async refresh() {
      set({ syncState: "idle" });
      await get().sync();
    },

    fetchPage(page) {
      if (get().pages[page]) return Promise.resolve();
      const key = `${get().perPage}:${page}`;
      const running = fetching.get(key);
      if (running) return running;
      if (get().pageErrors[page]) {
        const { [page]: _dropped, ...rest } = get().pageErrors;
        set({ pageErrors: rest });
      }
      const done = loadPage(page).finally(() => fetching.delete(key));
      fetching.set(key, done);
      return done;
    },
    async searchSessions(query, page = 1, sort = get().searchSort) {
      const trimmed = query.trim();
      if (!trimmed) {
        get().clearSearch();
        return;
      }
      const mine = ++searchCounter;
      const epoch = getDataEpoch();
      set({ searchQuery: trimmed, searchState: "syncing", searchSort: sort });
      const current = () => mine === searchCounter && isCurrentDataEpoch(epoch);
      try {
        const answer = await listSessionsPage({
          perPage: get().perPage,
          currentPage: page,
          search: trimmed,
          orderBy: sort?.orderBy ?? "createdAt",
          order: sort?.order ?? "desc",
          ...OWN_LOOSE,
        });
        if (!current()) return;
        set({
          searchResults: answer.sessions,
          searchPagination: answer.pagination,
          searchMatchingFolderIds: answer.matchingFolderIds,
          searchState: "done",
        });
      } catch (err) {
        if (!current()) return;
        log.warn("Session search failed", err);
        set({ searchState: "error" });
      }
    },

    clearSearch() {
      searchCounter += 1;
      set(initialSearch);
    },

    setPerPage(size) {
      set({ perPage: size, pages: {}, pageErrors: {}, pagination: null, syncState: "idle" });
      void get().sync();
      const { searchQuery, searchSort } = get();
      if (searchQuery) void get().searchSessions(searchQuery, 1, searchSort);
    },

    async moveToFolder(localIds, folderId) {
      const epoch = getDataEpoch();
      const { pages, searchResults } = get();
      const wanted = new Set(localIds);
      const moving = new Map<string, string>();
      for (const s of [...Object.values(pages).flat(), ...(searchResults ?? [])]) {
        if (wanted.has(s.localId) && s.remoteId && !moving.has(s.localId)) moving.set(s.localId, s.remoteId);
      }
      // Every request settles first, so sessions already filed leave the lists even when another failed.
      const outcomes = await Promise.allSettled(
        [...moving].map(([localId, remoteId]) => moveSessionToFolder(remoteId, folderId).then(() => localId)),
      );
      const moved = new Set(outcomes.flatMap((o) => (o.status === "fulfilled" ? [o.value] : [])));
      if (isCurrentDataEpoch(epoch) && moved.size > 0) {
        set((s) => {
          const next: Record<number, LocalSession[]> = {};
          for (const [n, list] of Object.entries(s.pages)) next[Number(n)] = list.filter((x) => !moved.has(x.localId));
          return {
            pages: next,
            searchResults: s.searchResults ? s.searchResults.filter((x) => !moved.has(x.localId)) : s.searchResults,
          };
        });
      }
      const failed = outcomes.find((o): o is PromiseRejectedResult => o.status === "rejected");
      if (failed) throw failed.reason;
    },

    reset() {
      searchCounter += 1;
      syncCounter += 1;
      fetching.clear();
      set(initial);
    },
  };
});

loadedResets.sessions = () => useSessionStore.getState().reset();

export function useSessionsSync({ skip = false }: { skip?: boolean } = {}): void {
  const sync = useSessionStore((s) => s.sync);
  useEffect(() => {
    if (!skip) void sync();
  }, [skip, sync]);
}

const EMPTY: LocalSession[] = [];

export function useSessionsPage(page: number) {
  const sessions = useSessionStore((s) => s.pages[page] ?? EMPTY);
  const pagination = useSessionStore((s) => s.pagination);
  const syncState = useSessionStore((s) => s.syncState);
  const fetchPage = useSessionStore((s) => s.fetchPage);
  useEffect(() => {
    if (page > 1) void fetchPage(page);
  }, [page, fetchPage]);
  return { sessions, pagination, syncState };
}

/**
 * The shown page's load: loading until it is there, failed when its load failed
 * with nothing to show. A failure must never read as "no sessions".
 */
export function useSessionsLoad(page: number) {
  const syncState = useSessionStore((s) => s.syncState);
  const known = useSessionStore((s) => s.pages[page] !== undefined);
  const pageFailed = useSessionStore((s) => page > 1 && s.pageErrors[page] === true);
  const firstFailed = syncState === "error" && !known;
  return {
    loading: !known && !pageFailed && !firstFailed && (page > 1 || syncState === "idle" || syncState === "syncing"),
    failed: !known && (pageFailed || firstFailed),
    retry: () => {
      const store = useSessionStore.getState();
      void (page > 1 && syncState !== "error" ? store.fetchPage(page) : store.refresh());
    },
  };
}
