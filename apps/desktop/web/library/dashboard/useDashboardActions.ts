// What the dashboard's parts do: each action reads the store when it runs and
// hands the work to the page.
import type * as React from "react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { filterFoldersForSearch } from "@shell/ui/lists/sort";
import type { SessionActions } from "../lists/sessionItems";
import type { LocalFolder } from "../../data/library/folders";
import type { LocalSession } from "../../data/sessions/types";
import { SESSION_DRAG_TYPE, type DashboardHomeProps } from "./dashboardInputs";
import { useDashboardInputs, useDashboardStore } from "./dashboardStore";

const log = createLogger("DashboardHome");

export const isSearching = (inputs: DashboardHomeProps): boolean => inputs.searchQuery.trim() !== "";

/** The sessions the dashboard lists: the search's answer while searching. */
export const listedSessions = (inputs: DashboardHomeProps): readonly LocalSession[] =>
  isSearching(inputs) ? (inputs.searchResults ?? []) : inputs.sessions;

/** My folders as the search narrows them (every folder when not searching). */
export const narrowedFolders = (inputs: DashboardHomeProps): readonly LocalFolder[] =>
  isSearching(inputs)
    ? filterFoldersForSearch(inputs.folders, inputs.searchQuery, inputs.searchMatchingFolderIds)
    : inputs.folders;

export function useDashboardActions() {
  const inputs = useDashboardInputs();
  const store = useDashboardStore();
  const { t } = useTranslation();
  const state = store.getState;

  const runBusy = async (label: string, work: () => Promise<void>) => {
    state().set({ busy: { label } });
    try {
      await work();
    } finally {
      state().set({ busy: null });
    }
  };

  const archiveFolder = async (id: string, withToast: boolean) => {
    try {
      await inputs.onArchiveFolder(id);
      if (withToast) toast.success(t("toast.folderArchived"));
    } catch (error) {
      log.warn("Failed to archive folder", error);
      toast.error(t("toast.folderArchiveFailed"));
    }
  };

  const archiveSelection = () => {
    const { selectedSessions, selectedFolders, selectedShared } = state();
    const sessionIds = [...selectedSessions];
    const folderIds = [...selectedFolders, ...selectedShared];
    void runBusy(t("dashboard.archiving", { count: sessionIds.length + folderIds.length }), async () => {
      try {
        await Promise.all(sessionIds.map((id) => inputs.onArchiveSession(id)));
        await Promise.all(folderIds.map((id) => archiveFolder(id, false)));
      } finally {
        state().clearSelection();
      }
    });
  };

  const renameSession = (id: string) => {
    const s = listedSessions(inputs).find((x) => x.localId === id);
    if (s) state().set({ renameTarget: { id: s.localId, name: s.title, type: "session" } });
  };
  const renameFolder = (id: string) => {
    const f = inputs.folders.find((x) => x.localId === id);
    if (f) state().set({ renameTarget: { id: f.localId, name: f.title, type: "folder" } });
  };

  const renameFirst = () => {
    const { selectedSessions, selectedFolders, selectedShared } = state();
    const sessionId = [...selectedSessions][0];
    if (sessionId) return renameSession(sessionId);
    const folderId = [...selectedFolders][0] ?? [...selectedShared][0];
    const f = folderId
      ? [...narrowedFolders(inputs), ...inputs.sharedFolders].find((x) => x.localId === folderId)
      : undefined;
    if (f) state().set({ renameTarget: { id: f.localId, name: f.title, type: "folder" } });
  };

  const moveSelected = async (folderId: string) => {
    const ids = [...state().selectedSessions];
    state().set({ busy: { label: t("dashboard.moving", { count: ids.length }) } });
    try {
      await inputs.onMoveSessionsToFolder(ids, folderId);
      state().set({ selectedSessions: new Set() });
    } finally {
      state().set({ busy: null });
    }
  };

  // Drag and drop: the ids belong to one drag and are forgotten when it ends.
  const onDragStart = (event: React.DragEvent, localId: string) => {
    const { selectedSessions } = state();
    const ids = selectedSessions.has(localId) ? [...selectedSessions] : [localId];
    state().set({ dragIds: ids });
    event.dataTransfer.setData(SESSION_DRAG_TYPE, JSON.stringify(ids));
    event.dataTransfer.effectAllowed = "move";
    const forget = () => {
      // A drop handler runs before dragend; it has taken the ids already.
      state().set({ dragIds: [] });
      document.removeEventListener("dragend", forget, true);
    };
    document.addEventListener("dragend", forget, true);
  };
  const onDropOnFolder = (folderId: string) => {
    const ids = state().dragIds;
    state().set({ dragIds: [] });
    if (ids.length === 0) return;
    void (async () => {
      try {
        await inputs.onMoveSessionsToFolder(ids, folderId);
        const next = new Set(state().selectedSessions);
        for (const id of ids) next.delete(id);
        state().set({ selectedSessions: next });
        toast.success(t("toast.sessionsMoved", { count: ids.length }));
      } catch (error) {
        log.warn("Failed to move sessions to folder via drag", error);
        toast.error(t("toast.sessionsMoveFailed"));
      }
    })();
  };

  // The guided tour hears when the create-folder dialog opens and closes.
  const openCreate = (shared?: boolean) => {
    if (shared) state().set({ createShared: true });
    state().set({ createOpen: true });
    inputs.onFolderDialogOpenChange(true);
  };

  const closeCreate = () => {
    state().set({ createShared: false, createOpen: false });
    inputs.onFolderDialogOpenChange(false);
  };

  const sessionActions: SessionActions = {
    onOpen: inputs.onOpenSession,
    onCopyId: inputs.onCopySessionId,
    onRequestProNotes: inputs.onRequestProNotes,
    onArchive: (id) => void inputs.onArchiveSession(id),
    onDragStart,
    onSupplementary: (id) => state().set({ supplementaryId: id }),
    onMove: (id) => {
      state().selectOnly("sessions", new Set([id]));
      state().set({ moveOpen: true });
    },
    onRename: renameSession,
  };

  return {
    archiveFolder,
    archiveSelection,
    renameFirst,
    renameFolder,
    moveSelected,
    onDropOnFolder,
    openCreate,
    closeCreate,
    sessionActions,
    clearSearch: () => inputs.onSearchQueryChange(""),
  };
}

export type DashboardActions = ReturnType<typeof useDashboardActions>;
