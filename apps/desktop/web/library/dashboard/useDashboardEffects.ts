// What the dashboard does by itself as its inputs change: pages back to the
// first, the search history, the search order, the tour's close signal.
import { useEffect, useLayoutEffect, useRef } from "react";
import { useDebouncedValue } from "@shell/lib/useDebouncedValue";
import { toServerOrder, type ServerOrder } from "@shell/ui/lists/sort";
import { TOUR_CLOSE_FOLDER_DIALOG } from "./dashboardInputs";
import { useDashboard, useDashboardInputs, useDashboardStore } from "./dashboardStore";
import { useDashboardActions } from "./useDashboardActions";

const HISTORY_DELAY_MS = 600;

export function useDashboardEffects() {
  const inputs = useDashboardInputs();
  const store = useDashboardStore();
  const { searchQuery, sessionsPerPage } = inputs;
  const actions = useDashboardActions();
  // The latest inputs and actions, for listeners and effects that run once.
  const latest = useRef({ inputs, actions });
  latest.current = { inputs, actions };

  // A new query, per-page value or search order starts again from page 1; before
  // the paint, so the old page is never shown.
  const seen = useRef({ searchQuery, sessionsPerPage });
  useLayoutEffect(() => {
    const was = seen.current;
    if (was.searchQuery === searchQuery && was.sessionsPerPage === sessionsPerPage) return;
    seen.current = { searchQuery, sessionsPerPage };
    store.getState().set(was.searchQuery !== searchQuery ? { folderPage: 1, searchPage: 1 } : { searchPage: 1 });
  }, [store, searchQuery, sessionsPerPage]);

  // Search history: the trimmed text once it has rested, from two characters.
  const settled = useDebouncedValue(searchQuery, HISTORY_DELAY_MS);
  useEffect(() => {
    const trimmed = settled.trim();
    if (trimmed.length >= 2) latest.current.inputs.onRecordSearch(trimmed);
  }, [settled]);

  // The service orders search results by name or creation time only.
  const sessionSort = useDashboard((s) => s.sessionSort);
  const serverOrder = toServerOrder(sessionSort);
  const orderKey = serverOrder ? `${serverOrder.orderBy}:${serverOrder.order}` : "";
  useEffect(() => {
    const [orderBy, order] = orderKey.split(":") as [ServerOrder["orderBy"], ServerOrder["order"]];
    latest.current.inputs.onSearchSortChange(orderKey ? { orderBy, order } : null);
    store.getState().set({ searchPage: 1 });
  }, [store, orderKey]);

  // The guided tour may close the create-folder dialog.
  useEffect(() => {
    const onClose = () => {
      if (store.getState().createOpen) latest.current.actions.closeCreate();
    };
    document.addEventListener(TOUR_CLOSE_FOLDER_DIALOG, onClose);
    return () => document.removeEventListener(TOUR_CLOSE_FOLDER_DIALOG, onClose);
  }, [store]);
}
