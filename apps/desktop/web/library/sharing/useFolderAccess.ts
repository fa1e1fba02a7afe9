// Loads a folder's access list page by page for the sharing dialogs. What was
// loaded is kept in the query cache per folder and role, so a dialog opened again
// shows it at once while its first page is read again. Late answers are dropped by
// two generations: one per first-page load, one per paging run.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "@shell/routes/queryClient";
import type { AccessRole, FolderAccessGrant, FolderAccessPage } from "../../data/library/people";
import { folderKeys } from "../../data/sessions/listKeys";

export const AUTO_LOAD_PAGE_LIMIT = 50;

export type AccessPageLoader = (folderId: string, cursor?: string) => Promise<FolderAccessPage>;
/** "refreshed": the first page read again over a cached list, which `replaced` holds. */
export type AccessPageKind = "initial" | "refreshed" | "more";

/** The grants loaded so far, in the service's order, and where the next page starts. */
export interface AccessList {
  grants: FolderAccessGrant[];
  nextCursor: string | null;
  totalCount: number;
}

export interface UseFolderAccessOptions {
  open: boolean;
  folderId: string;
  role: AccessRole;
  onLoadAccess: AccessPageLoader;
  onPageLoaded(grants: FolderAccessGrant[], kind: AccessPageKind, replaced?: readonly FolderAccessGrant[]): void;
  onError(error: unknown, kind: AccessPageKind): void;
}

const EMPTY: FolderAccessGrant[] = [];
const listOf = (page: FolderAccessPage): AccessList => ({
  grants: page.grants,
  nextCursor: page.nextCursor,
  totalCount: page.totalCount,
});

export function useFolderAccess({ open, folderId, role, onLoadAccess, onPageLoaded, onError }: UseFolderAccessOptions) {
  const key = folderKeys.accessList(folderId, role);
  // Only a subscription: every load is started by the dialog's runs below.
  const { data } = useQuery<AccessList>(
    { queryKey: key, queryFn: async () => listOf(await onLoadAccess(folderId)), enabled: false },
    queryClient,
  );
  // The folder whose list this run shows; another folder's entry is never drawn.
  const [shown, setShown] = useState<string | null>(null);
  const [isLoadingAccess, setLoadingAccess] = useState(false);
  const [isLoadingMoreAccess, setLoadingMoreAccess] = useState(false);
  const [loadMoreFailed, setLoadMoreFailed] = useState(false);
  const [morePages, setMorePages] = useState(0);

  const loadGeneration = useRef(0);
  const pagingGeneration = useRef(0);
  const moreInFlight = useRef(false);
  const externalRefresh = useRef(false);
  const latestMore = useRef(0);
  const loadedFolder = useRef<string | null>(null);
  const callbacks = useRef({ onPageLoaded, onError });
  callbacks.current = { onPageLoaded, onError };
  const showing = shown === `${role}:${folderId}` && data !== undefined;
  const cursorRef = useRef<string | null>(null);
  cursorRef.current = showing ? data.nextCursor : null;

  const reset = useCallback(() => {
    loadGeneration.current++;
    pagingGeneration.current++;
    setShown(null);
    setLoadingAccess(false);
    setLoadingMoreAccess(false);
    setLoadMoreFailed(false);
    setMorePages(0);
    moreInFlight.current = false;
    externalRefresh.current = false;
    loadedFolder.current = null;
  }, []);

  useEffect(() => {
    if (!open) {
      reset();
      return;
    }
    const queryKey = folderKeys.accessList(folderId, role);
    const showAs = `${role}:${folderId}`;
    // A copy a save marked stale is not shown: the list waits for the service.
    const cached = queryClient.getQueryState<AccessList>(queryKey);
    const replaced = cached?.data !== undefined && !cached.isInvalidated ? cached.data.grants : null;
    loadedFolder.current = folderId;
    const generation = ++loadGeneration.current;
    pagingGeneration.current++;
    moreInFlight.current = false;
    setShown(replaced ? showAs : null);
    setLoadingMoreAccess(false);
    setLoadingAccess(true);
    setLoadMoreFailed(false);
    setMorePages(0);
    if (replaced) callbacks.current.onPageLoaded(replaced, "initial");
    const current = () => generation === loadGeneration.current;
    // An older run's first page still on its way is cancelled, so this run reads its own.
    void queryClient
      .cancelQueries({ queryKey, exact: true })
      .then(() => {
        if (!current()) return;
        return queryClient
          .fetchQuery({ queryKey, queryFn: async () => listOf(await onLoadAccess(folderId)), staleTime: 0 })
          .then((list) => {
            if (!current()) return;
            setShown(showAs);
            if (replaced) callbacks.current.onPageLoaded(list.grants, "refreshed", replaced);
            else callbacks.current.onPageLoaded(list.grants, "initial");
          })
          .catch((err: unknown) => {
            if (!current()) return;
            callbacks.current.onError(err, "initial");
          });
      })
      .finally(() => {
        if (current()) setLoadingAccess(false);
      });
    return () => {
      // eslint-disable-next-line react-hooks/exhaustive-deps -- bumps the live counter, so late answers of this load are dropped
      loadGeneration.current++;
      // eslint-disable-next-line react-hooks/exhaustive-deps -- bumps the live counter, so late pages of this load are dropped
      pagingGeneration.current++;
    };
  }, [open, folderId, role, onLoadAccess, reset]);

  const loadMore = useCallback(() => {
    const cursor = cursorRef.current;
    if (cursor === null || moreInFlight.current || externalRefresh.current) return;
    const folder = loadedFolder.current;
    if (folder === null) return;
    moreInFlight.current = true;
    const generation = pagingGeneration.current;
    const request = ++latestMore.current;
    setLoadMoreFailed(false);
    setLoadingMoreAccess(true);
    onLoadAccess(folder, cursor)
      .then((page) => {
        if (generation !== pagingGeneration.current) return;
        queryClient.setQueryData<AccessList>(folderKeys.accessList(folder, role), (list) => ({
          grants: [...(list?.grants ?? []), ...page.grants],
          nextCursor: page.nextCursor,
          totalCount: page.totalCount,
        }));
        cursorRef.current = page.nextCursor;
        setMorePages((n) => n + 1);
        callbacks.current.onPageLoaded(page.grants, "more");
      })
      .catch((err: unknown) => {
        if (generation !== pagingGeneration.current) return;
        setLoadMoreFailed(true);
        callbacks.current.onError(err, "more");
      })
      .finally(() => {
        if (request === latestMore.current && !externalRefresh.current) {
          moreInFlight.current = false;
          setLoadingMoreAccess(false);
        }
      });
  }, [onLoadAccess, role]);

  /** Puts a list read outside the paging (a walk from the start) in place of what was loaded. */
  const replaceList = useCallback(
    (grants: FolderAccessGrant[], nextCursor: string | null) => {
      const folder = loadedFolder.current;
      if (folder === null) return;
      queryClient.setQueryData<AccessList>(folderKeys.accessList(folder, role), (list) => ({
        grants,
        nextCursor,
        totalCount: nextCursor === null ? grants.length : (list?.totalCount ?? 0),
      }));
      cursorRef.current = nextCursor;
      setShown(`${role}:${folder}`);
    },
    [role],
  );

  const beginExternalRefresh = useCallback(() => {
    pagingGeneration.current++;
    externalRefresh.current = true;
    moreInFlight.current = true;
    setLoadingMoreAccess(true);
  }, []);

  const endExternalRefresh = useCallback(() => {
    externalRefresh.current = false;
    moreInFlight.current = false;
    setLoadingMoreAccess(false);
  }, []);

  const stopAutoLoad = useCallback(() => setMorePages(AUTO_LOAD_PAGE_LIMIT), []);

  const nextCursor = showing ? data.nextCursor : null;
  const hasMore = nextCursor !== null;
  return {
    existingGrants: showing ? data.grants : EMPTY,
    nextCursor,
    totalCount: showing ? data.totalCount : 0,
    isLoadingAccess,
    isLoadingMoreAccess,
    hasMore,
    autoLoadMore: hasMore && !loadMoreFailed && morePages < AUTO_LOAD_PAGE_LIMIT,
    loadMore,
    replaceList,
    beginExternalRefresh,
    endExternalRefresh,
    stopAutoLoad,
    reset,
  };
}

export interface WalkedAccess {
  grants: FolderAccessGrant[];
  remainingCursor: string | null;
  pagesLoaded: number;
}

/** Every page from the start, each with the cursor of the one before, up to the page cap. */
export async function walkFolderAccess(load: AccessPageLoader, folderId: string): Promise<WalkedAccess> {
  const grants: FolderAccessGrant[] = [];
  let cursor: string | null = null;
  let pagesLoaded = 0;
  do {
    const page: FolderAccessPage = await load(folderId, cursor ?? undefined);
    grants.push(...page.grants);
    cursor = page.nextCursor;
    pagesLoaded++;
  } while (cursor !== null && pagesLoaded < AUTO_LOAD_PAGE_LIMIT);
  return { grants, remainingCursor: cursor, pagesLoaded };
}
