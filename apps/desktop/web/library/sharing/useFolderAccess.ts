// Loads a folder's access list page by page for the sharing dialogs. Late answers
// are dropped by two generations: one per first-page load, one per paging run.
import { useCallback, useEffect, useRef, useState } from "react";
import type { FolderAccessGrant, FolderAccessPage } from "../../data/library/people";

export const AUTO_LOAD_PAGE_LIMIT = 50;

export type AccessPageLoader = (folderId: string, cursor?: string) => Promise<FolderAccessPage>;
export type AccessPageKind = "initial" | "more";

export interface UseFolderAccessOptions {
  open: boolean;
  folderId: string;
  onLoadAccess: AccessPageLoader;
  onPageLoaded(grants: FolderAccessGrant[], kind: AccessPageKind): void;
  onError(error: unknown, kind: AccessPageKind): void;
}

export function useFolderAccess({ open, folderId, onLoadAccess, onPageLoaded, onError }: UseFolderAccessOptions) {
  const [existingGrants, setExistingGrants] = useState<FolderAccessGrant[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [totalCount, setTotalCount] = useState(0);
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
  const cursorRef = useRef<string | null>(null);
  cursorRef.current = nextCursor;

  const reset = useCallback(() => {
    loadGeneration.current++;
    pagingGeneration.current++;
    setExistingGrants([]);
    setNextCursor(null);
    setTotalCount(0);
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
    if (loadedFolder.current !== null && loadedFolder.current !== folderId) {
      setExistingGrants([]);
      setNextCursor(null);
      setTotalCount(0);
    }
    loadedFolder.current = folderId;
    const generation = ++loadGeneration.current;
    pagingGeneration.current++;
    moreInFlight.current = false;
    setLoadingMoreAccess(false);
    setLoadingAccess(true);
    setLoadMoreFailed(false);
    setMorePages(0);
    onLoadAccess(folderId)
      .then((page) => {
        if (generation !== loadGeneration.current) return;
        setExistingGrants(page.grants);
        setNextCursor(page.nextCursor);
        setTotalCount(page.totalCount);
        callbacks.current.onPageLoaded(page.grants, "initial");
      })
      .catch((err: unknown) => {
        if (generation !== loadGeneration.current) return;
        callbacks.current.onError(err, "initial");
      })
      .finally(() => {
        if (generation === loadGeneration.current) setLoadingAccess(false);
      });
    return () => {
      // eslint-disable-next-line react-hooks/exhaustive-deps -- bumps the live counter, so late answers of this load are dropped
      loadGeneration.current++;
      // eslint-disable-next-line react-hooks/exhaustive-deps -- bumps the live counter, so late pages of this load are dropped
      pagingGeneration.current++;
    };
  }, [open, folderId, onLoadAccess, reset]);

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
        setExistingGrants((previous) => [...previous, ...page.grants]);
        setNextCursor(page.nextCursor);
        cursorRef.current = page.nextCursor;
        setTotalCount(page.totalCount);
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
  }, [onLoadAccess]);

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

  const hasMore = nextCursor !== null;
  return {
    existingGrants,
    setExistingGrants,
    nextCursor,
    setNextCursor,
    totalCount,
    setTotalCount,
    isLoadingAccess,
    isLoadingMoreAccess,
    hasMore,
    autoLoadMore: hasMore && !loadMoreFailed && morePages < AUTO_LOAD_PAGE_LIMIT,
    loadMore,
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
