// The archive: archived folders, then archived sessions, as one filtered,
// paged and selectable list; restoring is its only action.
import { ListSearchField, PageHeader } from "@shell/ui/lists/pageHeader";
import * as React from "react";
import { ArchiveRestoreIcon, AudioLinesIcon, CalendarIcon, FolderIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDateTime, useDateFormat } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { IconTile } from "@shell/ui/icon-tile";
import type { LocalFolder } from "../../data/library/folders";
import { PaginationBar, SelectionActionsBar } from "@shell/ui/lists/bars";
import { folderCreatedAt } from "../lists/folderItems";
import {
  NativeCheckbox,
  RowLeadCell,
  RowShell,
  SelectionCell,
  SelectionCheckbox,
  rowCellClass,
  spacerCellClass,
  trailCellEdgeClass,
} from "@shell/ui/lists/rowKit";
import { LibrarySkeleton, ViewToggle, type LibraryView } from "@shell/ui/lists/sections";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { useListTable } from "@shell/ui/lists/listTable";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { SessionMediaIcon } from "../../data/sessions/SessionMediaIcon";
import type { LocalSession } from "../../data/sessions/types";

export const ARCHIVE_PAGE_SIZE = 10;

export const ARCHIVE_COLUMNS = Object.freeze([
  { key: "name", labelKey: "dashboard.name", className: "w-full" },
  { key: "notesStatus", labelKey: "dashboard.notesStatus", className: "hidden w-36 md:table-cell" },
  { key: "files", labelKey: "dashboard.supplementaryFiles", className: "hidden w-48 sm:table-cell" },
  { key: "created", labelKey: "dashboard.created", className: "hidden w-40 lg:table-cell" },
  { key: "restore", labelKey: "common.restore", className: "w-32" },
]);

export interface ArchiveViewProps {
  folders: readonly LocalFolder[];
  sessions: readonly LocalSession[];
  loading: boolean;
  loadFailed?: boolean;
  onRetry?(): void;
  /** The count a folder row shows under its title. */
  folderSessionCounts?: Readonly<Record<string, number>>;
  onRestoreFolder(localId: string): Promise<void>;
  onRestoreSession(localId: string): Promise<void>;
  onNavigateHome(): void;
}

/** The page's slice of folders-then-sessions, with nothing skipped or repeated. */
export function archivePageSlice<F, S>(folders: readonly F[], sessions: readonly S[], page: number, perPage: number) {
  const total = folders.length + sessions.length;
  const pages = Math.max(1, Math.ceil(total / perPage));
  const current = Math.min(page, pages);
  const start = (current - 1) * perPage;
  const pageFolders = folders.slice(start, start + perPage);
  const s = Math.max(0, start - folders.length);
  const pageSessions = sessions.slice(s, s + perPage - pageFolders.length);
  return { total, pages, current, pageFolders, pageSessions };
}

interface ItemProps<T> {
  onRestore(localId: string): void;
  isRestoring: boolean;
  selected: boolean;
  onSelectChange(checked: boolean): void;
  item: T;
}

function RestoreButton({
  ariaLabel,
  onRestore,
  isRestoring,
}: {
  ariaLabel: string;
  onRestore(): void;
  isRestoring: boolean;
}) {
  const { t } = useTranslation();
  return (
    <Button variant="outline" size="sm" aria-label={ariaLabel} disabled={isRestoring} onClick={onRestore}>
      <ArchiveRestoreIcon aria-hidden="true" />
      {t("common.restore")}
    </Button>
  );
}

export function CardRestoreButton({
  label,
  ariaLabel,
  onRestore,
  isRestoring,
}: {
  label: string;
  ariaLabel: string;
  onRestore(): void;
  isRestoring: boolean;
}) {
  return (
    <Button variant="outline" className="w-full" aria-label={ariaLabel} disabled={isRestoring} onClick={onRestore}>
      <ArchiveRestoreIcon aria-hidden="true" />
      {label}
    </Button>
  );
}

export function CardCornerCheckbox({
  selected,
  onSelectChange,
  ariaLabel,
}: {
  selected: boolean;
  onSelectChange(checked: boolean): void;
  ariaLabel: string;
}) {
  return (
    <div className="absolute top-2 right-2">
      <SelectionCheckbox checked={selected} onCheckedChange={onSelectChange} ariaLabel={ariaLabel} tabIndex={0} />
    </div>
  );
}

function ArchivedRow({
  title,
  icon,
  below,
  created,
  checkboxLabel,
  restoreLabel,
  ...p
}: Omit<ItemProps<unknown>, "item" | "onRestore"> & {
  title: string;
  icon: React.ReactNode;
  below?: React.ReactNode;
  created: string;
  checkboxLabel: string;
  restoreLabel: string;
  onRestore(): void;
}) {
  useDateFormat();
  const cell = rowCellClass({ selected: p.selected });
  return (
    <RowShell
      rowProps={{ "aria-label": title, "data-selected": p.selected || undefined } as React.ComponentProps<"tr">}
    >
      <td className={spacerCellClass} />
      <RowLeadCell
        selected={p.selected}
        cellClassName="w-full max-w-0"
        icon={icon}
        selection={
          <SelectionCell
            checkbox={
              <SelectionCheckbox
                checked={p.selected}
                onCheckedChange={p.onSelectChange}
                ariaLabel={checkboxLabel}
                tabIndex={0}
              />
            }
          />
        }
      >
        <span className="flex min-w-0 flex-col">
          <span className="truncate font-medium">{title}</span>
          {below}
        </span>
      </RowLeadCell>
      <td className={cn(cell, "hidden w-36 text-muted-foreground md:table-cell")}>-</td>
      <td className={cn(cell, "hidden w-48 text-muted-foreground sm:table-cell")}>-</td>
      <td className={cn(cell, "hidden w-40 text-muted-foreground tabular-nums lg:table-cell")}>
        {formatDateTime(created)}
      </td>
      <td className={cn(cell, trailCellEdgeClass, "w-32")}>
        <RestoreButton ariaLabel={restoreLabel} onRestore={p.onRestore} isRestoring={p.isRestoring} />
      </td>
    </RowShell>
  );
}

function ArchivedCard({
  title,
  icon,
  created,
  checkboxLabel,
  restoreLabel,
  ...p
}: Omit<ItemProps<unknown>, "item" | "onRestore"> & {
  title: string;
  icon: React.ReactNode;
  created: string;
  checkboxLabel: string;
  restoreLabel: string;
  onRestore(): void;
}) {
  const { t } = useTranslation();
  useDateFormat();
  return (
    <div
      role="gridcell"
      aria-label={title}
      className={cn(
        "relative flex flex-col gap-3 rounded-xl border bg-card p-4",
        p.selected && "bg-primary/5 ring-2 ring-primary",
      )}
    >
      <CardCornerCheckbox selected={p.selected} onSelectChange={p.onSelectChange} ariaLabel={checkboxLabel} />
      <div className="flex min-w-0 items-center gap-2 pr-6">
        <IconTile>{icon}</IconTile>
        <span className="truncate font-medium">{title}</span>
      </div>
      <span className="flex items-center gap-1 text-xs text-muted-foreground tabular-nums">
        <CalendarIcon className="size-3" aria-hidden="true" />
        {formatDateTime(created)}
      </span>
      <CardRestoreButton
        label={t("common.restore")}
        ariaLabel={restoreLabel}
        onRestore={p.onRestore}
        isRestoring={p.isRestoring}
      />
    </div>
  );
}

type ArchiveEntry = { kind: "folder"; folder: LocalFolder } | { kind: "session"; session: LocalSession };

/** One archived folder or session, drawn as a table row or as a card as the list's view says. */
export function ArchivedItem({
  entry,
  variant,
  sessionCount = 0,
  ...p
}: Omit<ItemProps<unknown>, "item" | "onRestore"> & {
  entry: ArchiveEntry;
  variant: LibraryView;
  /** The count a folder's row shows under its title. */
  sessionCount?: number;
  onRestore(): void;
}) {
  const { t } = useTranslation();
  const folder = entry.kind === "folder" ? entry.folder : null;
  const title = entry.kind === "folder" ? entry.folder.title : entry.session.title;
  const item = {
    ...p,
    title,
    icon:
      entry.kind === "folder" ? (
        <FolderIcon aria-hidden="true" />
      ) : (
        <SessionMediaIcon uploads={entry.session.uploads} />
      ),
    created: entry.kind === "folder" ? folderCreatedAt(entry.folder) : entry.session.originalCreatedAt,
    checkboxLabel: t(folder ? "dashboard.selectFolder" : "dashboard.selectSession", { title }),
    restoreLabel: t(folder ? "archive.restoreFolder" : "archive.restoreSession", { title }),
  };
  if (variant === "grid") return <ArchivedCard {...item} />;
  return (
    <ArchivedRow
      {...item}
      below={
        folder ? (
          <span className="flex items-center gap-1 text-xs text-muted-foreground">
            <AudioLinesIcon className="size-3" aria-hidden="true" />
            {t("common.sessionCount", { count: sessionCount })}
          </span>
        ) : undefined
      }
    />
  );
}

// Folders and sessions share one list and one selection: the kind keeps their ids apart.
const entryId = (e: ArchiveEntry) => (e.kind === "folder" ? `f:${e.folder.localId}` : `s:${e.session.localId}`);
const entryMatches = (e: ArchiveEntry, needle: string) =>
  (e.kind === "folder" ? e.folder.title : e.session.title).toLowerCase().includes(needle);
const NO_SORT_KEYS: readonly string[] = [];
const noValue = () => null;

// The cells' own side padding keeps the words apart; a long label (French) wraps
// rather than pushing the table past its box.
const headCell =
  "h-auto px-1 pb-2 md:px-2 text-left text-[0.6875rem] font-semibold tracking-widest text-muted-foreground uppercase";

export function ArchiveView({
  folders,
  sessions,
  loading,
  folderSessionCounts = {},
  onRestoreFolder,
  onRestoreSession,
  onNavigateHome,
  loadFailed,
  onRetry,
}: ArchiveViewProps) {
  const { t } = useTranslation();
  const [view, setView] = React.useState<LibraryView>("list");
  const [restoring, setRestoring] = React.useState<ReadonlySet<string>>(new Set());

  // Archived folders first, then archived sessions, searched, paged and selected as one list.
  const entries = React.useMemo<ArchiveEntry[]>(
    () => [
      ...folders.map((folder) => ({ kind: "folder" as const, folder })),
      ...sessions.map((session) => ({ kind: "session" as const, session })),
    ],
    [folders, sessions],
  );
  const list = useListTable({
    items: entries,
    getId: entryId,
    sortKeys: NO_SORT_KEYS,
    valueOf: noValue,
    matches: entryMatches,
    pageSize: ARCHIVE_PAGE_SIZE,
  });
  const { query, needle: q, page: current, pages, pageSize: perPage } = list;
  const total = list.shown.length;
  const anySelected = list.selected.size > 0;
  const allChecked = list.allOnPageSelected;

  const restoreOne = async (id: string, restore: (id: string) => Promise<void>) => {
    setRestoring((s) => new Set([...s, id]));
    try {
      await restore(id);
    } catch {
      // The page reports its own failures.
    } finally {
      setRestoring((s) => {
        const next = new Set(s);
        next.delete(id);
        return next;
      });
    }
  };
  const restoreSelection = async () => {
    const ids = [...list.selected];
    list.clearSelection();
    await Promise.all(
      ids.map((id) =>
        id.startsWith("f:") ? restoreOne(id.slice(2), onRestoreFolder) : restoreOne(id.slice(2), onRestoreSession),
      ),
    );
  };

  // Folders and sessions alike: the page's entries, folders first, as rows or cards.
  const items = (variant: LibraryView) =>
    list.pageItems.map((entry) => {
      const id = entryId(entry);
      const localId = id.slice(2);
      const restore = entry.kind === "folder" ? onRestoreFolder : onRestoreSession;
      return (
        <ArchivedItem
          key={id}
          entry={entry}
          variant={variant}
          sessionCount={entry.kind === "folder" ? (folderSessionCounts[localId] ?? 0) : undefined}
          onRestore={() => void restoreOne(localId, restore)}
          isRestoring={restoring.has(localId)}
          selected={list.isSelected(id)}
          onSelectChange={(checked) => list.setSelected(id, checked)}
        />
      );
    });

  let body: React.ReactNode;
  if (loadFailed) body = <LoadFailed className="py-16" onRetry={onRetry} />;
  else if (loading) body = <LibrarySkeleton rows={perPage} />;
  else if (total === 0) {
    body = (
      <EmptyState
        variant="page"
        title={q ? t("common.noResults") : t("archive.emptyTitle")}
        description={q ? t("common.nothingMatched", { query }) : t("archive.emptyDescription")}
      />
    );
  } else if (view === "grid") {
    body = (
      <div
        role="grid"
        aria-label={t("archive.title")}
        data-tour="archive-list"
        className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4"
      >
        <div role="row" className="contents">
          {items("grid")}
        </div>
      </div>
    );
  } else {
    body = (
      <table
        aria-label={t("archive.title")}
        data-tour="archive-list"
        className="w-full border-separate border-spacing-y-2 text-sm"
      >
        <thead>
          <tr>
            <th className={spacerCellClass} />
            {ARCHIVE_COLUMNS.map((c, i) => (
              <th key={c.key} className={cn(headCell, c.className)}>
                {i === 0 ? (
                  <span className="flex items-center gap-2">
                    <NativeCheckbox
                      checked={allChecked}
                      indeterminate={anySelected && !allChecked}
                      aria-label={t("dashboard.selectAll", { title: t("archive.title") })}
                      onChange={(e) => list.selectPage(e.target.checked)}
                    />
                    {t(c.labelKey)}
                  </span>
                ) : (
                  t(c.labelKey)
                )}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{items("list")}</tbody>
      </table>
    );
  }

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-6 pb-24 sm:px-8" data-slot="archive">
      <PageHeader title={t("archive.title")} onBack={onNavigateHome}>
        <div data-tour="archive-view-toggle">
          <ViewToggle view={view} onViewChange={setView} />
        </div>
        <ListSearchField
          value={query}
          onChange={list.setQuery}
          placeholder={t("archive.searchPlaceholder")}
          ariaLabel={t("archive.searchPlaceholder")}
          tour="archive-search"
        />
      </PageHeader>
      {body}
      {total > 0 ? (
        <PaginationBar
          page={current}
          totalPages={pages}
          totalCount={total}
          perPage={perPage}
          onPageChange={list.setPage}
          onPerPageChange={list.setPageSize}
        />
      ) : null}
      <SelectionActionsBar selectedCount={list.selected.size} onClearSelection={list.clearSelection}>
        <Button variant="ghost" size="sm" onClick={() => void restoreSelection()}>
          <ArchiveRestoreIcon aria-hidden="true" />
          {t("common.restore")}
        </Button>
      </SelectionActionsBar>
    </div>
  );
}
