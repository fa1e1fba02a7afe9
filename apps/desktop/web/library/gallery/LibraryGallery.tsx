// The library's rows, cards, sections, bars and pager over small fixtures.
import { useState, type ReactNode } from "react";
import { FolderPlusIcon, MicIcon, UploadIcon } from "lucide-react";
import { Toaster } from "@shell/feedback/Toaster";
import { TooltipProvider } from "@shell/ui/tooltip";
import { PaginationBar, SelectionActionsBar, SelectionBar } from "@shell/ui/lists/bars";
import { SESSION_COLUMNS, type LibraryColumn } from "@shell/ui/lists/columns";
import { FIXTURE_FOLDERS, FIXTURE_SESSIONS, fixtureFolder } from "../lists/fixtures/items";
import { FolderCard, FolderRow } from "../lists/folderItems";
import {
  DashboardActionTile,
  LibrarySection,
  LibrarySkeleton,
  ViewAllButton,
  type LibraryView,
} from "@shell/ui/lists/sections";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { SessionCard, SessionRow, type SessionActions } from "../lists/sessionItems";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import { SharedFoldersSection } from "../lists/SharedFoldersSection";
import { noSort, type SortState } from "@shell/ui/lists/sort";

const nothing = () => undefined;
const actions: SessionActions = {
  onOpen: nothing,
  onRename: nothing,
  onCopyId: nothing,
  onSupplementary: nothing,
  onRequestProNotes: nothing,
  onMove: nothing,
  onArchive: nothing,
  onDragStart: nothing,
};
const STATUSES: NoteStatus[] = ["none", "requested", "in-progress", "done", "error"];
const FOLDER_COLUMNS: LibraryColumn[] = [
  { key: "name", labelKey: "dashboard.name", className: "w-full", sortable: true },
  { key: "actions", labelKey: "dashboard.record", className: "w-36" },
  { key: "sessions", labelKey: "dashboard.sessions", className: "hidden w-36 xs:table-cell", sortable: true },
  { key: "created", labelKey: "dashboard.created", className: "hidden w-40 sm:table-cell", sortable: true },
];
const OWN = [fixtureFolder("own-1", { title: "Biology 101" }), fixtureFolder("own-2", { title: "History notes" })];
const SHARED = [
  ...FIXTURE_FOLDERS.filter((f) => f.remoteIsShared),
  ...Array.from({ length: 3 }, (_, i) =>
    fixtureFolder(`extra-${i}`, {
      title: `Seminar ${i + 1}`,
      remoteIsShared: true,
      myAccessRole: "viewer",
      sharedBy: "Robin Teacher",
    }),
  ),
];
const COUNTS = Object.fromEntries(SHARED.map((f, i) => [f.localId, i * 3]));

function Part({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section data-gallery-part={title} className="flex flex-col gap-3">
      <h2 className="font-heading text-lg font-semibold">{title}</h2>
      {children}
    </section>
  );
}

export function LibraryGallery() {
  const [view, setView] = useState<LibraryView>("list");
  const [sort, setSort] = useState<SortState>(noSort);
  const [selected, setSelected] = useState<Set<string>>(new Set(["video"]));
  const [sharedSelected, setSharedSelected] = useState<Set<string>>(new Set());
  const toggle = (id: string) => (checked: boolean) =>
    setSelected((s) => {
      const n = new Set(s);
      if (checked) n.add(id);
      else n.delete(id);
      return n;
    });
  const sessionItems = FIXTURE_SESSIONS.map((session, i) => {
    const selection = { selected: selected.has(session.localId), onSelectChange: toggle(session.localId) };
    const status = STATUSES[(i + 1) % STATUSES.length]!;
    return view === "grid" ? (
      <SessionCard
        key={session.localId}
        session={session}
        actions={actions}
        selection={selection}
        noteStatus={status}
      />
    ) : (
      <SessionRow key={session.localId} session={session} actions={actions} selection={selection} noteStatus={status} />
    );
  });
  return (
    <TooltipProvider>
      <main id="main-content" tabIndex={-1} className="mx-auto flex max-w-7xl flex-col gap-8 p-4 outline-none sm:p-8">
        <h1 className="font-heading text-2xl font-semibold">Corvane library parts</h1>

        <Part title="Action tiles">
          <div className="flex flex-col gap-3 sm:flex-row">
            <DashboardActionTile
              label="Record"
              subtitle="Start a live session"
              tooltip="Start a new audio recording"
              icon={<MicIcon />}
              onClick={nothing}
              className="bg-action-record-bg text-action-record-fg"
            />
            <DashboardActionTile
              label="Upload"
              subtitle="Audio, video, or PDF"
              tooltip="Upload an audio file"
              icon={<UploadIcon />}
              onClick={nothing}
              className="bg-action-upload-bg text-action-upload-fg"
            />
            <DashboardActionTile
              label="New folder"
              subtitle="Organize by module"
              tooltip="Create a new folder"
              icon={<FolderPlusIcon />}
              onClick={nothing}
              className="bg-action-folder-bg text-action-folder-fg"
            />
          </div>
        </Part>

        <SharedFoldersSection
          sharedFolders={SHARED}
          sharedFolderSessionCounts={COUNTS}
          sharedFoldersSyncing={false}
          isInstructor
          currentUserName="Robin Teacher"
          isSearching={false}
          searchQuery=""
          searchMatchingFolderIds={[]}
          selectedSharedFolderIds={sharedSelected}
          selectAllDisabled={false}
          onSelectChange={(id, checked) =>
            setSharedSelected((s) => (checked ? new Set([...s, id]) : new Set([...s].filter((x) => x !== id))))
          }
          onSelectAllChange={setSharedSelected}
          onViewAll={nothing}
          onNavigateToFolder={nothing}
          onArchiveFolder={async () => undefined}
          onRenameStart={nothing}
          onNavigateToInstructorKestrum={nothing}
          onDropOnFolder={nothing}
          onClearSearch={nothing}
          onShareDialogOpen={nothing}
          onManageSharing={nothing}
        />

        <LibrarySection
          title="My folders"
          count={OWN.length}
          columns={FOLDER_COLUMNS}
          currentView={view}
          onViewChange={setView}
          onViewAll={nothing}
          onSelectAll={nothing}
        >
          {OWN.map((folder, i) => {
            const props = {
              folder,
              sessionCount: i + 1,
              selected: false,
              onSelectChange: nothing,
              onDrop: nothing,
              onClick: nothing,
              onOpen: nothing,
              onArchive: nothing,
              onRename: nothing,
              onRecordLocally: nothing,
            };
            return view === "grid" ? (
              <FolderCard key={folder.localId} {...props} />
            ) : (
              <FolderRow key={folder.localId} {...props} />
            );
          })}
        </LibrarySection>

        <LibrarySection
          title="My sessions"
          count={FIXTURE_SESSIONS.length}
          columns={SESSION_COLUMNS}
          currentView={view}
          onViewChange={setView}
          onViewAll={nothing}
          sort={sort}
          onSortChange={setSort}
          onSelectAll={(checked) => setSelected(checked ? new Set(FIXTURE_SESSIONS.map((s) => s.localId)) : new Set())}
          allSelected={selected.size === FIXTURE_SESSIONS.length}
          someSelected={selected.size > 0}
          footer={
            <PaginationBar
              page={2}
              totalPages={3}
              totalCount={12}
              perPage={5}
              onPageChange={nothing}
              onPerPageChange={nothing}
            />
          }
        >
          {sessionItems}
        </LibrarySection>

        <LibrarySection
          title="Empty sessions"
          count={0}
          columns={SESSION_COLUMNS}
          currentView={view}
          onViewChange={setView}
          onViewAll={nothing}
        >
          <EmptyState
            variant={view === "grid" ? "grid" : "table"}
            colSpan={SESSION_COLUMNS.length + 2}
            title="No sessions yet."
            description="Record or upload a session to get started."
            actionLabel="New session"
            secondaryActionLabel="Upload"
            secondaryActionIcon={<UploadIcon />}
          />
        </LibrarySection>

        <Part title="Loading">
          <LibrarySkeleton rows={2} />
        </Part>

        <Part title="View all">
          <div className="flex flex-col gap-2">
            <ViewAllButton title="Shared folders" count={SHARED.length} onViewAll={nothing} />
            <ViewAllButton title="My sessions" count={0} onViewAll={nothing} />
          </div>
        </Part>

        <div className="h-24" />
        <SelectionBar
          selectedCount={selected.size}
          isLoading={false}
          loadingLabel=""
          onClearSelection={() => setSelected(new Set())}
          onRename={nothing}
          onMove={nothing}
          onArchive={nothing}
        />
        <div className="hidden">
          <SelectionActionsBar selectedCount={0} onClearSelection={nothing}>
            {null}
          </SelectionActionsBar>
        </div>
      </main>
      <Toaster />
    </TooltipProvider>
  );
}
