// The folder page's parts: the instructor's actions, the sessions as a table
// or cards, the pager, the selection bar and the dialogs. Each reads the page
// store; the list table (search, paging, selection) is handed down.
import { ArchiveIcon, FolderMinusIcon, MicIcon, PencilIcon, Trash2Icon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { PaginationBar, SelectionActionsBar } from "@shell/ui/lists/bars";
import { EmptyState } from "@shell/ui/lists/emptyState";
import type { ListTable } from "@shell/ui/lists/listTable";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { NativeCheckbox, spacerCellClass } from "@shell/ui/lists/rowKit";
import { LibrarySkeleton } from "@shell/ui/lists/sections";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import type { LocalSession } from "../../data/sessions/types";
import { SupplementaryHost } from "../dashboard/SupplementaryHost";
import { SessionItem, type SessionActions } from "../lists/sessionItems";
import { RenameDialog } from "./RenameDialog";
import { useFolderInputs, useFolderPage, useFolderPageStore } from "./folderPageStore";

export interface FolderPartProps {
  list: ListTable<LocalSession>;
}

const EMPTY_STATUSES: ReadonlyMap<string, NoteStatus> = new Map();
// The cells' own side padding keeps the words apart; a long label (French) wraps
// rather than pushing the table past its box.
const headCell =
  "h-auto px-1 pb-2 md:px-2 text-[0.6875rem] font-semibold tracking-widest text-muted-foreground uppercase";

/** Rename of a session the search still shows; one it hides opens nothing. */
function useOpenRename(list: ListTable<LocalSession>) {
  const store = useFolderPageStore();
  return (id: string) => {
    const s = list.shown.find((x) => x.localId === id);
    if (s) store.getState().set({ renameTarget: { id: s.localId, name: s.title } });
  };
}

export function FolderActionsPart() {
  const inputs = useFolderInputs();
  const { t } = useTranslation();
  const store = useFolderPageStore();
  const { isInstructor, isReadOnly, isShared } = inputs;
  const shown = isInstructor && !isReadOnly && (isShared || !!inputs.onShareFolder || !!inputs.onManageCollaborators);
  if (!shown) return null;
  return (
    <div className="flex flex-wrap items-center gap-2" data-slot="folder-actions">
      {isShared ? (
        <Button
          className="bg-action-record-bg text-action-record-fg hover:bg-action-record-bg/90"
          aria-label={t("folder.kestrumRecordAriaLabel")}
          onClick={inputs.onNavigateToInstructorKestrum}
        >
          <MicIcon aria-hidden="true" />
          {t("folder.kestrumRecord")}
        </Button>
      ) : null}
      {inputs.onRecordLocally ? (
        <Button variant="outline" onClick={inputs.onRecordLocally}>
          <MicIcon aria-hidden="true" />
          {t("folder.recordLocally")}
        </Button>
      ) : null}
      <div className="ml-auto flex flex-wrap items-center gap-2">
        {inputs.onShareFolder ? (
          // Named by their visible text: a spoken command must match what is shown.
          <Button onClick={inputs.onShareFolder}>{t("folder.share.shareFolderButton")}</Button>
        ) : null}
        {inputs.onManageShare ? (
          <Button variant="outline" onClick={inputs.onManageShare}>
            {t("folder.share.manageButton")}
          </Button>
        ) : null}
        {inputs.onManageCollaborators ? (
          <Button variant="outline" onClick={inputs.onManageCollaborators}>
            {t("folder.collaborators.manageButton")}
          </Button>
        ) : null}
        {inputs.onUnshareFolder ? (
          <Button
            variant="destructive"
            aria-label={t("folder.unshare.ariaLabel")}
            onClick={() => store.getState().set({ unshareOpen: true })}
          >
            {t("folder.unshare.button")}
          </Button>
        ) : null}
      </div>
    </div>
  );
}

/** What an empty folder says: a search that found nothing, or what the user may do. */
function FolderEmpty({ list, variant, colSpan }: FolderPartProps & { variant: "table" | "grid"; colSpan: number }) {
  const inputs = useFolderInputs();
  const { t } = useTranslation();
  if (list.needle) {
    return (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("common.noResults")}
        description={t("common.nothingMatched", { query: list.query })}
        actionLabel={t("common.clearSearch")}
        onAction={() => list.setQuery("")}
      />
    );
  }
  if (inputs.isReadOnly) {
    return (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("folder.emptyTitle")}
        description={t("folder.emptyDescription")}
      />
    );
  }
  if (inputs.isShared) {
    return (
      <EmptyState
        variant={variant}
        colSpan={colSpan}
        title={t("folder.emptyRecordTitle")}
        description={t("folder.emptyRecordSharedDescription")}
        actionLabel={t("folder.recordWithKestrum")}
        actionIcon={<MicIcon aria-hidden="true" />}
        onAction={inputs.onNavigateToInstructorKestrum}
        secondaryActionLabel={inputs.onRecordLocally ? t("folder.recordLocally") : ""}
        onSecondaryAction={inputs.onRecordLocally}
        secondaryActionIcon={<MicIcon aria-hidden="true" />}
      />
    );
  }
  return (
    <EmptyState
      variant={variant}
      colSpan={colSpan}
      title={t("folder.emptyRecordTitle")}
      description={t("folder.emptyRecordDescription")}
      actionLabel={inputs.onRecordLocally ? t("folder.startRecording") : ""}
      actionIcon={<MicIcon aria-hidden="true" />}
      onAction={inputs.onRecordLocally}
    />
  );
}

export function FolderSessionsPart({ list }: FolderPartProps) {
  const inputs = useFolderInputs();
  const { isReadOnly, isOwner, isShared, noteStatuses = EMPTY_STATUSES } = inputs;
  const { t } = useTranslation();
  const store = useFolderPageStore();
  const view = useFolderPage((s) => s.view);
  const openRename = useOpenRename(list);

  if (inputs.loadFailed) return <LoadFailed className="py-16" onRetry={inputs.onRetry} />;
  if (inputs.loading) return <LibrarySkeleton rows={list.pageSize} />;

  const actions: SessionActions = {
    onOpen: inputs.onOpenSession,
    onRename: openRename,
    onCopyId: inputs.onCopySessionId,
    onRequestProNotes: inputs.onRequestProNotes,
    onSupplementary: (id) => store.getState().set({ supplementaryId: id }),
    ...(isOwner
      ? {
          onRemoveFromFolder: (id: string) => void inputs.onRemoveFromFolder(id),
          onArchive: (id: string) => void inputs.onArchiveSession(id),
        }
      : {}),
  };
  const variant = view === "grid" ? "grid" : "table";
  const empty =
    list.shown.length === 0 ? <FolderEmpty list={list} variant={variant} colSpan={isShared ? 7 : 6} /> : null;
  const items = list.pageItems.map((session) => (
    <SessionItem
      key={session.localId}
      variant={view}
      session={session}
      actions={actions}
      isReadOnly={isReadOnly}
      noteStatus={noteStatuses.get(session.localId) ?? "none"}
      selection={{
        selected: list.isSelected(session.localId),
        onSelectChange: (checked: boolean) => list.setSelected(session.localId, checked),
      }}
      showSharedByColumn={isShared}
      sharedBy={isShared ? inputs.sharedBy : null}
    />
  ));
  const selectAllBox = (
    <NativeCheckbox
      checked={list.allShownSelected}
      indeterminate={list.selectedShown > 0 && !list.allShownSelected}
      aria-label={t("folder.selectAllSessions")}
      onChange={(e) => list.selectShown(e.target.checked)}
    />
  );
  const label = t("folder.sessionsIn", { title: inputs.folderTitle });

  if (view === "grid") {
    return (
      <div className="flex flex-col gap-3">
        {!isReadOnly && list.shown.length > 0 ? (
          <label className="flex items-center gap-2 text-sm text-muted-foreground">
            {selectAllBox}
            {t("folder.selectAllSessions")}
          </label>
        ) : null}
        <div
          role="grid"
          aria-label={label}
          className="grid grid-cols-2 gap-4 sm:grid-cols-3 md:grid-cols-4 lg:grid-cols-5"
        >
          <div role="row" className="contents">
            {empty ?? items}
          </div>
        </div>
      </div>
    );
  }
  return (
    <table aria-label={label} className="w-full border-separate border-spacing-y-2 text-sm">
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
      <tbody>{empty ?? items}</tbody>
    </table>
  );
}

export function FolderPagerPart({ list }: FolderPartProps) {
  const inputs = useFolderInputs();
  if (inputs.loading || list.shown.length === 0) return null;
  return (
    <PaginationBar
      page={list.page}
      totalPages={list.pages}
      totalCount={list.shown.length}
      perPage={list.pageSize}
      onPageChange={list.setPage}
      onPerPageChange={list.setPageSize}
    />
  );
}

export function FolderSelectionPart({ list }: FolderPartProps) {
  const inputs = useFolderInputs();
  const { t } = useTranslation();
  const store = useFolderPageStore();
  const busy = useFolderPage((s) => s.busy);
  const openRename = useOpenRename(list);
  if (inputs.isReadOnly) return null;
  const count = list.selected.size;

  const bulk = async (label: string, run: (id: string) => Promise<unknown>) => {
    const ids = [...list.selected];
    store.getState().set({ busy: label });
    try {
      await Promise.allSettled(ids.map(run));
      list.clearSelection();
    } finally {
      store.getState().set({ busy: null });
    }
  };

  return (
    <SelectionActionsBar
      selectedCount={count}
      isLoading={busy !== null}
      loadingLabel={busy ?? ""}
      onClearSelection={list.clearSelection}
      className="flex-col xs:flex-row"
    >
      {count === 1 ? (
        <Button
          variant="ghost"
          size="sm"
          onClick={() => {
            const first = [...list.selected][0];
            if (first) openRename(first);
          }}
        >
          <PencilIcon aria-hidden="true" />
          {t("common.rename")}
        </Button>
      ) : null}
      {inputs.isOwner ? (
        <>
          <Button
            variant="ghost"
            size="sm"
            onClick={() => void bulk(t("folder.removing", { count }), inputs.onRemoveFromFolder)}
          >
            <FolderMinusIcon aria-hidden="true" />
            {t("dashboard.removeFromFolder")}
          </Button>
          <Button
            variant="ghost"
            size="sm"
            onClick={() => void bulk(t("dashboard.archiving", { count }), inputs.onArchiveSession)}
          >
            <ArchiveIcon aria-hidden="true" />
            {t("common.archive")}
          </Button>
        </>
      ) : null}
    </SelectionActionsBar>
  );
}

export function FolderDialogsPart() {
  const inputs = useFolderInputs();
  const { t } = useTranslation();
  const store = useFolderPageStore();
  const set = store.getState().set;
  const renameTarget = useFolderPage((s) => s.renameTarget);
  const supplementaryId = useFolderPage((s) => s.supplementaryId);
  const unshareOpen = useFolderPage((s) => s.unshareOpen);
  const unsharing = useFolderPage((s) => s.unsharing);
  const supplementarySession = supplementaryId
    ? (inputs.sessions.find((s) => s.localId === supplementaryId) ?? null)
    : null;

  return (
    <>
      <RenameDialog
        open={renameTarget !== null}
        onOpenChange={(open) => {
          if (!open) set({ renameTarget: null });
        }}
        currentName={renameTarget?.name ?? ""}
        itemType="session"
        onConfirm={async (name) => {
          if (!renameTarget) return;
          await inputs.onRenameSession(renameTarget.id, name);
          set({ renameTarget: null });
        }}
      />
      <SupplementaryHost
        sessionId={supplementaryId}
        session={supplementarySession}
        onClose={() => set({ supplementaryId: null })}
        onUploadSupplementary={inputs.onUploadSupplementary}
        onDeleteSupplementary={inputs.onDeleteSupplementary}
        onDownloadSupplementary={inputs.onDownloadSupplementary}
      />
      <ConfirmDialog
        open={unshareOpen}
        onOpenChange={(open) => {
          if (!unsharing) set({ unshareOpen: open });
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
          if (unsharing || !inputs.onUnshareFolder) return;
          set({ unsharing: true });
          void inputs
            .onUnshareFolder()
            .catch(() => undefined)
            .finally(() => set({ unsharing: false, unshareOpen: false }));
        }}
      />
    </>
  );
}
