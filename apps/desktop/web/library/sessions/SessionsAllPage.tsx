// The /sessions route: the session store's list with the search, the orders and
// the actions of its view.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useDebouncedValue } from "@shell/lib/useDebouncedValue";
import type { ServerOrder } from "@shell/ui/lists/sort";
import { useActiveFolders, useFoldersSync } from "../../data/sessions/folderStore";
import { ProNotesHost, copySessionId, supplementaryHandlers, useOrders } from "./pageSupport";
import { prefetchSessions } from "../../data/sessions/sessionQueries";
import {
  useArchiveSession,
  useCreateFolder,
  useMoveSessions,
  useRenameSession,
} from "../../data/sessions/listMutations";
import { useSessionSearch, useSessionStore, useSessionsLoad, useSessionsSync } from "../../data/sessions/sessionStore";
import { SessionsAllView } from "./SessionsAllView";
import { useServerPage } from "./useServerPage";

const log = createLogger("SessionsAllPage");
const SEARCH_DELAY_MS = 400;

export function SessionsAllPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [page, setPage] = useState(1);
  const [proNotesId, setProNotesId] = useState<string | null>(null);
  const [rawQuery, setRawQuery] = useState("");
  const [searchOrder, setSearchOrder] = useState<ServerOrder | null>(null);
  const { orders, noteStatuses, reloadOrders } = useOrders(log);
  useSessionsSync();
  useFoldersSync();
  const { sessions, pagination } = useServerPage(page, setPage);
  const perPage = useSessionStore((s) => s.perPage);
  const search = useSessionSearch();
  const archiveSession = useArchiveSession();
  const renameSession = useRenameSession();
  const moveSessions = useMoveSessions();
  const createFolder = useCreateFolder();
  const load = useSessionsLoad(page);
  const { folders } = useActiveFolders();

  const debounced = useDebouncedValue(rawQuery, SEARCH_DELAY_MS);
  useEffect(() => {
    const text = debounced.trim();
    const { clearSearch, searchSessions } = useSessionStore.getState();
    if (!text) clearSearch();
    else void searchSessions(text, 1, searchOrder);
  }, [debounced, searchOrder]);
  useEffect(() => () => useSessionStore.getState().clearSearch(), []);

  useEffect(() => {
    const ids = sessions.flatMap((s) => (s.remoteId ? [s.remoteId] : [])).slice(0, 5);
    if (ids.length > 0) prefetchSessions(ids);
  }, [sessions]);

  const refresh = useCallback(() => useSessionStore.getState().refresh(), []);
  const supplementary = useMemo(() => supplementaryHandlers(refresh), [refresh]);
  const searching = rawQuery.trim() !== "";
  const onDisplay = searching ? (search.searchResults ?? []) : sessions;
  const proNotesSession = proNotesId ? (onDisplay.find((s) => s.localId === proNotesId) ?? null) : null;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <SessionsAllView
        sessions={sessions}
        searchResults={search.searchResults}
        searchPagination={search.searchPagination}
        searchFailed={search.searchFailed}
        sessionsPagination={pagination}
        sessionsPage={page}
        sessionsSyncing={load.loading}
        sessionsFailed={load.failed}
        onRetrySessions={load.retry}
        sessionsPerPage={perPage}
        folders={folders}
        noteStatuses={noteStatuses}
        onSessionsPageChange={setPage}
        onSessionsPerPageChange={(n) => {
          setPage(1);
          useSessionStore.getState().setPerPage(n);
        }}
        onSearchQueryChange={setRawQuery}
        onSearchSortChange={setSearchOrder}
        onSearchPageChange={(p) => void useSessionStore.getState().searchSessions(debounced, p)}
        onMoveSessionsToFolder={async (ids, folderId) => {
          await moveSessions.mutateAsync({ ids, folderId });
        }}
        onCreateFolder={(title, isShared) => createFolder.mutateAsync({ title, isShared })}
        onNavigateBack={() => void navigate({ to: "/dashboard" })}
        onOpenSession={(sessionId) => void navigate({ to: "/session/$sessionId", params: { sessionId } })}
        onArchiveSession={async (id) => {
          try {
            await archiveSession.mutateAsync(id);
            toast.success(t("toast.sessionArchived"));
          } catch (error) {
            log.warn("Failed to archive session", error);
            toast.error(t("toast.sessionArchiveFailed"));
          }
        }}
        onRenameSession={async (id, title) => {
          await renameSession.mutateAsync({ id, title });
        }}
        onCopySessionId={(id) => copySessionId(id, log)}
        onUploadSupplementary={supplementary.onUploadSupplementary}
        onDeleteSupplementary={(uploadId) => supplementary.onDeleteSupplementary("", uploadId)}
        onDownloadSupplementary={supplementary.onDownloadSupplementary}
        onRequestProNotes={setProNotesId}
      />
      <ProNotesHost
        session={proNotesSession}
        orders={orders}
        onClose={() => setProNotesId(null)}
        reloadOrders={reloadOrders}
      />
    </div>
  );
}
