// The full-page list of the user's sessions outside folders: one service page at
// a time, a server search, the shown page sorted in memory, selection and dialogs.
import { ListSearchField, PageHeader } from "@shell/ui/lists/pageHeader";
import * as React from "react";
import { useTranslation } from "@shell/i18n";
import { useDateFormat } from "@shell/lib/format";
import { TooltipProvider } from "@shell/ui/tooltip";
import type { LocalFolder } from "../../data/library/folders";
import { CreateFolderDialog } from "../folders/CreateFolderDialog";
import { MoveToFolderDialog } from "../folders/MoveToFolderDialog";
import { RenameDialog } from "../folders/RenameDialog";
import { SelectionBar } from "@shell/ui/lists/bars";
import { ServedPagesFooter } from "./ServedPagesFooter";
import { SESSION_COLUMNS } from "@shell/ui/lists/columns";
import { LibrarySection, LibrarySkeleton, ViewToggle, type LibraryView } from "@shell/ui/lists/sections";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { LoadFailed } from "@shell/ui/lists/loadFailed";
import { SessionItem, type SessionActions } from "../lists/sessionItems";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import {
  effectiveSort,
  isServerSortable,
  noSort,
  searchMode,
  sortItems,
  toServerOrder,
  type ServerOrder,
  type SortState,
} from "@shell/ui/lists/sort";
import { SupplementaryHost, type SupplementaryHandlers } from "../dashboard/SupplementaryHost";
import { addTo, removeFrom, sessionValueWith } from "../dashboard/viewState";
import type { LocalSession, Pagination } from "../../data/sessions/types";

export interface SessionsAllViewProps extends Omit<SupplementaryHandlers, "onDeleteSupplementary"> {
  sessions: readonly LocalSession[];
  searchResults: readonly LocalSession[] | null;
  searchPagination: Pagination | null;
  searchFailed: boolean;
  sessionsPagination: Pagination | null;
  sessionsPage: number;
  sessionsSyncing: boolean;
  sessionsFailed?: boolean;
  onRetrySessions?(): void;
  sessionsPerPage: number;
  folders: readonly LocalFolder[];
  noteStatuses?: ReadonlyMap<string, NoteStatus>;
  onSessionsPageChange(page: number): void;
  onSessionsPerPageChange(perPage: number): void;
  onSearchQueryChange(query: string): void;
  onSearchSortChange(order: ServerOrder | null): void;
  onSearchPageChange(page: number): void;
  onMoveSessionsToFolder(ids: string[], folderId: string): Promise<unknown>;
  onCreateFolder(title: string, shared: boolean): Promise<unknown>;
  onNavigateBack(): void;
  onOpenSession(id: string): void;
  onArchiveSession(id: string): Promise<unknown>;
  onRenameSession(id: string, title: string): Promise<unknown>;
  onCopySessionId(id: string): void;
  onDeleteSupplementary(uploadId: string): Promise<unknown>;
  onRequestProNotes(id: string): void;
}

const EMPTY_STATUSES: ReadonlyMap<string, NoteStatus> = new Map();
const UNSORTABLE_WHILE_SEARCHING = SESSION_COLUMNS.filter((c) => c.sortable && !isServerSortable(c.key)).map(
  (c) => c.key,
);

export function SessionsAllView(props: SessionsAllViewProps) {
  const { sessions, searchResults, sessionsPerPage, noteStatuses = EMPTY_STATUSES } = props;
  const { t } = useTranslation();
  useDateFormat();
  const [query, setQuery] = React.useState("");
  const [sort, setSort] = React.useState<SortState>(noSort);
  const [searchPage, setSearchPage] = React.useState(1);
  const [view, setView] = React.useState<LibraryView>("list");
  const [selection, setSelection] = React.useState<ReadonlySet<string>>(new Set());
  const [moveOpen, setMoveOpen] = React.useState(false);
  const [createOpen, setCreateOpen] = React.useState(false);
  const [renameTarget, setRenameTarget] = React.useState<{ id: string; name: string } | null>(null);
  const [supplementaryId, setSupplementaryId] = React.useState<string | null>(null);
  const [busy, setBusy] = React.useState<string | null>(null);

  const searching = query.trim() !== "";
  const mode = searchMode({ isSearching: searching, searchResults, searchFailed: props.searchFailed });

  const [seenPerPage, setSeenPerPage] = React.useState(sessionsPerPage);
  if (seenPerPage !== sessionsPerPage) {
    setSeenPerPage(sessionsPerPage);
    setSearchPage(1);
  }

  const order = toServerOrder(sort);
  const orderKey = order ? `${order.orderBy}:${order.order}` : "";
  const reportSort = React.useRef(props.onSearchSortChange);
  reportSort.current = props.onSearchSortChange;
  React.useEffect(() => {
    const [orderBy, direction] = orderKey.split(":") as [ServerOrder["orderBy"], ServerOrder["order"]];
    reportSort.current(orderKey ? { orderBy, order: direction } : null);
    setSearchPage(1);
  }, [orderKey]);

  const valueOf = React.useMemo(() => sessionValueWith(noteStatuses), [noteStatuses]);
  const shown = React.useMemo<readonly LocalSession[]>(
    () => (searching ? (searchResults ?? []) : sortItems(sessions, sort, valueOf)),
    [searching, searchResults, sessions, sort, valueOf],
  );
  const shownSelected = shown.filter((s) => selection.has(s.localId)).length;

  const changeQuery = (text: string) => {
    setQuery(text);
    setSearchPage(1);
    props.onSearchQueryChange(text);
  };
  const openRename = (id: string) => {
    const s = shown.find((x) => x.localId === id);
    if (s) setRenameTarget({ id: s.localId, name: s.title });
  };
  const actions: SessionActions = {
    onOpen: props.onOpenSession,
    onRename: openRename,
    onMove: (id) => {
      setSelection(new Set([id]));
      setMoveOpen(true);
    },
    onArchive: (id) => void props.onArchiveSession(id),
    onCopyId: props.onCopySessionId,
    onRequestProNotes: props.onRequestProNotes,
    onSupplementary: setSupplementaryId,
  };

  const archiveSelection = async () => {
    const ids = [...selection];
    setBusy(t("dashboard.archiving", { count: ids.length }));
    try {
      await Promise.all(ids.map((id) => props.onArchiveSession(id)));
    } finally {
      setSelection(new Set());
      setBusy(null);
    }
  };
  const moveSelection = async (folderId: string) => {
    const ids = [...selection];
    setBusy(t("dashboard.moving", { count: ids.length }));
    try {
      await props.onMoveSessionsToFolder(ids, folderId);
      setSelection(new Set());
    } finally {
      setBusy(null);
    }
  };

  const variant = view === "grid" ? "grid" : "table";
  const colSpan = SESSION_COLUMNS.length + 2;
  let body: React.ReactNode;
  if ((props.sessionsSyncing && sessions.length === 0 && !searching) || mode === "pending") {
    body = <LibrarySkeleton rows={sessionsPerPage} />;
  } else if (props.sessionsFailed && !searching) {
    body = <LoadFailed className="py-16" onRetry={props.onRetrySessions} />;
  } else if (mode === "failed") {
    body = (
      <EmptyState
        variant="page"
        role="status"
        title={t("common.searchFailed")}
        description={t("common.searchFailedDescription")}
      />
    );
  } else {
    const items =
      shown.length === 0 ? (
        searching ? (
          <EmptyState
            variant={variant}
            colSpan={colSpan}
            title={t("common.noResults")}
            description={t("common.nothingMatched", { query })}
            actionLabel={t("common.clearSearch")}
            onAction={() => changeQuery("")}
          />
        ) : (
          <EmptyState
            variant={variant}
            colSpan={colSpan}
            title={t("dashboard.noSessions")}
            description={t("dashboard.noSessionsDescription")}
          />
        )
      ) : (
        shown.map((session) => (
          <SessionItem
            key={session.localId}
            variant={view}
            session={session}
            actions={actions}
            noteStatus={noteStatuses.get(session.localId) ?? "none"}
            selection={{
              selected: selection.has(session.localId),
              onSelectChange: (checked: boolean) =>
                setSelection((s) => (checked ? addTo(s, session.localId) : removeFrom(s, session.localId))),
            }}
          />
        ))
      );
    body = (
      <LibrarySection
        title={t("dashboard.mySessions")}
        count={(searching ? props.searchPagination?.total : props.sessionsPagination?.total) ?? 0}
        columns={SESSION_COLUMNS}
        sort={effectiveSort(sort, searching)}
        onSortChange={setSort}
        disabledSortKeys={searching ? UNSORTABLE_WHILE_SEARCHING : []}
        disabledSortLabel={t("dashboard.sortUnavailableDuringSearch")}
        onSelectAll={(checked) => setSelection(checked ? new Set(shown.map((s) => s.localId)) : new Set())}
        allSelected={shown.length > 0 && shownSelected === shown.length}
        someSelected={shownSelected > 0}
        currentView={view}
        onViewChange={setView}
        showHeader={false}
      >
        {items}
      </LibrarySection>
    );
  }

  const footer = (
    <ServedPagesFooter
      searching={searching}
      searchPage={searchPage}
      searchPagination={props.searchPagination}
      sessionsPage={props.sessionsPage}
      sessionsPagination={props.sessionsPagination}
      perPage={sessionsPerPage}
      onSearchPageChange={(p) => {
        setSearchPage(p);
        props.onSearchPageChange(p);
      }}
      onSessionsPageChange={props.onSessionsPageChange}
      onPerPageChange={props.onSessionsPerPageChange}
    />
  );

  const supplementarySession = supplementaryId ? (shown.find((s) => s.localId === supplementaryId) ?? null) : null;

  return (
    <TooltipProvider delayDuration={300}>
      <div
        className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-6 pb-24 sm:px-8"
        data-slot="sessions-all"
      >
        <PageHeader title={t("dashboard.mySessions")} onBack={props.onNavigateBack}>
          <ViewToggle view={view} onViewChange={setView} />
          <ListSearchField
            value={query}
            onChange={(v) => changeQuery(v)}
            placeholder={t("dashboard.searchPlaceholder")}
            ariaLabel={t("dashboard.searchAriaLabel")}
          />
        </PageHeader>
        {body}
        {footer}
      </div>
      <SelectionBar
        selectedCount={selection.size}
        isLoading={busy !== null}
        loadingLabel={busy ?? ""}
        onClearSelection={() => setSelection(new Set())}
        onRename={() => {
          const first = [...selection][0];
          if (first) openRename(first);
        }}
        onMove={() => setMoveOpen(true)}
        onArchive={() => void archiveSelection()}
      />
      <MoveToFolderDialog
        open={moveOpen}
        onOpenChange={setMoveOpen}
        folders={props.folders}
        sessionCount={selection.size}
        onConfirm={moveSelection}
        onCreateFolder={() => setCreateOpen(true)}
      />
      <CreateFolderDialog
        open={createOpen}
        onOpenChange={setCreateOpen}
        onConfirm={(title) => props.onCreateFolder(title, false)}
      />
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
        onDeleteSupplementary={(_sessionId, uploadId) => props.onDeleteSupplementary(uploadId)}
        onDownloadSupplementary={props.onDownloadSupplementary}
      />
    </TooltipProvider>
  );
}
