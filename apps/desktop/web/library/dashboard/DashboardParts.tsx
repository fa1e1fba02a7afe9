// The dashboard's parts around its lists: the header with the tiles, the
// narrow window's section buttons, the selection bar and the dialogs.
import * as React from "react";
import { FolderPlusIcon, MicIcon, UploadIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { useHotkeys } from "@shell/layout/hotkeys";
import { SearchBox } from "@shell/layout/SearchBox";
import { useTourContext } from "@shell/onboarding/tourContext";
import { isDesktop } from "@shell/platform/flags";
import { SelectionBar } from "@shell/ui/lists/bars";
import { DashboardActionTile, ViewAllButton } from "@shell/ui/lists/sections";
import { searchMode } from "@shell/ui/lists/sort";
import { CreateFolderDialog } from "../folders/CreateFolderDialog";
import { MoveToFolderDialog } from "../folders/MoveToFolderDialog";
import { RenameDialog } from "../folders/RenameDialog";
import { useDashboard, useDashboardInputs, useDashboardStore } from "./dashboardStore";
import { SupplementaryHost } from "./SupplementaryHost";
import { isSearching, listedSessions, narrowedFolders, useDashboardActions } from "./useDashboardActions";

export function DashboardHeader() {
  const inputs = useDashboardInputs();
  const { t } = useTranslation();
  const tour = useTourContext();
  const { openCreate } = useDashboardActions();
  const searchRef = React.useRef<HTMLInputElement>(null);

  const searchBoxShown = !isDesktop;
  useHotkeys(searchBoxShown && !tour.running, {
    sequences: {},
    keys: [
      { match: (e) => e.key === "/" && !e.ctrlKey && !e.metaKey, run: () => searchRef.current?.focus() },
      { match: (e) => (e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k", run: () => searchRef.current?.focus() },
    ],
  });

  return (
    <header className="flex flex-col gap-4 px-4 pt-6 sm:px-8">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="font-heading text-2xl font-semibold">
          {t("dashboard.welcome", { name: inputs.firstName || "there" })}
        </h1>
        {searchBoxShown ? (
          <SearchBox
            ref={searchRef}
            className="w-full sm:w-72"
            query={inputs.searchQuery}
            onQueryChange={inputs.onSearchQueryChange}
            searchHistory={inputs.searchHistory}
            onRemoveSearch={inputs.onRemoveSearch}
            historyContainerId="dashboard-search-history"
          />
        ) : null}
      </div>
      <div role="menubar" aria-label={t("dashboard.actions")} className="grid grid-cols-3 gap-3 sm:flex sm:flex-row">
        <DashboardActionTile
          label={t("dashboard.record")}
          subtitle={t("dashboard.recordSub")}
          tooltip={t("dashboard.recordTooltip")}
          icon={<MicIcon />}
          onClick={inputs.onRecord}
          className="bg-action-record-bg text-action-record-fg"
          buttonAttributes={{ "data-tour": "record-button", role: "menuitem" }}
        />
        <DashboardActionTile
          label={t("dashboard.upload")}
          subtitle={t("dashboard.uploadSub")}
          tooltip={t("dashboard.uploadTooltip")}
          icon={<UploadIcon />}
          onClick={inputs.onUpload}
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
      {inputs.uploadsInProgress}
    </header>
  );
}

/** Whether the section counts are known: a count of 0 before the lists are there would be a guess. */
export function useSectionCounts() {
  const inputs = useDashboardInputs();
  const searching = isSearching(inputs);
  const mode = searchMode({
    isSearching: searching,
    searchResults: inputs.searchResults,
    searchFailed: inputs.searchFailed,
  });
  return {
    searching,
    mode,
    foldersKnown: !inputs.foldersFailed && !(inputs.foldersSyncing && inputs.folders.length === 0),
    sessionsKnown: searching
      ? mode !== "pending" && mode !== "failed"
      : !inputs.sessionsFailed && !(inputs.sessionsSyncing && inputs.sessions.length === 0),
    sessionsCount: (searching ? inputs.searchPagination?.total : inputs.sessionsPagination?.total) ?? 0,
  };
}

/** A narrow window shows a button per section in place of the lists. */
export function DashboardSectionsNav() {
  const inputs = useDashboardInputs();
  const { t } = useTranslation();
  const { foldersKnown, sessionsKnown, sessionsCount } = useSectionCounts();
  const isInstructor = inputs.isInstructor ?? false;
  const showShared = inputs.sharedFolders.length > 0 || isInstructor;
  const myFolders = React.useMemo(() => narrowedFolders(inputs), [inputs]);
  return (
    <nav aria-label={t("dashboard.sections")} className="flex flex-col gap-2 px-4 py-4">
      {showShared ? (
        <ViewAllButton
          title={isInstructor ? t("dashboard.ownedSharedFolders") : t("dashboard.sharedFolders")}
          count={foldersKnown ? inputs.sharedFolders.length : undefined}
          onViewAll={inputs.onViewAllSharedFolders}
        />
      ) : null}
      <ViewAllButton
        title={t("dashboard.myFolders")}
        count={foldersKnown ? myFolders.length : undefined}
        onViewAll={inputs.onViewAllFolders}
      />
      <ViewAllButton
        title={t("dashboard.mySessions")}
        count={sessionsKnown ? sessionsCount : undefined}
        onViewAll={inputs.onViewAllSessions}
      />
    </nav>
  );
}

export const useSelectedCount = () =>
  useDashboard((s) => s.selectedSessions.size + s.selectedFolders.size + s.selectedShared.size);

export function DashboardSelectionBar() {
  const store = useDashboardStore();
  const total = useSelectedCount();
  const busy = useDashboard((s) => s.busy);
  const actions = useDashboardActions();
  return (
    <SelectionBar
      selectedCount={total}
      isLoading={busy !== null}
      loadingLabel={busy?.label ?? ""}
      onClearSelection={store.getState().clearSelection}
      onRename={actions.renameFirst}
      onMove={() => store.getState().set({ moveOpen: true })}
      onArchive={actions.archiveSelection}
    />
  );
}

export function DashboardDialogs() {
  const inputs = useDashboardInputs();
  const store = useDashboardStore();
  const set = store.getState().set;
  const actions = useDashboardActions();
  const createOpen = useDashboard((s) => s.createOpen);
  const createShared = useDashboard((s) => s.createShared);
  const moveOpen = useDashboard((s) => s.moveOpen);
  const moveCount = useDashboard((s) => s.selectedSessions.size);
  const renameTarget = useDashboard((s) => s.renameTarget);
  const supplementaryId = useDashboard((s) => s.supplementaryId);
  const isInstructor = inputs.isInstructor ?? false;
  const supplementarySession = supplementaryId
    ? (listedSessions(inputs).find((s) => s.localId === supplementaryId) ?? null)
    : null;

  return (
    <>
      <CreateFolderDialog
        open={createOpen}
        onOpenChange={(open) => (open ? actions.openCreate() : actions.closeCreate())}
        onConfirm={inputs.onCreateFolder}
        submitLocked={inputs.folderDialogSubmitLocked}
        dismissalLocked={inputs.folderDialogSubmitLocked}
        isInstructor={isInstructor}
        defaultShared={createShared}
        onSearch={inputs.onSearchStudentsForShare}
        onInviteStudents={inputs.onInviteStudents}
      />
      <MoveToFolderDialog
        open={moveOpen}
        onOpenChange={(open) => set({ moveOpen: open })}
        folders={isInstructor ? [...inputs.folders, ...inputs.sharedFolders] : inputs.folders}
        sessionCount={moveCount}
        onConfirm={actions.moveSelected}
        onCreateFolder={() => actions.openCreate()}
      />
      <RenameDialog
        open={renameTarget !== null}
        onOpenChange={(open) => {
          if (!open) set({ renameTarget: null });
        }}
        currentName={renameTarget?.name ?? ""}
        itemType={renameTarget?.type ?? "session"}
        onConfirm={async (name) => {
          if (!renameTarget) return;
          if (renameTarget.type === "folder") await inputs.onRenameFolder(renameTarget.id, name);
          else await inputs.onRenameSession(renameTarget.id, name);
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
    </>
  );
}
