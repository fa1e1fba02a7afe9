// A full-page list of folders: search, sort, paging and selection in memory.
import { ListSearchField, PageHeader } from "@shell/ui/lists/pageHeader";
import * as React from "react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { useDateFormat } from "@shell/lib/format";
import { createLogger } from "@shell/lib/logger";
import { TooltipProvider } from "@shell/ui/tooltip";
import type { LocalFolder } from "../../data/library/folders";
import { PaginationBar, SelectionBar } from "@shell/ui/lists/bars";
import type { LibraryColumn } from "@shell/ui/lists/columns";
import { FolderItem, folderCreatedAt, folderRights } from "../lists/folderItems";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { LibrarySection, LibrarySkeleton, ViewToggle, type LibraryView } from "@shell/ui/lists/sections";
import { useListTable } from "@shell/ui/lists/listTable";
import { timeValue, type SortValue } from "@shell/ui/lists/sort";
import { ShareFolderDialog, type ShareFolderDialogProps } from "../sharing/FolderAccessDialog";
import { RenameDialog } from "./RenameDialog";

const log = createLogger("FoldersAllView");

type ShareOperations = Pick<
  ShareFolderDialogProps,
  "onLoadAccess" | "onGrantAccess" | "onRevokeAccess" | "onSearch" | "onInviteStudents"
>;

export interface FoldersAllViewProps extends Partial<ShareOperations> {
  title: string;
  folders: readonly LocalFolder[];
  sessionCounts: Readonly<Record<string, number>>;
  loading: boolean;
  /** The list's load failed: a retry, never "No folders created.". */
  loadFailed?: boolean;
  onRetry?(): void;
  isShared: boolean;
  isInstructor: boolean;
  currentUserName: string;
  onNavigateBack(): void;
  onNavigateToFolder(id: string): void;
  onArchiveFolder(id: string): Promise<unknown>;
  onRenameFolder(id: string, title: string): Promise<unknown>;
  onRecord?: (id: string) => void;
}

const col = (key: string, labelKey: string, className: string, sortable = false): LibraryColumn => ({
  key,
  labelKey,
  className,
  sortable,
});

const SORT_KEYS = ["name", "sessions", "created"] as const;
const folderId = (f: LocalFolder) => f.localId;
const titleMatches = (f: LocalFolder, needle: string) => f.title.toLowerCase().includes(needle);

export function foldersAllColumns(isShared: boolean, withRecord: boolean): LibraryColumn[] {
  return [
    col("name", "dashboard.name", "w-full min-w-40", true),
    ...(isShared
      ? [
          col("owner", "dashboard.folderOwner", "hidden w-44 @6xl:table-cell"),
          col("sharedWith", "dashboard.sharedWith", "hidden w-36 @5xl:table-cell"),
          ...(withRecord ? [col("record", "dashboard.record", "hidden w-44 @2xl:table-cell")] : []),
        ]
      : []),
    col("sessions", "dashboard.sessions", "hidden w-36 @xl:table-cell", true),
    col("created", "dashboard.created", "hidden w-40 @3xl:table-cell", true),
  ];
}

export function FoldersAllView(props: FoldersAllViewProps) {
  const { folders, sessionCounts, isShared, isInstructor } = props;
  const { t } = useTranslation();
  useDateFormat();
  const [view, setView] = React.useState<LibraryView>("list");
  const [renameTarget, setRenameTarget] = React.useState<{ id: string; name: string } | null>(null);
  const [shareTarget, setShareTarget] = React.useState<{ id: string; name: string } | null>(null);
  const [busy, setBusy] = React.useState<string | null>(null);

  const canSelect = !isShared || isInstructor;
  const valueOf = React.useCallback(
    (f: LocalFolder, key: string): SortValue => {
      if (key === "name") return f.title;
      if (key === "sessions") return sessionCounts[f.localId] ?? 0;
      if (key === "created") return timeValue(folderCreatedAt(f));
      return null;
    },
    [sessionCounts],
  );
  const list = useListTable({
    items: folders,
    getId: folderId,
    sortKeys: SORT_KEYS,
    valueOf,
    matches: titleMatches,
  });
  const { query, needle, sort, page: current, pages, pageSize, pageItems, selected: selection } = list;
  const sorted = list.shown;
  const withRecord = isShared && folders.some((f) => folderRights(f).canRecord);
  const columns = foldersAllColumns(isShared, withRecord);
  const find = (id: string) => sorted.find((f) => f.localId === id);

  const archive = async (id: string) => {
    try {
      await props.onArchiveFolder(id);
      toast.success(t("toast.folderArchived"));
    } catch (error) {
      log.warn("Failed to archive folder", error);
      toast.error(t("toast.folderArchiveFailed"));
    }
  };
  const archiveSelection = async () => {
    const ids = [...selection];
    setBusy(t("dashboard.archiving", { count: ids.length }));
    try {
      await Promise.all(ids.map((id) => props.onArchiveFolder(id)));
      list.clearSelection();
    } catch (error) {
      log.warn("Failed to archive folders", error);
    } finally {
      setBusy(null);
    }
  };
  const rename = (id: string) => {
    const f = find(id);
    if (f) setRenameTarget({ id: f.localId, name: f.title });
  };
  const shareOps: ShareOperations | null =
    props.onLoadAccess && props.onGrantAccess && props.onRevokeAccess && props.onSearch && props.onInviteStudents
      ? {
          onLoadAccess: props.onLoadAccess,
          onGrantAccess: props.onGrantAccess,
          onRevokeAccess: props.onRevokeAccess,
          onSearch: props.onSearch,
          onInviteStudents: props.onInviteStudents,
        }
      : null;

  const items = pageItems.map((folder) => (
    <FolderItem
      key={folder.localId}
      variant={view}
      folder={folder}
      sessionCount={sessionCounts[folder.localId] ?? 0}
      selected={selection.has(folder.localId)}
      isReadOnly={!canSelect}
      onSelectChange={(checked) => list.setSelected(folder.localId, checked)}
      onDrop={() => undefined}
      onClick={props.onNavigateToFolder}
      onOpen={props.onNavigateToFolder}
      onArchive={(id) => void archive(id)}
      onRename={rename}
      onRecord={props.onRecord}
      onShare={
        shareOps
          ? (id) => {
              const f = find(id);
              if (f) setShareTarget({ id: f.localId, name: f.title });
            }
          : undefined
      }
      showRecordAction={withRecord}
      currentUserName={props.currentUserName}
    />
  ));

  let body: React.ReactNode;
  if (props.loadFailed) body = <LoadFailed className="py-16" onRetry={props.onRetry} />;
  else if (props.loading && folders.length === 0) body = <LibrarySkeleton rows={pageSize} />;
  else if (sorted.length === 0) {
    body = (
      <EmptyState
        variant="page"
        title={needle ? t("common.noResults") : t("dashboard.noFolders")}
        description={needle ? t("common.nothingMatched", { query }) : t("dashboard.noFoldersDescription")}
      />
    );
  } else {
    body = (
      <LibrarySection
        title={props.title}
        count={sorted.length}
        columns={columns}
        sort={sort}
        onSortChange={list.setSort}
        isReadOnly={!canSelect}
        onSelectAll={canSelect ? list.selectPage : undefined}
        allSelected={list.allOnPageSelected}
        someSelected={list.someOnPageSelected}
        currentView={view}
        onViewChange={setView}
        showHeader={false}
        footer={
          <PaginationBar
            page={current}
            totalPages={pages}
            totalCount={sorted.length}
            perPage={pageSize}
            onPageChange={list.setPage}
            onPerPageChange={list.setPageSize}
          />
        }
      >
        {items}
      </LibrarySection>
    );
  }

  return (
    <TooltipProvider delayDuration={300}>
      <div
        className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-6 pb-24 sm:px-8"
        data-slot="folders-all"
      >
        <PageHeader title={props.title} onBack={props.onNavigateBack}>
          <ViewToggle view={view} onViewChange={setView} />
          <ListSearchField
            value={query}
            onChange={list.setQuery}
            placeholder={t("dashboard.searchPlaceholder")}
            ariaLabel={t("dashboard.searchAriaLabel")}
          />
        </PageHeader>
        {canSelect ? null : <span className="sr-only">{t("dashboard.select")}</span>}
        {body}
      </div>
      <SelectionBar
        selectedCount={selection.size}
        isLoading={busy !== null}
        loadingLabel={busy ?? ""}
        onClearSelection={list.clearSelection}
        onRename={() => {
          const first = [...selection][0];
          if (first) rename(first);
        }}
        onMove={() => undefined}
        onArchive={() => void archiveSelection()}
        showMove={false}
      />
      <RenameDialog
        open={renameTarget !== null}
        onOpenChange={(open) => {
          if (!open) setRenameTarget(null);
        }}
        currentName={renameTarget?.name ?? ""}
        itemType="folder"
        onConfirm={async (name) => {
          if (!renameTarget) return;
          await props.onRenameFolder(renameTarget.id, name);
          setRenameTarget(null);
        }}
      />
      {shareTarget && shareOps ? (
        <ShareFolderDialog
          open
          onToggleDialog={(open) => {
            if (!open) setShareTarget(null);
          }}
          folderId={shareTarget.id}
          folderTitle={shareTarget.name}
          {...shareOps}
        />
      ) : null}
    </TooltipProvider>
  );
}
