// The dashboard's body: header, tiles, the three sections, selection, drag and
// drop and the dialogs. It holds view state only; every action goes to the page.
import * as React from "react";
import { FolderPlusIcon, MicIcon, UploadIcon } from "lucide-react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { useDateFormat } from "@shell/lib/format";
import { createLogger } from "@shell/lib/logger";
import { useDebouncedValue } from "@shell/lib/useDebouncedValue";
import { useMediaQuery } from "@shell/layout/frameHooks";
import { useHotkeys } from "@shell/layout/hotkeys";
import { SearchBox } from "@shell/layout/SearchBox";
import { useTourContext } from "@shell/onboarding/tourContext";
import { isDesktop } from "@shell/platform/flags";
import { TooltipProvider } from "@shell/ui/tooltip";
import type { LocalFolder } from "../../data/library/folders";
import type { InviteStudentsResult, StudentInviteRequest } from "../../data/library/people";
import { CreateFolderDialog } from "../folders/CreateFolderDialog";
import { MoveToFolderDialog } from "../folders/MoveToFolderDialog";
import { RenameDialog } from "../folders/RenameDialog";
import { PaginationBar, SelectionBar } from "@shell/ui/lists/bars";
import { SESSION_COLUMNS, type LibraryColumn } from "@shell/ui/lists/columns";
import { FolderCard, FolderRow, folderCreatedAt } from "../lists/folderItems";
import { DashboardActionTile, LibrarySection, ViewAllButton, type LibraryView } from "@shell/ui/lists/sections";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { SessionCard, SessionRow, type SessionActions } from "../lists/sessionItems";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import { SharedFoldersSection } from "../lists/SharedFoldersSection";
import {
  effectiveSort,
  filterFoldersForSearch,
  isServerSortable,
  noSort,
  searchMode,
  sortItems,
  timeValue,
  toServerOrder,
  type ServerOrder,
  type SortState,
  type SortValue,
} from "@shell/ui/lists/sort";
import type { PeopleSearch } from "../sharing/PeoplePicker";
import type { AccessEntry } from "../sharing/pendingGrants";
import type { LocalSession, Pagination } from "../../data/sessions/types";
import { SupplementaryHost, type SupplementaryHandlers } from "./SupplementaryHost";
import { addTo, removeFrom, sessionValue, useClampedPage } from "./viewState";

const log = createLogger("DashboardHome");

export const SESSION_DRAG_TYPE = "application/x-session-ids";
export const TOUR_CLOSE_FOLDER_DIALOG = "cv-tour-close-folder-dialog";
const HISTORY_DELAY_MS = 600;
const NARROW_QUERY = "(max-width: 450px)";

export const FOLDER_COLUMNS: readonly LibraryColumn[] = Object.freeze([
  { key: "name", labelKey: "dashboard.name", className: "w-full min-w-40", sortable: true },
  { key: "actions", labelKey: "dashboard.record", className: "w-44" },
  { key: "sessions", labelKey: "dashboard.sessions", className: "hidden w-36 @xl:table-cell", sortable: true },
  { key: "created", labelKey: "dashboard.created", className: "hidden w-40 @3xl:table-cell", sortable: true },
]);

export interface DashboardHomeProps extends SupplementaryHandlers {
  firstName: string | null;
  currentUserName: string;
  sessions: readonly LocalSession[];
  searchResults: readonly LocalSession[] | null;
  searchPagination: Pagination | null;
  sessionsPagination: Pagination | null;
  searchFailed: boolean;
  sessionsPage: number;
  sessionsPerPage: number;
  sessionsSyncing: boolean;
  /** The sessions' load failed: a retry, never "No sessions yet". */
  sessionsFailed?: boolean;
  onRetrySessions?(): void;
  onSessionsPageChange(page: number): void;
  onSessionsPerPageChange(perPage: number): void;
  searchQuery: string;
  onSearchQueryChange(query: string): void;
  searchHistory: readonly string[];
  onRecordSearch(text: string): void;
  onRemoveSearch(text: string): void;
  onSearchPageChange(page: number): void;
  onSearchSortChange(order: ServerOrder | null): void;
  searchMatchingFolderIds: readonly string[];
  folders: readonly LocalFolder[];
  folderSessionCounts: Readonly<Record<string, number>>;
  foldersSyncing: boolean;
  foldersFailed?: boolean;
  onRetryFolders?(): void;
  sharedFolders: readonly LocalFolder[];
  sharedFolderSessionCounts: Readonly<Record<string, number>>;
  sharedFoldersSyncing: boolean;
  isInstructor?: boolean;
  noteStatuses?: ReadonlyMap<string, NoteStatus>;
  uploadsInProgress?: React.ReactNode;
  onRecord(): void;
  onRecordIntoFolder(folderId: string): void;
  onUpload(): void;
  onNavigateToInstructorKestrum(folderId: string): void;
  onCreateFolder(title: string, shared: boolean, grants: AccessEntry[]): Promise<unknown>;
  onFolderDialogOpenChange(open: boolean): void;
  folderDialogSubmitLocked?: boolean;
  onMoveSessionsToFolder(ids: string[], folderId: string): Promise<unknown>;
  onNavigateToFolder(id: string): void;
  onOpenSession(id: string): void;
  onArchiveSession(id: string): Promise<unknown>;
  onRenameSession(id: string, title: string): Promise<unknown>;
  onCopySessionId(id: string): void;
  onArchiveFolder(id: string): Promise<unknown>;
  onRenameFolder(id: string, title: string): Promise<unknown>;
  onRequestProNotes(id: string): void;
  onViewAllFolders(): void;
  onViewAllSessions(): void;
  onViewAllSharedFolders(): void;
  onSearchStudentsForShare?: PeopleSearch;
  onInviteStudents?: (request: StudentInviteRequest) => Promise<InviteStudentsResult>;
  onManageSharing?(id: string, title: string): void;
}

type RenameTarget = { id: string; name: string; type: "session" | "folder" };
const EMPTY_STATUSES: ReadonlyMap<string, NoteStatus> = new Map();

export function DashboardHome(props: DashboardHomeProps) {
  const {
    sessions,
    searchResults,
    searchQuery,
    folders,
    folderSessionCounts,
    sharedFolders,
    isInstructor = false,
    noteStatuses = EMPTY_STATUSES,
    sessionsPerPage,
  } = props;
  const { t } = useTranslation();
  useDateFormat();
  const tour = useTourContext();

  const [selectedSessions, setSelectedSessions] = React.useState<ReadonlySet<string>>(new Set());
  const [selectedFolders, setSelectedFolders] = React.useState<ReadonlySet<string>>(new Set());
  const [selectedShared, setSelectedShared] = React.useState<ReadonlySet<string>>(new Set());
  const [sessionSort, setSessionSort] = React.useState<SortState>(noSort);
  const [folderSort, setFolderSort] = React.useState<SortState>(noSort);
  const [folderPage, setFolderPage] = React.useState(1);
  const [folderPerPage, setFolderPerPage] = React.useState(5);
  const [searchPage, setSearchPage] = React.useState(1);
  const [folderView, setFolderView] = React.useState<LibraryView>("list");
  const [sessionView, setSessionView] = React.useState<LibraryView>("list");
  const [createOpen, setCreateOpen] = React.useState(false);
  const [createShared, setCreateShared] = React.useState(false);
  const [moveOpen, setMoveOpen] = React.useState(false);
  const [renameTarget, setRenameTarget] = React.useState<RenameTarget | null>(null);
  const [supplementaryId, setSupplementaryId] = React.useState<string | null>(null);
  const [busy, setBusy] = React.useState<{ label: string } | null>(null);
  const dragIds = React.useRef<string[]>([]);
  const narrow = useMediaQuery(NARROW_QUERY);
  const searchRef = React.useRef<HTMLInputElement>(null);

  const searching = searchQuery.trim() !== "";
  const mode = searchMode({ isSearching: searching, searchResults, searchFailed: props.searchFailed });

  // A new query, per-page value or search order starts again from page 1.
  const [seen, setSeen] = React.useState({ searchQuery, sessionsPerPage });
  if (seen.searchQuery !== searchQuery || seen.sessionsPerPage !== sessionsPerPage) {
    if (seen.searchQuery !== searchQuery) setFolderPage(1);
    setSeen({ searchQuery, sessionsPerPage });
    setSearchPage(1);
  }

  // Search history: the trimmed text once it has rested, from two characters.
  const settled = useDebouncedValue(searchQuery, HISTORY_DELAY_MS);
  const recordSearch = React.useRef(props.onRecordSearch);
  recordSearch.current = props.onRecordSearch;
  React.useEffect(() => {
    const trimmed = settled.trim();
    if (trimmed.length >= 2) recordSearch.current(trimmed);
  }, [settled]);

  // The service orders search results by name or creation time only.
  const serverOrder = toServerOrder(sessionSort);
  const orderKey = serverOrder ? `${serverOrder.orderBy}:${serverOrder.order}` : "";
  const reportSort = React.useRef(props.onSearchSortChange);
  reportSort.current = props.onSearchSortChange;
  React.useEffect(() => {
    const [orderBy, order] = orderKey.split(":") as [ServerOrder["orderBy"], ServerOrder["order"]];
    reportSort.current(orderKey ? { orderBy, order } : null);
    setSearchPage(1);
  }, [orderKey]);

  const shownSessions = React.useMemo<readonly LocalSession[]>(
    () => (searching ? (searchResults ?? []) : sortItems(sessions, sessionSort, sessionValue)),
    [searching, searchResults, sessions, sessionSort],
  );

  const shownFolders = React.useMemo(() => {
    const valueOf = (f: LocalFolder, key: string): SortValue => {
      if (key === "name") return f.title;
      if (key === "sessions") return folderSessionCounts[f.localId] ?? 0;
      if (key === "created") return timeValue(folderCreatedAt(f));
      return null;
    };
    const narrowed = searching ? filterFoldersForSearch(folders, searchQuery, props.searchMatchingFolderIds) : folders;
    return sortItems(narrowed, folderSort, valueOf);
  }, [folders, folderSessionCounts, searching, searchQuery, props.searchMatchingFolderIds, folderSort]);

  const folderPages = Math.max(1, Math.ceil(shownFolders.length / folderPerPage));
  const currentFolderPage = useClampedPage(folderPage, folderPages, setFolderPage);
  const folderPageItems = shownFolders.slice(
    (currentFolderPage - 1) * folderPerPage,
    currentFolderPage * folderPerPage,
  );

  // Tour: the guided tour may close the create-folder dialog.
  const folderDialogChange = React.useRef(props.onFolderDialogOpenChange);
  folderDialogChange.current = props.onFolderDialogOpenChange;
  const openCreate = React.useCallback((shared?: boolean) => {
    if (shared) setCreateShared(true);
    setCreateOpen(true);
    folderDialogChange.current(true);
  }, []);
  const closeCreate = React.useCallback(() => {
    setCreateShared(false);
    setCreateOpen(false);
    folderDialogChange.current(false);
  }, []);
  const createOpenRef = React.useRef(createOpen);
  createOpenRef.current = createOpen;
  React.useEffect(() => {
    const onClose = () => {
      if (createOpenRef.current) closeCreate();
    };
    document.addEventListener(TOUR_CLOSE_FOLDER_DIALOG, onClose);
    return () => document.removeEventListener(TOUR_CLOSE_FOLDER_DIALOG, onClose);
  }, [closeCreate]);

  const searchBoxShown = !isDesktop;
  useHotkeys(searchBoxShown && !tour.running, {
    sequences: {},
    keys: [
      { match: (e) => e.key === "/" && !e.ctrlKey && !e.metaKey, run: () => searchRef.current?.focus() },
      { match: (e) => (e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k", run: () => searchRef.current?.focus() },
    ],
  });

  // Selection: the three sets exclude each other.
  const clearSelection = () => {
    setSelectedSessions(new Set());
    setSelectedFolders(new Set());
    setSelectedShared(new Set());
  };
  const selectOnly = (kind: "sessions" | "folders" | "shared", next: ReadonlySet<string>) => {
    setSelectedSessions(kind === "sessions" ? next : new Set());
    setSelectedFolders(kind === "folders" ? next : new Set());
    setSelectedShared(kind === "shared" ? next : new Set());
  };
  const toggleSession = (id: string, checked: boolean) =>
    checked
      ? selectOnly("sessions", addTo(selectedSessions, id))
      : setSelectedSessions(removeFrom(selectedSessions, id));
  const toggleFolder = (id: string, checked: boolean) =>
    checked ? selectOnly("folders", addTo(selectedFolders, id)) : setSelectedFolders(removeFrom(selectedFolders, id));
  const toggleShared = (id: string, checked: boolean) =>
    checked ? selectOnly("shared", addTo(selectedShared, id)) : setSelectedShared(removeFrom(selectedShared, id));
  const sessionsLocked = selectedFolders.size > 0 || selectedShared.size > 0;
  const foldersLocked = selectedSessions.size > 0 || selectedShared.size > 0;
  const sharedLocked = selectedSessions.size > 0 || selectedFolders.size > 0;
  const total = selectedSessions.size + selectedFolders.size + selectedShared.size;

  const runBusy = async (label: string, work: () => Promise<void>) => {
    setBusy({ label });
    try {
      await work();
    } finally {
      setBusy(null);
    }
  };

  const archiveFolder = async (id: string, withToast: boolean) => {
    try {
      await props.onArchiveFolder(id);
      if (withToast) toast.success(t("toast.folderArchived"));
    } catch (error) {
      log.warn("Failed to archive folder", error);
      toast.error(t("toast.folderArchiveFailed"));
    }
  };

  const archiveSelection = () => {
    const sessionIds = [...selectedSessions];
    const folderIds = [...selectedFolders, ...selectedShared];
    void runBusy(t("dashboard.archiving", { count: sessionIds.length + folderIds.length }), async () => {
      try {
        await Promise.all(sessionIds.map((id) => props.onArchiveSession(id)));
        await Promise.all(folderIds.map((id) => archiveFolder(id, false)));
      } finally {
        clearSelection();
      }
    });
  };

  const renameFirst = () => {
    const sessionId = [...selectedSessions][0];
    if (sessionId) {
      const s = shownSessions.find((x) => x.localId === sessionId);
      if (s) setRenameTarget({ id: s.localId, name: s.title, type: "session" });
      return;
    }
    const folderId = [...selectedFolders][0] ?? [...selectedShared][0];
    const f = folderId ? [...shownFolders, ...sharedFolders].find((x) => x.localId === folderId) : undefined;
    if (f) setRenameTarget({ id: f.localId, name: f.title, type: "folder" });
  };

  const moveSelected = async (folderId: string) => {
    const ids = [...selectedSessions];
    setBusy({ label: t("dashboard.moving", { count: ids.length }) });
    try {
      await props.onMoveSessionsToFolder(ids, folderId);
      setSelectedSessions(new Set());
    } finally {
      setBusy(null);
    }
  };

  // Drag and drop: the ids belong to one drag and are forgotten when it ends.
  const onDragStart = (event: React.DragEvent, localId: string) => {
    const ids = selectedSessions.has(localId) ? [...selectedSessions] : [localId];
    dragIds.current = ids;
    event.dataTransfer.setData(SESSION_DRAG_TYPE, JSON.stringify(ids));
    event.dataTransfer.effectAllowed = "move";
    const forget = () => {
      // A drop handler runs before dragend; it has taken the ids already.
      dragIds.current = [];
      document.removeEventListener("dragend", forget, true);
    };
    document.addEventListener("dragend", forget, true);
  };
  const onDropOnFolder = (folderId: string) => {
    const ids = dragIds.current;
    dragIds.current = [];
    if (ids.length === 0) return;
    void (async () => {
      try {
        await props.onMoveSessionsToFolder(ids, folderId);
        setSelectedSessions((s) => {
          const next = new Set(s);
          for (const id of ids) next.delete(id);
          return next;
        });
        toast.success(t("toast.sessionsMoved", { count: ids.length }));
      } catch (error) {
        log.warn("Failed to move sessions to folder via drag", error);
        toast.error(t("toast.sessionsMoveFailed"));
      }
    })();
  };

  const sessionActions: SessionActions = {
    onOpen: props.onOpenSession,
    onCopyId: props.onCopySessionId,
    onRequestProNotes: props.onRequestProNotes,
    onArchive: (id) => void props.onArchiveSession(id),
    onDragStart,
    onSupplementary: setSupplementaryId,
    onMove: (id) => {
      selectOnly("sessions", new Set([id]));
      setMoveOpen(true);
    },
    onRename: (id) => {
      const s = shownSessions.find((x) => x.localId === id);
      if (s) setRenameTarget({ id: s.localId, name: s.title, type: "session" });
    },
  };

  const clearSearch = () => props.onSearchQueryChange("");
  const sessionColSpan = SESSION_COLUMNS.length + 2;
  const noResults = (variant: "table" | "grid", colSpan: number) => (
    <EmptyState
      variant={variant}
      colSpan={colSpan}
      title={t("common.noResults")}
      description={t("common.nothingMatched", { query: searchQuery })}
      actionLabel={t("common.clearSearch")}
      onAction={clearSearch}
    />
  );

  const foldersKnown = !props.foldersFailed && !(props.foldersSyncing && folders.length === 0);
  const sessionsKnown = searching
    ? mode !== "pending" && mode !== "failed"
    : !props.sessionsFailed && !(props.sessionsSyncing && sessions.length === 0);
  const sessionVariant = sessionView === "grid" ? "grid" : "table";
  let sessionItems: React.ReactNode;
  if (mode === "failed") {
    sessionItems = (
      <EmptyState
        variant={sessionVariant}
        colSpan={sessionColSpan}
        title={t("common.searchFailed")}
        description={t("common.searchFailedDescription")}
      />
    );
  } else if (shownSessions.length === 0) {
    sessionItems = searching ? (
      noResults(sessionVariant, sessionColSpan)
    ) : (
      <EmptyState
        variant={sessionVariant}
        colSpan={sessionColSpan}
        title={t("dashboard.noSessions")}
        description={t("dashboard.noSessionsDescription")}
        actionLabel={t("dashboard.newSession")}
        onAction={props.onRecord}
      />
    );
  } else {
    sessionItems = shownSessions.map((session) => {
      const item = {
        session,
        actions: sessionActions,
        selection: {
          selected: selectedSessions.has(session.localId),
          onSelectChange: (checked: boolean) => toggleSession(session.localId, checked),
          disabled: sessionsLocked,
        },
        noteStatus: noteStatuses.get(session.localId) ?? "none",
      };
      return sessionView === "grid" ? (
        <SessionCard key={session.localId} {...item} />
      ) : (
        <SessionRow key={session.localId} {...item} />
      );
    });
  }
  const shownSelected = shownSessions.filter((s) => selectedSessions.has(s.localId)).length;

  let sessionFooter: React.ReactNode = null;
  if (searching) {
    const sp = props.searchPagination;
    if (sp && sp.total > sessionsPerPage) {
      sessionFooter = (
        <PaginationBar
          page={searchPage}
          totalPages={Math.max(1, sp.lastPage)}
          totalCount={sp.total}
          perPage={sessionsPerPage}
          showTotal={false}
          onPageChange={(p) => {
            setSearchPage(p);
            props.onSearchPageChange(p);
          }}
          onPerPageChange={props.onSessionsPerPageChange}
        />
      );
    }
  } else if (props.sessionsPagination) {
    sessionFooter = (
      <PaginationBar
        page={props.sessionsPage}
        totalPages={Math.max(1, props.sessionsPagination.lastPage)}
        totalCount={props.sessionsPagination.total}
        perPage={sessionsPerPage}
        showTotal={false}
        onPageChange={props.onSessionsPageChange}
        onPerPageChange={props.onSessionsPerPageChange}
      />
    );
  }
  const sessionsCount = (searching ? props.searchPagination?.total : props.sessionsPagination?.total) ?? 0;

  const folderVariant = folderView === "grid" ? "grid" : "table";
  const folderColSpan = FOLDER_COLUMNS.length + 2;
  const folderItems =
    folderPageItems.length === 0 ? (
      searching ? (
        noResults(folderVariant, folderColSpan)
      ) : (
        <EmptyState
          variant={folderVariant}
          colSpan={folderColSpan}
          title={t("dashboard.noFolders")}
          description={t("dashboard.noFoldersDescription")}
          actionLabel={t("dashboard.newFolder")}
          onAction={() => openCreate()}
        />
      )
    ) : (
      folderPageItems.map((folder) => {
        const item = {
          folder,
          sessionCount: folderSessionCounts[folder.localId] ?? 0,
          selected: selectedFolders.has(folder.localId),
          selectDisabled: foldersLocked,
          onSelectChange: (checked: boolean) => toggleFolder(folder.localId, checked),
          onDrop: onDropOnFolder,
          onClick: props.onNavigateToFolder,
          onOpen: props.onNavigateToFolder,
          onArchive: (id: string) => void archiveFolder(id, true),
          onRename: (id: string) => {
            const f = folders.find((x) => x.localId === id);
            if (f) setRenameTarget({ id: f.localId, name: f.title, type: "folder" });
          },
          onRecordLocally: props.onRecordIntoFolder,
        };
        return folderView === "grid" ? (
          <FolderCard key={folder.localId} {...item} />
        ) : (
          <FolderRow key={folder.localId} {...item} currentUserName={props.currentUserName} />
        );
      })
    );
  const foldersSelectedShown = shownFolders.filter((f) => selectedFolders.has(f.localId)).length;
  const showShared = sharedFolders.length > 0 || isInstructor;
  const sharedTitle = isInstructor ? t("dashboard.ownedSharedFolders") : t("dashboard.sharedFolders");

  const supplementarySession = supplementaryId
    ? (shownSessions.find((s) => s.localId === supplementaryId) ?? null)
    : null;

  return (
    <TooltipProvider delayDuration={300}>
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto md:overflow-hidden">
        <header className="flex flex-col gap-4 px-4 pt-6 sm:px-8">
          <div className="flex flex-wrap items-center justify-between gap-3">
            <h1 className="font-heading text-2xl font-semibold">
              {t("dashboard.welcome", { name: props.firstName || "there" })}
            </h1>
            {searchBoxShown ? (
              <SearchBox
                ref={searchRef}
                className="w-full sm:w-72"
                query={searchQuery}
                onQueryChange={props.onSearchQueryChange}
                searchHistory={props.searchHistory}
                onRemoveSearch={props.onRemoveSearch}
                historyContainerId="dashboard-search-history"
              />
            ) : null}
          </div>
          <div
            role="menubar"
            aria-label={t("dashboard.actions")}
            className="grid grid-cols-3 gap-3 sm:flex sm:flex-row"
          >
            <DashboardActionTile
              label={t("dashboard.record")}
              subtitle={t("dashboard.recordSub")}
              tooltip={t("dashboard.recordTooltip")}
              icon={<MicIcon />}
              onClick={props.onRecord}
              className="bg-action-record-bg text-action-record-fg"
              buttonAttributes={{ "data-tour": "record-button", role: "menuitem" }}
            />
            <DashboardActionTile
              label={t("dashboard.upload")}
              subtitle={t("dashboard.uploadSub")}
              tooltip={t("dashboard.uploadTooltip")}
              icon={<UploadIcon />}
              onClick={props.onUpload}
              className="bg-action-upload-bg text-action-upload-fg"
              buttonAttributes={{ "data-tour": "upload-button", role: "menuitem" }}
            />
            <DashboardActionTile
              label={t("dashboard.newFolder")}
              subtitle={t("dashboard.newFolderSub")}
              tooltip={t("dashboard.newFolderTooltip")}
              icon={<FolderPlusIcon />}
              onClick={() => openCreate()}
              className="bg-action-folder-bg text-action-folder-fg"
              buttonAttributes={{ "data-tour": "new-folder-button", role: "menuitem" }}
            />
          </div>
          {props.uploadsInProgress}
        </header>

        {narrow ? (
          <nav aria-label={t("dashboard.sections")} className="flex flex-col gap-2 px-4 py-4">
            {showShared ? (
              <ViewAllButton
                title={sharedTitle}
                count={foldersKnown ? sharedFolders.length : undefined}
                onViewAll={props.onViewAllSharedFolders}
              />
            ) : null}
            <ViewAllButton
              title={t("dashboard.myFolders")}
              count={foldersKnown ? shownFolders.length : undefined}
              onViewAll={props.onViewAllFolders}
            />
            <ViewAllButton
              title={t("dashboard.mySessions")}
              count={sessionsKnown ? sessionsCount : undefined}
              onViewAll={props.onViewAllSessions}
            />
          </nav>
        ) : (
          <div
            data-slot="dashboard-sections"
            className={cn(
              "flex flex-col gap-6 px-4 pt-4 sm:px-8 md:min-h-0 md:flex-1 md:overflow-y-auto",
              total > 0 || busy ? "pb-24" : "pb-4",
            )}
          >
            {showShared ? (
              <div data-tour="shared-folders-section">
                <SharedFoldersSection
                  sharedFolders={sharedFolders}
                  sharedFolderSessionCounts={props.sharedFolderSessionCounts}
                  sharedFoldersSyncing={props.sharedFoldersSyncing}
                  sharedFoldersFailed={props.foldersFailed}
                  onRetry={props.onRetryFolders}
                  isInstructor={isInstructor}
                  currentUserName={props.currentUserName}
                  isSearching={searching}
                  searchQuery={searchQuery}
                  searchMatchingFolderIds={props.searchMatchingFolderIds}
                  selectedSharedFolderIds={selectedShared}
                  selectAllDisabled={sharedLocked}
                  onSelectChange={toggleShared}
                  onSelectAllChange={(ids) => (ids.size > 0 ? selectOnly("shared", ids) : setSelectedShared(new Set()))}
                  onViewAll={props.onViewAllSharedFolders}
                  onNavigateToFolder={props.onNavigateToFolder}
                  onArchiveFolder={props.onArchiveFolder}
                  onRenameStart={(target) => setRenameTarget({ ...target, type: "folder" })}
                  onNavigateToInstructorKestrum={props.onNavigateToInstructorKestrum}
                  onDropOnFolder={onDropOnFolder}
                  onClearSearch={clearSearch}
                  onShareDialogOpen={() => openCreate(true)}
                  onManageSharing={props.onManageSharing}
                />
              </div>
            ) : null}
            <div data-tour="folders-section">
              <LibrarySection
                title={t("dashboard.myFolders")}
                count={shownFolders.length}
                columns={FOLDER_COLUMNS}
                sort={folderSort}
                onSortChange={setFolderSort}
                onViewAll={props.onViewAllFolders}
                onSelectAll={(checked) =>
                  checked
                    ? selectOnly("folders", new Set(shownFolders.map((f) => f.localId)))
                    : setSelectedFolders(new Set())
                }
                allSelected={shownFolders.length > 0 && foldersSelectedShown === shownFolders.length}
                someSelected={foldersSelectedShown > 0}
                selectAllDisabled={foldersLocked}
                currentView={folderView}
                onViewChange={setFolderView}
                loading={props.foldersSyncing && folders.length === 0}
                loadingRows={folderPerPage}
                loadFailed={props.foldersFailed}
                onRetry={props.onRetryFolders}
                footer={
                  !searching && shownFolders.length > 0 ? (
                    <PaginationBar
                      page={currentFolderPage}
                      totalPages={folderPages}
                      totalCount={shownFolders.length}
                      perPage={folderPerPage}
                      showTotal={false}
                      onPageChange={setFolderPage}
                      onPerPageChange={(n) => {
                        setFolderPerPage(n);
                        setFolderPage(1);
                      }}
                    />
                  ) : null
                }
              >
                {folderItems}
              </LibrarySection>
            </div>
            <div data-tour="sessions-table">
              <LibrarySection
                title={t("dashboard.mySessions")}
                count={sessionsCount}
                columns={SESSION_COLUMNS}
                sort={effectiveSort(sessionSort, searching)}
                onSortChange={setSessionSort}
                disabledSortKeys={
                  searching
                    ? SESSION_COLUMNS.filter((c) => c.sortable && !isServerSortable(c.key)).map((c) => c.key)
                    : []
                }
                disabledSortLabel={t("dashboard.sortUnavailableDuringSearch")}
                onViewAll={props.onViewAllSessions}
                onSelectAll={(checked) =>
                  checked
                    ? selectOnly("sessions", new Set(shownSessions.map((s) => s.localId)))
                    : setSelectedSessions(new Set())
                }
                allSelected={shownSessions.length > 0 && shownSelected === shownSessions.length}
                someSelected={shownSelected > 0}
                selectAllDisabled={sessionsLocked}
                currentView={sessionView}
                onViewChange={setSessionView}
                loading={(props.sessionsSyncing && sessions.length === 0 && !searching) || mode === "pending"}
                loadingRows={sessionsPerPage}
                loadFailed={!searching && props.sessionsFailed}
                onRetry={props.onRetrySessions}
                footer={sessionFooter}
              >
                {sessionItems}
              </LibrarySection>
            </div>
          </div>
        )}
      </div>

      <SelectionBar
        selectedCount={total}
        isLoading={busy !== null}
        loadingLabel={busy?.label ?? ""}
        onClearSelection={clearSelection}
        onRename={renameFirst}
        onMove={() => setMoveOpen(true)}
        onArchive={archiveSelection}
      />

      <CreateFolderDialog
        open={createOpen}
        onOpenChange={(open) => (open ? openCreate() : closeCreate())}
        onConfirm={props.onCreateFolder}
        submitLocked={props.folderDialogSubmitLocked}
        dismissalLocked={props.folderDialogSubmitLocked}
        isInstructor={isInstructor}
        defaultShared={createShared}
        onSearch={props.onSearchStudentsForShare}
        onInviteStudents={props.onInviteStudents}
      />
      <MoveToFolderDialog
        open={moveOpen}
        onOpenChange={setMoveOpen}
        folders={isInstructor ? [...folders, ...sharedFolders] : folders}
        sessionCount={selectedSessions.size}
        onConfirm={moveSelected}
        onCreateFolder={() => openCreate()}
      />
      <RenameDialog
        open={renameTarget !== null}
        onOpenChange={(open) => {
          if (!open) setRenameTarget(null);
        }}
        currentName={renameTarget?.name ?? ""}
        itemType={renameTarget?.type ?? "session"}
        onConfirm={async (name) => {
          if (!renameTarget) return;
          if (renameTarget.type === "folder") await props.onRenameFolder(renameTarget.id, name);
          else await props.onRenameSession(renameTarget.id, name);
          setRenameTarget(null);
        }}
      />
      <SupplementaryHost
        sessionId={supplementaryId}
        session={supplementarySession}
        onClose={() => setSupplementaryId(null)}
        onUploadSupplementary={props.onUploadSupplementary}
        onDeleteSupplementary={props.onDeleteSupplementary}
        onDownloadSupplementary={props.onDownloadSupplementary}
      />
    </TooltipProvider>
  );
}
