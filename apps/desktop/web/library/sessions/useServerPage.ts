// The shown page of the store's session list, kept loaded and in range.
import { useEffect } from "react";
import { useSessionStore, useSessionsPage } from "../../data/sessions/sessionStore";

/**
 * A refresh keeps only page 1: a later page on display is loaded again, and
 * when the list shrank below it the view moves to the new last page.
 */
export function useServerPage(page: number, setPage: (page: number) => void) {
  const shown = useSessionsPage(page);
  const loaded = useSessionStore((s) => Object.hasOwn(s.pages, page));
  const lastPage = shown.pagination ? Math.max(1, shown.pagination.lastPage) : null;
  const settled = shown.syncState === "done";
  useEffect(() => {
    if (!settled || lastPage === null) return;
    if (page > lastPage) setPage(lastPage);
    else if (page > 1 && !loaded) void useSessionStore.getState().fetchPage(page);
  }, [settled, lastPage, page, loaded, setPage]);
  return shown;
}
