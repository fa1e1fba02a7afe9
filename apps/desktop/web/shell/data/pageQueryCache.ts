// The page's query cache as the wipe sees it. The cache itself is made with the
// signed-in frame; before that there is nothing in it to clear.
export interface QueryCache {
  clear(): void;
}

let pageCache: QueryCache | null = null;

/** Hands over the page's query cache once it is made (with the signed-in frame). */
export function setPageQueryCache(cache: QueryCache): void {
  pageCache = cache;
}

export const pageQueryCache: QueryCache = { clear: () => pageCache?.clear() };
