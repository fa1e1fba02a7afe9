// The dashboard section of shared folders: the dashboard's search narrows it,
// the list table sorts and pages it; the dashboard holds its selection.
import * as React from "react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import type { LocalFolder } from "../../data/library/folders";
import { PaginationBar } from "@shell/ui/lists/bars";
import type { LibraryColumn } from "@shell/ui/lists/columns";
import { FolderItem, folderCreatedAt, folderRights } from "./folderItems";
import { LibrarySection, type LibraryView } from "@shell/ui/lists/sections";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { useListTable } from "@shell/ui/lists/listTable";
import { filterFoldersForSearch, timeValue, type SortValue } from "@shell/ui/lists/sort";

const log = createLogger("SharedFoldersSection");

const NAME: LibraryColumn = { key: "name", labelKey: "dashboard.name", className: "w-full min-w-40", sortable: true };
const OWNER: LibraryColumn = {
  key: "sharedBy",
  labelKey: "dashboard.folderOwner",
  className: "hidden w-44 @6xl:table-cell",
  sortable: true,
};
const SHARED_WITH: LibraryColumn = {
  key: "sharedWith",
  labelKey: "dashboard.sharedWith",
  className: "hidden w-36 @5xl:table-cell",
  sortable: true,
};
const RECORD: LibraryColumn = {
  key: "actions",
  labelKey: "dashboard.record",
  className: "hidden w-44 @2xl:table-cell",
};
const SESSIONS: LibraryColumn = {
  key: "sessions",
  labelKey: "dashboard.sessions",
  className: "hidden w-36 @xl:table-cell",
  sortable: true,
};
const CREATED: LibraryColumn = {
  key: "created",
  labelKey: "dashboard.created",
  className: "hidden w-40 @3xl:table-cell",
  sortable: true,
};

const SORT_KEYS = ["name", "sharedBy", "sharedWith", "sessions", "created"] as const;
const folderId = (f: LocalFolder) => f.localId;

export function sharedFolderColumns(withRecord: boolean): LibraryColumn[] {
  return withRecord
    ? [NAME, OWNER, SHARED_WITH, RECORD, SESSIONS, CREATED]
    : [NAME, OWNER, SHARED_WITH, SESSIONS, CREATED];
}

export interface SharedFoldersSectionProps {
  sharedFolders: readonly LocalFolder[];
  sharedFolderSessionCounts: Readonly<Record<string, number>>;
  sharedFoldersSyncing: boolean;
  sharedFoldersFailed?: boolean;
  onRetry?(): void;
  isInstructor: boolean;
  currentUserName?: string;
  isSearching: boolean;
  searchQuery: string;
  searchMatchingFolderIds: readonly string[];
  selectedSharedFolderIds: ReadonlySet<string>;
  selectAllDisabled: boolean;
  onSelectChange: (folderId: string, checked: boolean) => void;
  onSelectAllChange: (ids: Set<string>) => void;
  onViewAll: () => void;
  onNavigateToFolder: (folderId: string) => void;
  onArchiveFolder: (folderId: string) => Promise<unknown>;
  onRenameStart: (target: { id: string; name: string }) => void;
  onNavigateToInstructorKestrum: (folderId: string) => void;
  onDropOnFolder: (folderId: string) => void;
  onClearSearch: () => void;
  onShareDialogOpen: () => void;
  onManageSharing?: (folderId: string, title: string) => void;
}

export function SharedFoldersSection(props: SharedFoldersSectionProps) {
  const {
    sharedFolders,
    sharedFolderSessionCounts: counts,
    sharedFoldersSyncing,
    isInstructor,
    currentUserName,
    isSearching,
    searchQuery,
    searchMatchingFolderIds,
    selectedSharedFolderIds: selected,
    selectAllDisabled,
  } = props;
  const { t } = useTranslation();
  const [view, setView] = React.useState<LibraryView>("list");

  const withRecord = React.useMemo(() => sharedFolders.some((f) => folderRights(f).canRecord), [sharedFolders]);
  const columns = sharedFolderColumns(withRecord);

  const valueOf = React.useCallback(
    (f: LocalFolder, key: string): SortValue => {
      switch (key) {
        case "name":
          return f.title;
        case "sharedBy":
          return f.sharedBy ?? null;
        case "sharedWith":
          return f.sharedWithCount ?? 0;
        case "sessions":
          return counts[f.localId] ?? 0;
        case "created":
          return timeValue(folderCreatedAt(f));
        default:
          return null;
      }
    },
    [counts],
  );
  // The dashboard's search narrows the list; the table sorts and pages it.
  const narrowed = React.useMemo(
    () => (isSearching ? filterFoldersForSearch(sharedFolders, searchQuery, searchMatchingFolderIds) : sharedFolders),
    [sharedFolders, isSearching, searchQuery, searchMatchingFolderIds],
  );
  const table = useListTable({ items: narrowed, getId: folderId, sortKeys: SORT_KEYS, valueOf, pageSize: 5 });
  const list = table.shown;
  const pageItems = table.pageItems;

  // Any change of the query, typed or cleared, goes back to page 1.
  const [seenQuery, setSeenQuery] = React.useState(searchQuery);
  if (seenQuery !== searchQuery) {
    setSeenQuery(searchQuery);
    table.setPage(1);
  }

  const inList = list.filter((f) => selected.has(f.localId)).length;
  const allSelected = list.length > 0 && inList === list.length;
  const someSelected = inList > 0 && !allSelected;

  const find = (id: string) => list.find((f) => f.localId === id);
  const archive = async (id: string) => {
    try {
      await props.onArchiveFolder(id);
      toast.success(t("toast.folderArchived"));
    } catch (error) {
      log.warn("Failed to archive shared folder", error);
      toast.error(t("toast.folderArchiveFailed"));
    }
  };
  const rename = (id: string) => {
    const f = find(id);
    if (f) props.onRenameStart({ id: f.localId, name: f.title });
  };
  const share = props.onManageSharing
    ? (id: string) => {
        const f = find(id);
        if (f) props.onManageSharing!(f.localId, f.title);
      }
    : undefined;

  const colSpan = columns.length + 2;
  const variant = view === "grid" ? "grid" : "table";
  let items: React.ReactNode;
  if (pageItems.length === 0) {
    items = isSearching ? (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("common.noResults")}
        description={t("common.nothingMatched", { query: searchQuery })}
        actionLabel={t("common.clearSearch")}
        onAction={props.onClearSearch}
      />
    ) : isInstructor ? (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("dashboard.noSharedFoldersOwned")}
        description={t("dashboard.noSharedFoldersOwnedDescription")}
        actionLabel={t("dashboard.createSharedFolder")}
        onAction={props.onShareDialogOpen}
      />
    ) : (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("dashboard.noSharedFolders")}
        description={t("dashboard.noSharedFoldersDescription")}
      />
    );
  } else {
    items = pageItems.map((folder) => (
      <FolderItem
        key={folder.localId}
        variant={view}
        showRecordAction={withRecord}
        currentUserName={currentUserName}
        folder={folder}
        sessionCount={counts[folder.localId] ?? 0}
        selected={selected.has(folder.localId)}
        selectDisabled={selectAllDisabled}
        isReadOnly={!isInstructor}
        onSelectChange={(checked: boolean) => props.onSelectChange(folder.localId, checked)}
        onDrop={props.onDropOnFolder}
        onClick={props.onNavigateToFolder}
        onOpen={props.onNavigateToFolder}
        onArchive={(id: string) => void archive(id)}
        onRename={rename}
        onRecord={props.onNavigateToInstructorKestrum}
        onShare={share}
      />
    ));
  }

  return (
    <LibrarySection
      title={isInstructor ? t("dashboard.ownedSharedFolders") : t("dashboard.sharedFolders")}
      count={list.length}
      columns={columns}
      sort={table.sort}
      onSortChange={table.setSort}
      isReadOnly={!isInstructor}
      onSelectAll={
        isInstructor
          ? (checked) => props.onSelectAllChange(checked ? new Set(list.map((f) => f.localId)) : new Set())
          : undefined
      }
      allSelected={allSelected}
      someSelected={someSelected}
      selectAllDisabled={selectAllDisabled}
      currentView={view}
      onViewChange={setView}
      onViewAll={props.onViewAll}
      loading={sharedFoldersSyncing && sharedFolders.length === 0}
      loadingRows={table.pageSize}
      loadFailed={props.sharedFoldersFailed}
      onRetry={props.onRetry}
      sectionAttributes={{ "data-tour": "shared-folders-section" }}
      footer={
        !isSearching && list.length > 0 ? (
          <PaginationBar
            page={table.page}
            totalPages={table.pages}
            totalCount={list.length}
            perPage={table.pageSize}
            showTotal={false}
            onPageChange={table.setPage}
            onPerPageChange={table.setPageSize}
          />
        ) : null
      }
    >
      {items}
    </LibrarySection>
  );
}
