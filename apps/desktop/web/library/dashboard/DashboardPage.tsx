// The /dashboard route: the stores, the search, the orders and every action of
// the dashboard's body turned into service calls, refreshes, navigation and toasts.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useDebouncedValue } from "@shell/lib/useDebouncedValue";
import { useNoteTakerMode } from "@shell/layout/frameHooks";
import { isInstructor as isInstructorUser } from "@shell/preferences/roles";
import { useDashboardSearchStore } from "@shell/stores/dashboardSearchStore";
import { registerCleanup, useOnboardingStore } from "@shell/stores/onboardingStore";
import { useSearchHistoryStore } from "@shell/stores/searchHistoryStore";
import { inviteStudents, searchStudents } from "../../data/library/people";
import { createFolderWithAccess } from "../folders/createFolderWithAccess";
import type { ServerOrder } from "@shell/ui/lists/sort";
import { ShareFolderDialog } from "../sharing/FolderAccessDialog";
import { viewerAccessOperations } from "../sharing/services";
import { useActiveFolders, useFolderLoad, useFoldersSync, useSharedFolders } from "../../data/sessions/folderStore";
import { ProNotesHost, copySessionId, supplementaryHandlers, useOrders } from "../sessions/pageSupport";
import { prefetchSessions } from "../../data/sessions/sessionQueries";
import { useSessionSearch, useSessionStore, useSessionsLoad, useSessionsSync } from "../../data/sessions/sessionStore";
import {
  useArchiveFolder,
  useArchiveSession,
  useMoveSessions,
  useRenameFolder,
  useRenameSession,
} from "../../data/sessions/listMutations";
import { useServerPage } from "../sessions/useServerPage";
import { DashboardHome } from "./DashboardHome";
import { DashboardWidgets } from "./DashboardWidgets";

const log = createLogger("DashboardPage");
const HISTORY_SCOPE = "dashboard-sessions";
const SEARCH_DELAY_MS = 400;
const EMPTY: readonly string[] = [];

export function DashboardPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const instructor = isInstructorUser(user);
  const noteTakerMode = useNoteTakerMode();

  const [sessionsPage, setSessionsPage] = useState(1);
  const [proNotesId, setProNotesId] = useState<string | null>(null);
  const [sharing, setSharing] = useState<{ id: string; title: string } | null>(null);
  const [searchSort, setSearchSort] = useState<ServerOrder | null>(null);

  const { orders, noteStatuses, reloadOrders } = useOrders(log);
  useSessionsSync({ skip: noteTakerMode });
  useFoldersSync({ skip: noteTakerMode });
  const { sessions, pagination } = useServerPage(sessionsPage, setSessionsPage);
  const perPage = useSessionStore((s) => s.perPage);
  const search = useSessionSearch();
  const archiveSession = useArchiveSession();
  const renameSession = useRenameSession();
  const moveSessions = useMoveSessions();
  const archiveFolder = useArchiveFolder();
  const renameFolder = useRenameFolder();
  const sessionsLoad = useSessionsLoad(sessionsPage);
  const foldersLoad = useFolderLoad();
  const active = useActiveFolders();
  const shared = useSharedFolders();
  const query = useDashboardSearchStore((s) => s.query);
  const setQuery = useDashboardSearchStore((s) => s.setQuery);
  const history = useSearchHistoryStore((s) => s.history[HISTORY_SCOPE] ?? EMPTY);
  const tourRunning = useOnboardingStore((s) => s.running);

  // The search follows the text once it has rested, and the sort.
  const debounced = useDebouncedValue(query, SEARCH_DELAY_MS);
  useEffect(() => {
    const text = debounced.trim();
    const { clearSearch, searchSessions } = useSessionStore.getState();
    if (!text) clearSearch();
    else void searchSessions(text, 1, searchSort);
  }, [debounced, searchSort]);
  // The search never outlives the page.
  useEffect(
    () => () => {
      useDashboardSearchStore.getState().clear();
      useSessionStore.getState().clearSearch();
    },
    [],
  );

  useEffect(() => {
    const ids = sessions.flatMap((s) => (s.remoteId ? [s.remoteId] : [])).slice(0, 5);
    if (ids.length > 0) prefetchSessions(ids);
  }, [sessions]);

  const proNotesSession = useMemo(() => {
    if (!proNotesId) return null;
    return (
      sessions.find((s) => s.localId === proNotesId) ??
      search.searchResults?.find((s) => s.localId === proNotesId) ??
      null
    );
  }, [proNotesId, sessions, search.searchResults]);

  const refreshSessions = useCallback(() => useSessionStore.getState().refresh(), []);
  const supplementary = useMemo(() => supplementaryHandlers(refreshSessions), [refreshSessions]);

  const onArchiveSession = async (id: string) => {
    try {
      await archiveSession.mutateAsync(id);
      toast.success(t("toast.sessionArchived"));
    } catch (error) {
      log.warn("Failed to archive session", error);
      toast.error(t("toast.sessionArchiveFailed"));
    }
  };

  const onFolderDialogOpenChange = (open: boolean) => {
    const tour = useOnboardingStore.getState();
    if (open) {
      tour.signalEvent("folder-dialog-opened");
      registerCleanup(() => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    } else tour.signalEvent("folder-dialog-closed");
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <DashboardWidgets slot="banner" />
      <DashboardHome
        firstName={user?.name?.firstName || null}
        currentUserName={user?.name?.fullName ?? ""}
        uploadsInProgress={<DashboardWidgets slot="beforeLists" />}
        sessions={sessions}
        sessionsPagination={pagination}
        sessionsPage={sessionsPage}
        sessionsPerPage={perPage}
        sessionsSyncing={sessionsLoad.loading}
        sessionsFailed={sessionsLoad.failed}
        onRetrySessions={sessionsLoad.retry}
        onSessionsPageChange={setSessionsPage}
        onSessionsPerPageChange={(n) => {
          setSessionsPage(1);
          useSessionStore.getState().setPerPage(n);
        }}
        searchQuery={query}
        onSearchQueryChange={setQuery}
        searchResults={search.searchResults}
        searchPagination={search.searchPagination}
        searchMatchingFolderIds={search.searchMatchingFolderIds}
        searchFailed={search.searchFailed}
        onSearchSortChange={setSearchSort}
        onSearchPageChange={(page) => void useSessionStore.getState().searchSessions(debounced, page)}
        searchHistory={history}
        onRecordSearch={(text) => useSearchHistoryStore.getState().record(HISTORY_SCOPE, text)}
        onRemoveSearch={(text) => useSearchHistoryStore.getState().remove(HISTORY_SCOPE, text)}
        folders={active.folders}
        folderSessionCounts={active.sessionCounts}
        foldersSyncing={foldersLoad.loading}
        foldersFailed={foldersLoad.failed}
        onRetryFolders={foldersLoad.retry}
        sharedFolders={shared.folders}
        sharedFolderSessionCounts={shared.sessionCounts}
        sharedFoldersSyncing={foldersLoad.loading}
        isInstructor={instructor}
        noteStatuses={noteStatuses}
        onRecord={() => void navigate({ to: "/record", search: {} })}
        onRecordIntoFolder={(folderId) => void navigate({ to: "/record", search: { folderId } })}
        onUpload={() => void navigate({ to: "/upload" })}
        onNavigateToInstructorKestrum={(folderId) =>
          void navigate({ to: "/instructorkestrum", search: { sharedfolder: folderId } })
        }
        onNavigateToFolder={(folderId) => void navigate({ to: "/folder/$folderId", params: { folderId } })}
        onOpenSession={(sessionId) => void navigate({ to: "/session/$sessionId", params: { sessionId } })}
        onViewAllFolders={() => void navigate({ to: "/folders" })}
        onViewAllSessions={() => void navigate({ to: "/sessions" })}
        onViewAllSharedFolders={() => void navigate({ to: "/shared-folders" })}
        onCreateFolder={(title, isShared, grants) => createFolderWithAccess(title, isShared, grants)}
        onFolderDialogOpenChange={onFolderDialogOpenChange}
        folderDialogSubmitLocked={tourRunning}
        onMoveSessionsToFolder={async (ids, folderId) => {
          await moveSessions.mutateAsync({ ids, folderId });
        }}
        onArchiveSession={onArchiveSession}
        onRenameSession={async (id, title) => {
          await renameSession.mutateAsync({ id, title });
        }}
        onArchiveFolder={async (id) => {
          await archiveFolder.mutateAsync(id);
        }}
        onRenameFolder={async (id, title) => {
          await renameFolder.mutateAsync({ id, title });
        }}
        onCopySessionId={(id) => copySessionId(id, log)}
        {...supplementary}
        onRequestProNotes={setProNotesId}
        onSearchStudentsForShare={searchStudents}
        onInviteStudents={inviteStudents}
        onManageSharing={(id, title) => setSharing({ id, title })}
      />
      <ProNotesHost
        session={proNotesSession}
        orders={orders}
        onClose={() => setProNotesId(null)}
        reloadOrders={reloadOrders}
      />
      {sharing ? (
        <ShareFolderDialog
          open
          onToggleDialog={(open) => {
            if (!open) setSharing(null);
          }}
          folderId={sharing.id}
          folderTitle={sharing.title}
          {...viewerAccessOperations}
        />
      ) : null}
    </div>
  );
}
