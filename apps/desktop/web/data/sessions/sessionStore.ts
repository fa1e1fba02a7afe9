// The user's own sessions outside folders, page by page, and one search. The
// answers live in the page's query cache (`sessionListKeys`); this store keeps
// only what the user chose: the page size and the search.
import { useEffect } from "react";
import { isCancelledError, keepPreviousData, useQuery, type Query } from "@tanstack/react-query";
import { create } from "zustand";
import { queryClient } from "@shell/routes/queryClient";
import { createLogger } from "@shell/lib/logger";
import { listSessionsPage, moveSessionToFolder, type SessionsPage } from "./sessionsApi";
import { loadedResets } from "./loadedState";
import { dropQueries, folderKeys, sessionListKeys, type OwnPageKey, type SearchKey } from "./listKeys";
import type { LocalSession, Pagination, SessionListQuery, SyncState } from "./types";

const log = createLogger("SessionStore");

export interface SearchSort {
  orderBy?: SessionListQuery["orderBy"];
  order?: SessionListQuery["order"];
}

interface SessionChoices {
  perPage: number;
  searchQuery: string;
  searchPage: number;
  searchSort: SearchSort | null;
}

export interface SessionStore extends SessionChoices {
  sync(): Promise<void>;
  refresh(): Promise<void>;
  fetchPage(page: number): Promise<void>;
  searchSessions(query: string, page?: number, sort?: SearchSort | null): Promise<void>;
  clearSearch(): void;
  setPerPage(size: number): void;
  moveToFolder(localIds: string[], folderId: string | null): Promise<void>;
  reset(): void;
}

const initialSearch = { searchQuery: "", searchPage: 1, searchSort: null };
const initial: SessionChoices = { perPage: 5, ...initialSearch };

// Own sessions that are neither archived, deleted nor in a folder.
const OWN_LOOSE = {
  includeArchived: "exclude",
  includeDeleted: "exclude",
  includeSessionsInFolders: "exclude",
} as const;

export const ownPageQuery = (key: OwnPageKey) => ({
  queryKey: sessionListKeys.ownPage(key),
  queryFn: () =>
    listSessionsPage({
      perPage: key.perPage,
      currentPage: key.page,
      orderBy: "createdAt",
      order: "desc",
      ...OWN_LOOSE,
    }),
});

export const searchQuery = (key: SearchKey) => ({
  queryKey: sessionListKeys.search(key),
  queryFn: () =>
    listSessionsPage({
      perPage: key.perPage,
      currentPage: key.page,
      search: key.query,
      orderBy: key.orderBy,
      order: key.order,
      ...OWN_LOOSE,
    }),
});

function searchKeyOf(s: SessionChoices): SearchKey | null {
  if (!s.searchQuery) return null;
  return {
    query: s.searchQuery,
    page: s.searchPage,
    perPage: s.perPage,
    orderBy: s.searchSort?.orderBy ?? "createdAt",
    order: s.searchSort?.order ?? "desc",
  };
}

const messageOf = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);
// The query cache holds the failure; a load dropped by a wipe or a newer load is no failure.
const quietly = (what: string) => (err: unknown) => {
  if (!isCancelledError(err)) log.warn(what, err);
};

function syncStateOf(query: Query<SessionsPage> | undefined): SyncState {
  if (!query) return "idle";
  if (query.state.fetchStatus === "fetching") return "syncing";
  if (query.state.status === "error") return "error";
  if (query.state.status === "success") return "done";
  return "idle";
}

const findQuery = (key: readonly unknown[]) =>
  queryClient.getQueryCache().find<SessionsPage>({ queryKey: key, exact: true });

export const useSessionStore = create<SessionStore>()((set, get) => ({
  ...initial,

  // One load of page one at a time; a second call joins the running one.
  async sync() {
    await queryClient
      .fetchQuery({ ...ownPageQuery({ perPage: get().perPage, page: 1 }), staleTime: 0 })
      .catch(quietly("Failed to sync sessions"));
  },

  // Starts page one again (a running load of it is dropped); the later pages on show follow.
  async refresh() {
    const first = sessionListKeys.ownPage({ perPage: get().perPage, page: 1 });
    await queryClient.cancelQueries({ queryKey: first, exact: true });
    void queryClient.invalidateQueries({ queryKey: sessionListKeys.ownPages(), predicate: isLaterPage });
    await queryClient
      .fetchQuery({ ...ownPageQuery({ perPage: get().perPage, page: 1 }), staleTime: 0 })
      .catch(quietly("Failed to sync sessions"));
  },

  async fetchPage(page) {
    await queryClient
      .ensureQueryData(ownPageQuery({ perPage: get().perPage, page }))
      .catch(quietly("Failed to fetch sessions page"));
  },

  async searchSessions(query, page = 1, sort = get().searchSort) {
    const trimmed = query.trim();
    if (!trimmed) {
      get().clearSearch();
      return;
    }
    set({ searchQuery: trimmed, searchPage: page, searchSort: sort });
    const key = searchKeyOf(get())!;
    await queryClient.fetchQuery({ ...searchQuery(key), staleTime: 0 }).catch(quietly("Session search failed"));
  },

  clearSearch() {
    set(initialSearch);
    dropQueries(sessionListKeys.searches());
  },

  setPerPage(size) {
    set({ perPage: size });
    void get().sync();
    const { searchQuery: text, searchSort } = get();
    if (text) void get().searchSessions(text, 1, searchSort);
  },

  async moveToFolder(localIds, folderId) {
    const lists = readSessionLists();
    const wanted = new Set(localIds);
    const moving = new Map<string, string>();
    for (const s of [...Object.values(lists.pages).flat(), ...(lists.searchResults ?? [])]) {
      if (wanted.has(s.localId) && s.remoteId && !moving.has(s.localId)) moving.set(s.localId, s.remoteId);
    }
    // Every request settles first, so sessions already filed leave the lists even when another failed.
    const outcomes = await Promise.allSettled(
      [...moving].map(([localId, remoteId]) => moveSessionToFolder(remoteId, folderId).then(() => localId)),
    );
    const moved = new Set(outcomes.flatMap((o) => (o.status === "fulfilled" ? [o.value] : [])));
    if (moved.size > 0) {
      queryClient.setQueriesData<SessionsPage>({ queryKey: sessionListKeys.all }, (answer) =>
        answer ? { ...answer, sessions: answer.sessions.filter((x) => !moved.has(x.localId)) } : answer,
      );
      void queryClient.invalidateQueries({ queryKey: sessionListKeys.all });
      void queryClient.invalidateQueries({ queryKey: folderKeys.all });
    }
    const failed = outcomes.find((o): o is PromiseRejectedResult => o.status === "rejected");
    if (failed) throw failed.reason;
  },

  // The lists start over at the first page of the default size.
  reset() {
    set(initial);
    dropQueries(sessionListKeys.ownPages());
    dropQueries(sessionListKeys.searches());
  },
}));

loadedResets.sessions = () => {
  useSessionStore.getState().reset();
  dropQueries(sessionListKeys.all);
};

export interface SessionLists extends SessionChoices {
  pages: Record<number, LocalSession[]>;
  /** Pages past the first whose last load failed. */
  pageErrors: Record<number, true>;
  pagination: Pagination | null;
  syncState: SyncState;
  error: string | null;
  searchResults: LocalSession[] | null;
  searchPagination: Pagination | null;
  searchState: SyncState;
  searchMatchingFolderIds: string[];
}

/** What the cache holds of the lists at the current choices, read once. */
export function readSessionLists(): SessionLists {
  const choices = useSessionStore.getState();
  const { perPage } = choices;
  const pages: Record<number, LocalSession[]> = {};
  const pageErrors: Record<number, true> = {};
  for (const q of queryClient.getQueryCache().findAll({ queryKey: sessionListKeys.ownPages() })) {
    const key = q.queryKey[3] as OwnPageKey;
    if (key.perPage !== perPage) continue;
    const data = q.state.data as SessionsPage | undefined;
    if (data) pages[key.page] = data.sessions;
    else if (key.page > 1 && q.state.status === "error") pageErrors[key.page] = true;
  }
  const first = findQuery(sessionListKeys.ownPage({ perPage, page: 1 }));
  const searchKey = searchKeyOf(choices);
  const search = searchKey ? findQuery(sessionListKeys.search(searchKey)) : undefined;
  const found = search?.state.data;
  const firstError = first?.state.status === "error" ? first.state.error : null;
  return {
    perPage,
    searchQuery: choices.searchQuery,
    searchPage: choices.searchPage,
    searchSort: choices.searchSort,
    pages,
    pageErrors,
    pagination: first?.state.data?.pagination ?? null,
    syncState: syncStateOf(first),
    error: firstError ? messageOf(firstError, "Failed to sync sessions") : null,
    searchResults: found?.sessions ?? null,
    searchPagination: found?.pagination ?? null,
    searchState: searchKey ? (syncStateOf(search) === "idle" ? "syncing" : syncStateOf(search)) : "idle",
    searchMatchingFolderIds: found?.matchingFolderIds ?? [],
  };
}

/** Loads page one while mounted, unless skipped. */
export function useSessionsSync({ skip = false }: { skip?: boolean } = {}): void {
  const perPage = useSessionStore((s) => s.perPage);
  useQuery({ ...ownPageQuery({ perPage, page: 1 }), enabled: !skip }, queryClient);
  // A visit reads page one again, and a later page when it is shown.
  useEffect(() => {
    if (!skip)
      void queryClient.invalidateQueries({
        queryKey: sessionListKeys.ownPages(),
        predicate: isLaterPage,
        refetchType: "none",
      });
  }, [skip]);
}

const isLaterPage = (q: Query) => ((q.queryKey[3] as OwnPageKey | undefined)?.page ?? 1) > 1;

const EMPTY: LocalSession[] = [];

function useOwnPage(page: number) {
  const perPage = useSessionStore((s) => s.perPage);
  // Page one is loaded by `useSessionsSync`; a later page loads once shown, and
  // again only after a visit or a change made it stale.
  return useQuery({ ...ownPageQuery({ perPage, page }), enabled: page > 1, staleTime: Infinity }, queryClient);
}

function useFirstPage() {
  const perPage = useSessionStore((s) => s.perPage);
  return useQuery({ ...ownPageQuery({ perPage, page: 1 }), enabled: false }, queryClient);
}

export function useSessionsPage(page: number) {
  const shown = useOwnPage(page);
  const first = useFirstPage();
  const pagination = first.data?.pagination ?? shown.data?.pagination ?? null;
  const syncState: SyncState = first.isFetching
    ? "syncing"
    : first.isError
      ? "error"
      : first.isSuccess
        ? "done"
        : "idle";
  return { sessions: shown.data?.sessions ?? EMPTY, pagination, syncState, loaded: shown.data !== undefined };
}

/**
 * The shown page's load: loading until it is there, failed when its load failed
 * with nothing to show. A failure must never read as "no sessions".
 */
export function useSessionsLoad(page: number) {
  const shown = useOwnPage(page);
  const first = useFirstPage();
  const known = shown.data !== undefined;
  const failed = !known && (shown.isError || (page === 1 && first.isError));
  return {
    loading: !known && !failed,
    failed,
    retry: () => {
      if (page > 1) void shown.refetch();
      else void useSessionStore.getState().refresh();
    },
  };
}

/** The search at the current choices; earlier results stay up while the next page or text loads. */
export function useSessionSearch() {
  const choices = useSessionStore();
  const key = searchKeyOf(choices);
  const query = useQuery(
    {
      ...searchQuery(key ?? { query: "", page: 1, perPage: choices.perPage, orderBy: "createdAt", order: "desc" }),
      enabled: false,
      placeholderData: keepPreviousData,
    },
    queryClient,
  );
  const answer = key ? query.data : undefined;
  return {
    searchResults: answer?.sessions ?? null,
    searchPagination: answer?.pagination ?? null,
    searchMatchingFolderIds: answer?.matchingFolderIds ?? EMPTY_IDS,
    searchFailed: key !== null && query.isError && !query.isPlaceholderData,
    searching: key !== null && query.isFetching,
  };
}
const EMPTY_IDS: string[] = [];

export const ARCHIVE_SESSION_LIMIT = 100;

export const archivedSessionsQuery = () => ({
  queryKey: sessionListKeys.archived(),
  queryFn: async () =>
    (
      await listSessionsPage({
        perPage: ARCHIVE_SESSION_LIMIT,
        currentPage: 1,
        includeArchived: "only",
        includeSessionsInFolders: "include",
      })
    ).sessions,
});

/** The archived sessions, in folders or not, read on each visit. */
export function useArchivedSessions() {
  const query = useQuery(archivedSessionsQuery(), queryClient);
  return {
    sessions: query.data ?? EMPTY,
    loading: query.isPending && !query.isError,
    failed: query.isError && query.data === undefined,
    retry: () => void query.refetch(),
  };
}
