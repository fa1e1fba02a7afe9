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

export function ArchivedFolderRow({
  folder,
  sessionCount = 0,
  ...p
}: Omit<ItemProps<LocalFolder>, "item"> & { folder: LocalFolder; sessionCount?: number }) {
  const { t } = useTranslation();
  return (
    <ArchivedRow
      {...p}
      onRestore={() => p.onRestore(folder.localId)}
      title={folder.title}
      icon={<FolderIcon aria-hidden="true" />}
      below={
        <span className="flex items-center gap-1 text-xs text-muted-foreground">
          <AudioLinesIcon className="size-3" aria-hidden="true" />
          {t("common.sessionCount", { count: sessionCount })}
        </span>
      }
      created={folderCreatedAt(folder)}
      checkboxLabel={t("dashboard.selectFolder", { title: folder.title })}
      restoreLabel={t("archive.restoreFolder", { title: folder.title })}
    />
  );
}

export function ArchivedSessionRow({
  session,
  ...p
}: Omit<ItemProps<LocalSession>, "item"> & { session: LocalSession }) {
  const { t } = useTranslation();
  return (
    <ArchivedRow
      {...p}
      onRestore={() => p.onRestore(session.localId)}
      title={session.title}
      icon={<SessionMediaIcon uploads={session.uploads} />}
      created={session.originalCreatedAt}
      checkboxLabel={t("dashboard.selectSession", { title: session.title })}
      restoreLabel={t("archive.restoreSession", { title: session.title })}
    />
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

export function ArchivedFolderCard({ folder, ...p }: Omit<ItemProps<LocalFolder>, "item"> & { folder: LocalFolder }) {
  const { t } = useTranslation();
  return (
    <ArchivedCard
      {...p}
      onRestore={() => p.onRestore(folder.localId)}
      title={folder.title}
      icon={<FolderIcon aria-hidden="true" />}
      created={folderCreatedAt(folder)}
      checkboxLabel={t("dashboard.selectFolder", { title: folder.title })}
      restoreLabel={t("archive.restoreFolder", { title: folder.title })}
    />
  );
}

export function ArchivedSessionCard({
  session,
  ...p
}: Omit<ItemProps<LocalSession>, "item"> & { session: LocalSession }) {
  const { t } = useTranslation();
  return (
    <ArchivedCard
      {...p}
      onRestore={() => p.onRestore(session.localId)}
      title={session.title}
      icon={<SessionMediaIcon uploads={session.uploads} />}
      created={session.originalCreatedAt}
      checkboxLabel={t("dashboard.selectSession", { title: session.title })}
      restoreLabel={t("archive.restoreSession", { title: session.title })}
    />
  );
}

const prune = (set: ReadonlySet<string>, ids: ReadonlySet<string>): ReadonlySet<string> => {
  const next = new Set([...set].filter((id) => ids.has(id)));
  return next.size === set.size ? set : next;
};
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
  const [query, setQuery] = React.useState("");
  const [page, setPage] = React.useState(1);
  const [perPage, setPerPage] = React.useState(ARCHIVE_PAGE_SIZE);
  const [view, setView] = React.useState<LibraryView>("list");
  const [selectedFolders, setSelectedFolders] = React.useState<ReadonlySet<string>>(new Set());
  const [selectedSessions, setSelectedSessions] = React.useState<ReadonlySet<string>>(new Set());
  const [restoring, setRestoring] = React.useState<ReadonlySet<string>>(new Set());

  // The selection holds only items still in the archive.
  React.useEffect(() => {
    const ids = new Set(folders.map((f) => f.localId));
    setSelectedFolders((s) => prune(s, ids));
  }, [folders]);
  React.useEffect(() => {
    const ids = new Set(sessions.map((x) => x.localId));
    setSelectedSessions((s) => prune(s, ids));
  }, [sessions]);

  const q = query.trim().toLowerCase();
  const shownFolders = React.useMemo(
    () => (q ? folders.filter((f) => f.title.toLowerCase().includes(q)) : folders),
    [folders, q],
  );
  const shownSessions = React.useMemo(
    () => (q ? sessions.filter((s) => s.title.toLowerCase().includes(q)) : sessions),
    [sessions, q],
  );
  const { total, pages, current, pageFolders, pageSessions } = archivePageSlice(
    shownFolders,
    shownSessions,
    page,
    perPage,
  );
  // A restore that emptied the last page shows the new last page.
  React.useEffect(() => {
    if (current !== page) setPage(current);
  }, [current, page]);

  const pageCount = pageFolders.length + pageSessions.length;
  const pageSelected =
    pageFolders.filter((f) => selectedFolders.has(f.localId)).length +
    pageSessions.filter((s) => selectedSessions.has(s.localId)).length;
  const anySelected = selectedFolders.size + selectedSessions.size > 0;
  const allChecked = pageCount > 0 && pageSelected === pageCount;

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
    const f = [...selectedFolders];
    const s = [...selectedSessions];
    setSelectedFolders(new Set());
    setSelectedSessions(new Set());
    await Promise.all([
      ...f.map((id) => restoreOne(id, onRestoreFolder)),
      ...s.map((id) => restoreOne(id, onRestoreSession)),
    ]);
  };

  const folderItem = (folder: LocalFolder) => ({
    folder,
    onRestore: (id: string) => void restoreOne(id, onRestoreFolder),
    isRestoring: restoring.has(folder.localId),
    selected: selectedFolders.has(folder.localId),
    onSelectChange: (checked: boolean) =>
      setSelectedFolders((s) => {
        const next = new Set(s);
        if (checked) next.add(folder.localId);
        else next.delete(folder.localId);
        return next;
      }),
  });
  const sessionItem = (session: LocalSession) => ({
    session,
    onRestore: (id: string) => void restoreOne(id, onRestoreSession),
    isRestoring: restoring.has(session.localId),
    selected: selectedSessions.has(session.localId),
    onSelectChange: (checked: boolean) =>
      setSelectedSessions((s) => {
        const next = new Set(s);
        if (checked) next.add(session.localId);
        else next.delete(session.localId);
        return next;
      }),
  });

  let body: React.ReactNode;
  if (loadFailed) body = <LoadFailed className="py-16" onRetry={onRetry} />;
  else if (loading) body = <LibrarySkeleton rows={perPage} />;
  else if (total === 0) {
    body = (
      <div data-slot="empty-state" className="flex flex-col items-center gap-1 py-16 text-center">
        <p className="font-bold">{q ? t("common.noResults") : t("archive.emptyTitle")}</p>
        <p className="text-sm text-muted-foreground">
          {q ? t("common.nothingMatched", { query }) : t("archive.emptyDescription")}
        </p>
      </div>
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
          {pageFolders.map((f) => (
            <ArchivedFolderCard key={f.localId} {...folderItem(f)} />
          ))}
          {pageSessions.map((s) => (
            <ArchivedSessionCard key={s.localId} {...sessionItem(s)} />
          ))}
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
                      onChange={(e) => {
                        if (e.target.checked) {
                          setSelectedFolders(new Set(pageFolders.map((f) => f.localId)));
                          setSelectedSessions(new Set(pageSessions.map((s) => s.localId)));
                        } else {
                          setSelectedFolders(new Set());
                          setSelectedSessions(new Set());
                        }
                      }}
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
        <tbody>
          {pageFolders.map((f) => (
            <ArchivedFolderRow key={f.localId} {...folderItem(f)} sessionCount={folderSessionCounts[f.localId] ?? 0} />
          ))}
          {pageSessions.map((s) => (
            <ArchivedSessionRow key={s.localId} {...sessionItem(s)} />
          ))}
        </tbody>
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
          onChange={(v) => {
            setQuery(v);
            setPage(1);
          }}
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
          onPageChange={setPage}
          onPerPageChange={(n) => {
            setPerPage(n);
            setPage(1);
          }}
        />
      ) : null}
      <SelectionActionsBar
        selectedCount={selectedFolders.size + selectedSessions.size}
        onClearSelection={() => {
          setSelectedFolders(new Set());
          setSelectedSessions(new Set());
        }}
      >
        <Button variant="ghost" size="sm" onClick={() => void restoreSelection()}>
          <ArchiveRestoreIcon aria-hidden="true" />
          {t("common.restore")}
        </Button>
      </SelectionActionsBar>
    </div>
  );
}
