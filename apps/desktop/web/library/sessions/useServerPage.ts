// The shown page of the own session list, kept in range.
import { useEffect } from "react";
import { useSessionsPage } from "../../data/sessions/sessionStore";

/**
 * A later page loads once shown; when a refresh shrank the list below it the
 * view moves to the new last page.
 */
export function useServerPage(page: number, setPage: (page: number) => void) {
  const shown = useSessionsPage(page);
  const lastPage = shown.pagination ? Math.max(1, shown.pagination.lastPage) : null;
  const settled = shown.syncState === "done";
  useEffect(() => {
    if (settled && lastPage !== null && page > lastPage) setPage(lastPage);
  }, [settled, lastPage, page, setPage]);
  return shown;
}
