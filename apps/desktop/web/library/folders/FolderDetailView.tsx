// One folder's sessions: header, the instructor's actions, client-side search,
// paging and selection, the per-session menu and the folder's dialogs.
import { ListSearchField, PageHeader } from "@shell/ui/lists/pageHeader";
import * as React from "react";
import { ArchiveIcon, FolderMinusIcon, MicIcon, PencilIcon, Trash2Icon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { useDateFormat } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Spinner } from "@shell/ui/spinner";
import { TooltipProvider } from "@shell/ui/tooltip";
import { PaginationBar } from "@shell/ui/lists/bars";
import { NativeCheckbox, spacerCellClass } from "@shell/ui/lists/rowKit";
import { LibrarySkeleton, ViewToggle, type LibraryView } from "@shell/ui/lists/sections";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { SessionCard, SessionRow, type SessionActions } from "../lists/sessionItems";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import { RenameDialog } from "./RenameDialog";
import { SupplementaryHost, type SupplementaryHandlers } from "../dashboard/SupplementaryHost";
import { addTo, removeFrom, useClampedPage } from "../dashboard/viewState";
import type { LocalSession } from "../../data/sessions/types";

export interface FolderDetailViewProps extends SupplementaryHandlers {
  folderTitle: string;
  sessions: readonly LocalSession[];
  loading: boolean;
  /** The folder could not be loaded: a retry, never an empty folder. */
  loadFailed?: boolean;
  onRetry?(): void;
  isInstructor: boolean;
  isReadOnly: boolean;
  isOwner: boolean;
  isShared: boolean;
  sharedBy: string;
  noteStatuses?: ReadonlyMap<string, NoteStatus>;
  onNavigateHome(): void;
  onOpenSession(id: string): void;
  onRenameSession(id: string, title: string): Promise<unknown>;
  onRemoveFromFolder(id: string): Promise<unknown>;
  onArchiveSession(id: string): Promise<unknown>;
  onRequestProNotes(id: string): void;
  onCopySessionId(id: string): void;
  onNavigateToInstructorKestrum(): void;
  onRecordLocally?: () => void;
  onShareFolder?: () => void;
  onManageShare?: () => void;
  onManageCollaborators?: () => void;
  onUnshareFolder?: () => Promise<unknown>;
}

export interface FolderSelectionBarProps {
  selectedCount: number;
  isLoading: boolean;
  loadingLabel: string;
  onClearSelection(): void;
  onRename(): void;
  onRemoveFromFolder(): void;
  onArchive(): void;
  canRemoveFromFolder: boolean;
  canArchive: boolean;
}

const barFrame =
  "pointer-events-auto fixed bottom-6 left-1/2 z-50 flex -translate-x-1/2 items-center gap-2 rounded-xl border bg-card px-3 py-2 text-sm text-card-foreground shadow-lg";

export function FolderSelectionBar(props: FolderSelectionBarProps) {
  const { t } = useTranslation();
  if (props.isLoading) {
    return (
      <div role="status" className={barFrame}>
        <Spinner className="size-4" />
        <span>{props.loadingLabel}</span>
      </div>
    );
  }
  if (props.selectedCount === 0) return null;
  return (
    <div role="toolbar" aria-label={t("dashboard.selectionActions")} className={cn(barFrame, "flex-col xs:flex-row")}>
      <div className="flex items-center gap-2">
        <Button variant="default" size="xs" aria-label={t("dashboard.clearSelection")} onClick={props.onClearSelection}>
          <span aria-hidden="true">−</span>
        </Button>
        <span className="font-medium whitespace-nowrap tabular-nums">
          {t("common.selected", { count: props.selectedCount })}
        </span>
      </div>
      <div className="flex items-center gap-1">
        {props.selectedCount === 1 ? (
          <Button variant="ghost" size="sm" onClick={props.onRename}>
            <PencilIcon aria-hidden="true" />
            {t("common.rename")}
          </Button>
        ) : null}
        {props.canRemoveFromFolder ? (
          <Button variant="ghost" size="sm" onClick={props.onRemoveFromFolder}>
            <FolderMinusIcon aria-hidden="true" />
            {t("dashboard.removeFromFolder")}
          </Button>
        ) : null}
        {props.canArchive ? (
          <Button variant="ghost" size="sm" onClick={props.onArchive}>
            <ArchiveIcon aria-hidden="true" />
            {t("common.archive")}
          </Button>
        ) : null}
      </div>
    </div>
  );
}

const EMPTY_STATUSES: ReadonlyMap<string, NoteStatus> = new Map();
// The cells' own side padding keeps the words apart; a long label (French) wraps
// rather than pushing the table past its box.
const headCell =
  "h-auto px-1 pb-2 md:px-2 text-[0.6875rem] font-semibold tracking-widest text-muted-foreground uppercase";

export function FolderDetailView(props: FolderDetailViewProps) {
  const { sessions, isReadOnly, isOwner, isShared, isInstructor, noteStatuses = EMPTY_STATUSES } = props;
  const { t } = useTranslation();
  useDateFormat();
  const [selection, setSelection] = React.useState<ReadonlySet<string>>(new Set());
  const [query, setQuery] = React.useState("");
  const [page, setPage] = React.useState(1);
  const [pageSize, setPageSize] = React.useState(5);
  const [view, setView] = React.useState<LibraryView>("list");
  const [busy, setBusy] = React.useState<string | null>(null);
  const [renameTarget, setRenameTarget] = React.useState<{ id: string; name: string } | null>(null);
  const [supplementaryId, setSupplementaryId] = React.useState<string | null>(null);
  const [unshareOpen, setUnshareOpen] = React.useState(false);
  const [unsharing, setUnsharing] = React.useState(false);

  const needle = query.trim().toLowerCase();
  const filtered = React.useMemo(
    () => (needle ? sessions.filter((s) => s.title.toLowerCase().includes(needle)) : sessions),
    [sessions, needle],
  );
  const pages = Math.max(1, Math.ceil(filtered.length / pageSize));
  const current = useClampedPage(page, pages, setPage);
  const pageItems = filtered.slice((current - 1) * pageSize, current * pageSize);
  const selectedShown = filtered.filter((s) => selection.has(s.localId)).length;
  const allSelected = filtered.length > 0 && selectedShown === filtered.length;

  const selectAll = (checked: boolean) => setSelection(checked ? new Set(filtered.map((s) => s.localId)) : new Set());
  const openRename = (id: string) => {
    const s = filtered.find((x) => x.localId === id);
    if (s) setRenameTarget({ id: s.localId, name: s.title });
  };

  const bulk = async (label: string, run: (id: string) => Promise<unknown>) => {
    const ids = [...selection];
    setBusy(label.replace("{{count}}", String(ids.length)));
    try {
      await Promise.allSettled(ids.map(run));
      setSelection(new Set());
    } finally {
      setBusy(null);
    }
  };

  const actions: SessionActions = {
    onOpen: props.onOpenSession,
    onRename: openRename,
    onCopyId: props.onCopySessionId,
    onRequestProNotes: props.onRequestProNotes,
    onSupplementary: setSupplementaryId,
    ...(isOwner
      ? {
          onRemoveFromFolder: (id: string) => void props.onRemoveFromFolder(id),
          onArchive: (id: string) => void props.onArchiveSession(id),
        }
      : {}),
  };

  const colSpan = isShared ? 7 : 6;
  const variant = view === "grid" ? "grid" : "table";
  let empty: React.ReactNode = null;
  if (filtered.length === 0) {
    if (needle) {
      empty = (
        <EmptyState
          variant={variant}
          colSpan={colSpan}
          title={t("common.noResults")}
          description={t("common.nothingMatched", { query })}
          actionLabel={t("common.clearSearch")}
          onAction={() => {
            setQuery("");
            setPage(1);
          }}
        />
      );
    } else if (isReadOnly) {
      empty = (
        <EmptyState
          variant={variant}
          colSpan={colSpan}
          title={t("folder.emptyTitle")}
          description={t("folder.emptyDescription")}
        />
      );
    } else if (isShared) {
      empty = (
        <EmptyState
          variant={variant}
          colSpan={colSpan}
          title={t("folder.emptyRecordTitle")}
          description={t("folder.emptyRecordSharedDescription")}
          actionLabel={t("folder.recordWithKestrum")}
          actionIcon={<MicIcon aria-hidden="true" />}
          onAction={props.onNavigateToInstructorKestrum}
          secondaryActionLabel={props.onRecordLocally ? t("folder.recordLocally") : ""}
          onSecondaryAction={props.onRecordLocally}
          secondaryActionIcon={<MicIcon aria-hidden="true" />}
        />
      );
    } else {
      empty = (
        <EmptyState
          variant={variant}
          colSpan={colSpan}
          title={t("folder.emptyRecordTitle")}
          description={t("folder.emptyRecordDescription")}
          actionLabel={props.onRecordLocally ? t("folder.startRecording") : ""}
          actionIcon={<MicIcon aria-hidden="true" />}
          onAction={props.onRecordLocally}
        />
      );
    }
  }

  const item = (session: LocalSession) => ({
    session,
    actions,
    isReadOnly,
    noteStatus: noteStatuses.get(session.localId) ?? "none",
    selection: {
      selected: selection.has(session.localId),
      onSelectChange: (checked: boolean) =>
        setSelection((s) => (checked ? addTo(s, session.localId) : removeFrom(s, session.localId))),
    },
  });

  const showActionBar =
    isInstructor && !isReadOnly && (isShared || !!props.onShareFolder || !!props.onManageCollaborators);

  const selectAllBox = (
    <NativeCheckbox
      checked={allSelected}
      indeterminate={selectedShown > 0 && !allSelected}
      aria-label={t("folder.selectAllSessions")}
      onChange={(e) => selectAll(e.target.checked)}
    />
  );

  const content = props.loadFailed ? (
    <LoadFailed className="py-16" onRetry={props.onRetry} />
  ) : props.loading ? (
    <LibrarySkeleton rows={pageSize} />
  ) : view === "grid" ? (
    <div className="flex flex-col gap-3">
      {!isReadOnly && filtered.length > 0 ? (
        <label className="flex items-center gap-2 text-sm text-muted-foreground">
          {selectAllBox}
          {t("folder.selectAllSessions")}
        </label>
      ) : null}
      <div
        role="grid"
        aria-label={t("folder.sessionsIn", { title: props.folderTitle })}
        className="grid grid-cols-2 gap-4 sm:grid-cols-3 md:grid-cols-4 lg:grid-cols-5"
      >
        <div role="row" className="contents">
          {empty ??
            pageItems.map((s) => (
              <SessionCard key={s.localId} {...item(s)} sharedBy={isShared ? props.sharedBy : null} />
            ))}
        </div>
      </div>
    </div>
  ) : (
    <table
      aria-label={t("folder.sessionsIn", { title: props.folderTitle })}
      className="w-full border-separate border-spacing-y-2 text-sm"
    >
      <thead>
        <tr>
          <th className={spacerCellClass} />
          <th className={cn(headCell, "w-full text-left")}>
            <span className="flex items-center gap-2">
              {isReadOnly ? null : selectAllBox}
              {t("dashboard.name")}
            </span>
          </th>
          <th className={cn(headCell, "hidden w-36 text-left md:table-cell")}>
            {isShared ? t("dashboard.status") : t("dashboard.notesStatus")}
          </th>
          <th className={cn(headCell, "hidden w-48 text-left md:table-cell")}>{t("dashboard.supplementaryFiles")}</th>
          {isShared ? (
            <th className={cn(headCell, "hidden w-36 text-left min-[546px]:table-cell")}>{t("dashboard.sharedBy")}</th>
          ) : null}
          <th className={cn(headCell, "hidden w-40 text-left sm:table-cell")}>{t("dashboard.created")}</th>
          <th className={cn(headCell, "w-14 text-left")}>{t("dashboard.actions")}</th>
        </tr>
      </thead>
      <tbody>
        {empty ??
          pageItems.map((s) => (
            <SessionRow
              key={s.localId}
              {...item(s)}
              showSharedByColumn={isShared}
              sharedBy={isShared ? props.sharedBy : null}
            />
          ))}
      </tbody>
    </table>
  );

  const supplementarySession = supplementaryId ? (sessions.find((s) => s.localId === supplementaryId) ?? null) : null;

  return (
    <TooltipProvider delayDuration={300}>
      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-6 pb-24 sm:px-8">
        <PageHeader title={props.folderTitle} onBack={props.onNavigateHome}>
          <ViewToggle view={view} onViewChange={setView} />
          <ListSearchField
            value={query}
            onChange={(v) => {
              setQuery(v);
              setPage(1);
            }}
            placeholder={t("folder.searchPlaceholder")}
            ariaLabel={t("folder.searchAriaLabel")}
          />
        </PageHeader>

        {showActionBar ? (
          <div className="flex flex-wrap items-center gap-2" data-slot="folder-actions">
            {isShared ? (
              <Button
                className="bg-action-record-bg text-action-record-fg hover:bg-action-record-bg/90"
                aria-label={t("folder.kestrumRecordAriaLabel")}
                onClick={props.onNavigateToInstructorKestrum}
              >
                <MicIcon aria-hidden="true" />
                {t("folder.kestrumRecord")}
              </Button>
            ) : null}
            {props.onRecordLocally ? (
              <Button variant="outline" onClick={props.onRecordLocally}>
                <MicIcon aria-hidden="true" />
                {t("folder.recordLocally")}
              </Button>
            ) : null}
            <div className="ml-auto flex flex-wrap items-center gap-2">
              {props.onShareFolder ? (
                // Named by their visible text: a spoken command must match what is shown.
                <Button onClick={props.onShareFolder}>{t("folder.share.shareFolderButton")}</Button>
              ) : null}
              {props.onManageShare ? (
                <Button variant="outline" onClick={props.onManageShare}>
                  {t("folder.share.manageButton")}
                </Button>
              ) : null}
              {props.onManageCollaborators ? (
                <Button variant="outline" onClick={props.onManageCollaborators}>
                  {t("folder.collaborators.manageButton")}
                </Button>
              ) : null}
              {props.onUnshareFolder ? (
                <Button
                  variant="destructive"
                  aria-label={t("folder.unshare.ariaLabel")}
                  onClick={() => setUnshareOpen(true)}
                >
                  {t("folder.unshare.button")}
                </Button>
              ) : null}
            </div>
          </div>
        ) : null}

        <section>{content}</section>
        {!props.loading && filtered.length > 0 ? (
          <PaginationBar
            page={current}
            totalPages={pages}
            totalCount={filtered.length}
            perPage={pageSize}
            onPageChange={setPage}
            onPerPageChange={(n) => {
              setPageSize(n);
              setPage(1);
            }}
          />
        ) : null}
      </div>

      {isReadOnly ? null : (
        <FolderSelectionBar
          selectedCount={selection.size}
          isLoading={busy !== null}
          loadingLabel={busy ?? ""}
          onClearSelection={() => setSelection(new Set())}
          onRename={() => {
            const first = [...selection][0];
            if (first) openRename(first);
          }}
          onRemoveFromFolder={() =>
            void bulk(t("folder.removing", { count: selection.size }), props.onRemoveFromFolder)
          }
          onArchive={() => void bulk(t("dashboard.archiving", { count: selection.size }), props.onArchiveSession)}
          canRemoveFromFolder={isOwner}
          canArchive={isOwner}
        />
      )}

      <RenameDialog
        open={renameTarget !== null}
        onOpenChange={(open) => {
          if (!open) setRenameTarget(null);
        }}
        currentName={renameTarget?.name ?? ""}
        itemType="session"
        onConfirm={async (name) => {
          if (!renameTarget) return;
          await props.onRenameSession(renameTarget.id, name);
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
      <ConfirmDialog
        open={unshareOpen}
        onOpenChange={(open) => {
          if (!unsharing) setUnshareOpen(open);
        }}
        icon={Trash2Icon}
        title={t("folder.unshare.title")}
        description={t("folder.unshare.warning")}
        confirmLabel={t("folder.unshare.confirm")}
        cancelLabel={t("folder.share.cancel")}
        confirmVariant="destructive"
        loading={unsharing}
        loadingLabel={t("folder.unshare.confirming")}
        onConfirm={() => {
          if (unsharing || !props.onUnshareFolder) return;
          setUnsharing(true);
          void props
            .onUnshareFolder()
            .catch(() => undefined)
            .finally(() => {
              setUnsharing(false);
              setUnshareOpen(false);
            });
        }}
      />
    </TooltipProvider>
  );
}
