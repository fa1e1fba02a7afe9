import { useCallback, useEffect } from "react";
import { useRouter, useRouterState } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { isMac } from "@shell/platform/flags";
import { closeWindow, minimizeWindow, toggleMaximizeWindow } from "@shell/platform/bridge";
import { selectCanGoForward, useNavigationHistoryStore } from "@shell/stores/navigationHistoryStore";
import { useDashboardSearchStore } from "@shell/stores/dashboardSearchStore";
import { useSearchHistoryStore } from "@shell/stores/searchHistoryStore";
import { SEARCH_PAGES, translateRouteTitle } from "./paths";
import { TitleBar } from "./TitleBar";
import { useWindowChrome } from "./useWindowChrome";
import { useCloseGuard, useUnloadGuard } from "./closeGuard";

const DASHBOARD_LIST = "dashboard-sessions";

export function routerIndexOf(state: unknown): number {
  const index = (state as { __TSR_index?: unknown } | null)?.__TSR_index;
  return typeof index === "number" ? index : 0;
}

export function TitleBarContainer({ tourRunning = false }: { tourRunning?: boolean }) {
  const router = useRouter();
  const { t } = useTranslation();
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const routerIndex = useRouterState({ select: (s) => routerIndexOf(s.location.state) });
  const entries = useNavigationHistoryStore((s) => s.entries);
  const currentIndex = useNavigationHistoryStore((s) => s.currentIndex);
  const canGoForward = useNavigationHistoryStore(selectCanGoForward);
  const query = useDashboardSearchStore((s) => s.query);
  const setQuery = useDashboardSearchStore((s) => s.setQuery);
  const searchHistory = useSearchHistoryStore((s) => s.history[DASHBOARD_LIST] ?? []);
  const removeSearch = useSearchHistoryStore((s) => s.remove);
  const { showWindowControls, isMaximized } = useWindowChrome();
  const { requestClose, closeGuardDialog } = useCloseGuard(useCallback(() => void closeWindow(), []));
  useUnloadGuard();

  useEffect(() => {
    const store = useNavigationHistoryStore.getState();
    store.reset();
    const { location } = router.history;
    store.record(location.pathname, routerIndexOf(location.state), "PUSH");
    return router.history.subscribe(({ location: next, action }) => {
      useNavigationHistoryStore.getState().record(next.pathname, routerIndexOf(next.state), action.type);
    });
  }, [router]);

  const onJumpTo = (index: number) => {
    const entry = useNavigationHistoryStore.getState().entries[index];
    if (!entry) return;
    const delta = entry.routerIndex - routerIndexOf(router.history.location.state);
    if (delta !== 0) router.history.go(delta);
  };

  return (
    <>
      <TitleBar
        isMac={isMac}
        showWindowControls={showWindowControls}
        isMaximized={isMaximized}
        onMinimize={() => void minimizeWindow()}
        onToggleMaximize={() => void toggleMaximizeWindow()}
        onClose={requestClose}
        canGoBack={routerIndex !== 0}
        canGoForward={canGoForward}
        historyEntries={entries.map((e) => ({ label: translateRouteTitle(t, e.pathname) }))}
        currentHistoryIndex={currentIndex}
        onBack={() => router.history.back()}
        onForward={() => router.history.forward()}
        onJumpTo={onJumpTo}
        pageTitle={translateRouteTitle(t, pathname)}
        showSearch={SEARCH_PAGES.has(pathname)}
        searchQuery={query}
        onSearchQueryChange={setQuery}
        searchHistory={searchHistory}
        onRemoveSearch={(term) => removeSearch(DASHBOARD_LIST, term)}
        tourRunning={tourRunning}
      />
      {closeGuardDialog}
    </>
  );
}
