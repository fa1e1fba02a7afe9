// The dashboard's three lists: shared folders, my folders, my sessions. Each
// keeps only its columns and actions; the kit sorts, pages and draws.
import * as React from "react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { PaginationBar } from "@shell/ui/lists/bars";
import { SESSION_COLUMNS } from "@shell/ui/lists/columns";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { useListTable } from "@shell/ui/lists/listTable";
import { LibrarySection } from "@shell/ui/lists/sections";
import { ServedPagesFooter } from "../sessions/ServedPagesFooter";
import { effectiveSort, isServerSortable, sortItems, timeValue, type SortValue } from "@shell/ui/lists/sort";
import type { LocalFolder } from "../../data/library/folders";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import type { LocalSession } from "../../data/sessions/types";
import { FolderItem, folderCreatedAt } from "../lists/folderItems";
import { SessionItem } from "../lists/sessionItems";
import { SharedFoldersSection } from "../lists/SharedFoldersSection";
import { FOLDER_COLUMNS } from "./dashboardInputs";
import { useDashboard, useDashboardInputs, useDashboardStore } from "./dashboardStore";
import { useSectionCounts, useSelectedCount } from "./DashboardParts";
import { narrowedFolders, useDashboardActions } from "./useDashboardActions";
import { sessionValue } from "./viewState";

const EMPTY_STATUSES: ReadonlyMap<string, NoteStatus> = new Map();
const FOLDER_SORT_KEYS = ["name", "sessions", "created"] as const;
const folderId = (f: LocalFolder) => f.localId;
const UNSORTABLE_WHILE_SEARCHING = SESSION_COLUMNS.filter((c) => c.sortable && !isServerSortable(c.key)).map(
  (c) => c.key,
);

/** The no-results block of a search, with a way back to the whole list. */
function NoResults({ variant, colSpan }: { variant: "table" | "grid"; colSpan: number }) {
  const inputs = useDashboardInputs();
  const { t } = useTranslation();
  return (
    <EmptyState
      variant={variant}
      colSpan={colSpan}
      title={t("common.noResults")}
      description={t("common.nothingMatched", { query: inputs.searchQuery })}
      actionLabel={t("common.clearSearch")}
      onAction={() => inputs.onSearchQueryChange("")}
    />
  );
}

export function DashboardSections() {
  const inputs = useDashboardInputs();
  const total = useSelectedCount();
  const busy = useDashboard((s) => s.busy);
  const showShared = inputs.sharedFolders.length > 0 || (inputs.isInstructor ?? false);
  return (
    <div
      data-slot="dashboard-sections"
      className={cn(
        "flex flex-col gap-6 px-4 pt-4 sm:px-8 md:min-h-0 md:flex-1 md:overflow-y-auto",
        total > 0 || busy ? "pb-24" : "pb-4",
      )}
    >
      {showShared ? (
        <div data-tour="shared-folders-section">
          <SharedFoldersPart />
        </div>
      ) : null}
      <div data-tour="folders-section">
        <MyFoldersPart />
      </div>
      <div data-tour="sessions-table">
        <MySessionsPart />
      </div>
    </div>
  );
}

function SharedFoldersPart() {
  const inputs = useDashboardInputs();
  const store = useDashboardStore();
  const selected = useDashboard((s) => s.selectedShared);
  const locked = useDashboard((s) => s.selectedSessions.size > 0 || s.selectedFolders.size > 0);
  const actions = useDashboardActions();
  const { selectOnly, set, toggle } = store.getState();
  return (
    <SharedFoldersSection
      sharedFolders={inputs.sharedFolders}
      sharedFolderSessionCounts={inputs.sharedFolderSessionCounts}
      sharedFoldersSyncing={inputs.sharedFoldersSyncing}
      sharedFoldersFailed={inputs.foldersFailed}
      onRetry={inputs.onRetryFolders}
      isInstructor={inputs.isInstructor ?? false}
      currentUserName={inputs.currentUserName}
      isSearching={inputs.searchQuery.trim() !== ""}
      searchQuery={inputs.searchQuery}
      searchMatchingFolderIds={inputs.searchMatchingFolderIds}
      selectedSharedFolderIds={selected}
      selectAllDisabled={locked}
      onSelectChange={(id, checked) => toggle("shared", id, checked)}
      onSelectAllChange={(ids) => (ids.size > 0 ? selectOnly("shared", ids) : set({ selectedShared: new Set() }))}
      onViewAll={inputs.onViewAllSharedFolders}
      onNavigateToFolder={inputs.onNavigateToFolder}
      onArchiveFolder={inputs.onArchiveFolder}
      onRenameStart={(target) => set({ renameTarget: { ...target, type: "folder" } })}
      onNavigateToInstructorKestrum={inputs.onNavigateToInstructorKestrum}
      onDropOnFolder={actions.onDropOnFolder}
      onClearSearch={actions.clearSearch}
      onShareDialogOpen={() => actions.openCreate(true)}
      onManageSharing={inputs.onManageSharing}
    />
  );
}

function MyFoldersPart() {
  const inputs = useDashboardInputs();
  const { folderSessionCounts: counts } = inputs;
  const { t } = useTranslation();
  const store = useDashboardStore();
  const { set, selectOnly, toggle } = store.getState();
  const actions = useDashboardActions();
  const selected = useDashboard((s) => s.selectedFolders);
  const locked = useDashboard((s) => s.selectedSessions.size > 0 || s.selectedShared.size > 0);
  const view = useDashboard((s) => s.folderView);
  const sort = useDashboard((s) => s.folderSort);
  const page = useDashboard((s) => s.folderPage);
  const pageSize = useDashboard((s) => s.folderPerPage);
  const { searching } = useSectionCounts();

  const narrowed = React.useMemo(() => narrowedFolders(inputs), [inputs]);
  const valueOf = React.useCallback(
    (f: LocalFolder, key: string): SortValue => {
      if (key === "name") return f.title;
      if (key === "sessions") return counts[f.localId] ?? 0;
      if (key === "created") return timeValue(folderCreatedAt(f));
      return null;
    },
    [counts],
  );
  const paging = React.useMemo(() => ({ page, pageSize }), [page, pageSize]);
  const list = useListTable({
    items: narrowed,
    getId: folderId,
    sortKeys: FOLDER_SORT_KEYS,
    valueOf,
    sort,
    onSortChange: (next) => set({ folderSort: next }),
    paging,
    onPagingChange: (next) => set({ folderPage: next.page, folderPerPage: next.pageSize }),
  });
  const shown = list.shown;
  const selectedShown = shown.filter((f) => selected.has(f.localId)).length;

  const variant = view === "grid" ? "grid" : "table";
  const colSpan = FOLDER_COLUMNS.length + 2;
  let items: React.ReactNode;
  if (list.pageItems.length === 0) {
    items = searching ? (
      <NoResults variant={variant} colSpan={colSpan} />
    ) : (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("dashboard.noFolders")}
        description={t("dashboard.noFoldersDescription")}
        actionLabel={t("dashboard.newFolder")}
        onAction={() => actions.openCreate()}
      />
    );
  } else {
    items = list.pageItems.map((folder) => (
      <FolderItem
        key={folder.localId}
        variant={view}
        folder={folder}
        sessionCount={counts[folder.localId] ?? 0}
        selected={selected.has(folder.localId)}
        selectDisabled={locked}
        onSelectChange={(checked) => toggle("folders", folder.localId, checked)}
        onDrop={actions.onDropOnFolder}
        onClick={inputs.onNavigateToFolder}
        onOpen={inputs.onNavigateToFolder}
        onArchive={(id) => void actions.archiveFolder(id, true)}
        onRename={actions.renameFolder}
        onRecordLocally={inputs.onRecordIntoFolder}
        currentUserName={inputs.currentUserName}
      />
    ));
  }

  return (
    <LibrarySection
      title={t("dashboard.myFolders")}
      count={shown.length}
      columns={FOLDER_COLUMNS}
      sort={sort}
      onSortChange={list.setSort}
      onViewAll={inputs.onViewAllFolders}
      onSelectAll={(checked) =>
        checked ? selectOnly("folders", new Set(shown.map(folderId))) : set({ selectedFolders: new Set() })
      }
      allSelected={shown.length > 0 && selectedShown === shown.length}
      someSelected={selectedShown > 0}
      selectAllDisabled={locked}
      currentView={view}
      onViewChange={(next) => set({ folderView: next })}
      loading={inputs.foldersSyncing && inputs.folders.length === 0}
      loadingRows={pageSize}
      loadFailed={inputs.foldersFailed}
      onRetry={inputs.onRetryFolders}
      footer={
        !searching && shown.length > 0 ? (
          <PaginationBar
            page={list.page}
            totalPages={list.pages}
            totalCount={shown.length}
            perPage={pageSize}
            showTotal={false}
            onPageChange={list.setPage}
            onPerPageChange={list.setPageSize}
          />
        ) : null
      }
    >
      {items}
    </LibrarySection>
  );
}

function MySessionsPart() {
  const inputs = useDashboardInputs();
  const { sessions, searchResults, sessionsPerPage, noteStatuses = EMPTY_STATUSES } = inputs;
  const { t } = useTranslation();
  const store = useDashboardStore();
  const { set, selectOnly, toggle } = store.getState();
  const { sessionActions } = useDashboardActions();
  const selected = useDashboard((s) => s.selectedSessions);
  const locked = useDashboard((s) => s.selectedFolders.size > 0 || s.selectedShared.size > 0);
  const view = useDashboard((s) => s.sessionView);
  const sort = useDashboard((s) => s.sessionSort);
  const searchPage = useDashboard((s) => s.searchPage);
  const { searching, mode, sessionsCount } = useSectionCounts();

  // One service page at a time; the page shown is sorted here, a search by the service.
  const shown = React.useMemo<readonly LocalSession[]>(
    () => (searching ? (searchResults ?? []) : sortItems(sessions, sort, sessionValue)),
    [searching, searchResults, sessions, sort],
  );
  const selectedShown = shown.filter((s) => selected.has(s.localId)).length;

  const variant = view === "grid" ? "grid" : "table";
  const colSpan = SESSION_COLUMNS.length + 2;
  let items: React.ReactNode;
  if (mode === "failed") {
    items = (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("common.searchFailed")}
        description={t("common.searchFailedDescription")}
      />
    );
  } else if (shown.length === 0) {
    items = searching ? (
      <NoResults variant={variant} colSpan={colSpan} />
    ) : (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("dashboard.noSessions")}
        description={t("dashboard.noSessionsDescription")}
        actionLabel={t("dashboard.newSession")}
        onAction={inputs.onRecord}
      />
    );
  } else {
    items = shown.map((session) => (
      <SessionItem
        key={session.localId}
        variant={view}
        session={session}
        actions={sessionActions}
        selection={{
          selected: selected.has(session.localId),
          onSelectChange: (checked: boolean) => toggle("sessions", session.localId, checked),
          disabled: locked,
        }}
        noteStatus={noteStatuses.get(session.localId) ?? "none"}
      />
    ));
  }

  const footer = (
    <ServedPagesFooter
      searching={searching}
      searchPage={searchPage}
      searchPagination={inputs.searchPagination}
      sessionsPage={inputs.sessionsPage}
      sessionsPagination={inputs.sessionsPagination}
      perPage={sessionsPerPage}
      showTotal={false}
      onSearchPageChange={(p) => {
        set({ searchPage: p });
        inputs.onSearchPageChange(p);
      }}
      onSessionsPageChange={inputs.onSessionsPageChange}
      onPerPageChange={inputs.onSessionsPerPageChange}
    />
  );

  return (
    <LibrarySection
      title={t("dashboard.mySessions")}
      count={sessionsCount}
      columns={SESSION_COLUMNS}
      sort={effectiveSort(sort, searching)}
      onSortChange={(next) => set({ sessionSort: next })}
      disabledSortKeys={searching ? UNSORTABLE_WHILE_SEARCHING : []}
      disabledSortLabel={t("dashboard.sortUnavailableDuringSearch")}
      onViewAll={inputs.onViewAllSessions}
      onSelectAll={(checked) =>
        checked ? selectOnly("sessions", new Set(shown.map((s) => s.localId))) : set({ selectedSessions: new Set() })
      }
      allSelected={shown.length > 0 && selectedShown === shown.length}
      someSelected={selectedShown > 0}
      selectAllDisabled={locked}
      currentView={view}
      onViewChange={(next) => set({ sessionView: next })}
      loading={(inputs.sessionsSyncing && sessions.length === 0 && !searching) || mode === "pending"}
      loadingRows={sessionsPerPage}
      loadFailed={!searching && inputs.sessionsFailed}
      onRetry={inputs.onRetrySessions}
      footer={footer}
    >
      {items}
    </LibrarySection>
  );
}
