// The /folder/$folderId route: loads the folder with its sessions' uploads,
// works out the user's rights and makes every call of the folder's page.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { isInstructor as isInstructorUser } from "@shell/preferences/roles";
import {
  getFolder,
  isVisibleSession,
  shareFolder,
  unshareFolder,
  type LocalFolderDetail,
} from "../../data/library/folders";
import { folderRights } from "../lists/folderItems";
import { CollaboratorsDialog, ShareFolderDialog } from "../sharing/FolderAccessDialog";
import { authorAccessOperations, viewerAccessOperations } from "../sharing/services";
import { useFolderStore } from "../../data/sessions/folderStore";
import { ProNotesHost, copySessionId, supplementaryHandlers, useOrders } from "../sessions/pageSupport";
import { prefetchSessions } from "../../data/sessions/sessionQueries";
import { archiveSession, listSessionsPage, moveSessionToFolder, updateSession } from "../../data/sessions/sessionsApi";
import { FolderDetailView } from "./FolderDetailView";
import { joinFolderSessions } from "./joinFolderSessions";

const log = createLogger("FolderDetailPage");
export const FOLDER_SESSION_CEILING = 1000;

export async function loadFolderWithUploads(folderId: string): Promise<LocalFolderDetail> {
  const [folder, list] = await Promise.all([
    getFolder(folderId),
    listSessionsPage({ perPage: FOLDER_SESSION_CEILING, currentPage: 1, includeSessionsInFolders: "include" }),
  ]);
  const joined = joinFolderSessions(folder, list.sessions, list.pagination);
  if (joined.overflowed) {
    log.warn("Folder session list exceeded perPage ceiling — uploads for overflow sessions will be missing", {
      folderId,
      lastPage: list.pagination?.lastPage,
    });
  }
  for (const sessionLocalId of joined.missingSessionIds) {
    log.warn("Folder session missing from /self/sessions/list response — uploads will render empty", {
      folderId,
      sessionLocalId,
    });
  }
  return joined.folder;
}

export function FolderDetailPage({ folderId }: { folderId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const instructor = isInstructorUser(user);
  const [folder, setFolder] = useState<LocalFolderDetail | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [proNotesId, setProNotesId] = useState<string | null>(null);
  const [shareOpen, setShareOpen] = useState(false);
  const [collaboratorsOpen, setCollaboratorsOpen] = useState(false);
  const becameShared = useRef(false);
  const { orders, noteStatuses, reloadOrders } = useOrders(log);

  // Only a load for the route's current folder, on a live page, may land.
  const currentId = useRef(folderId);
  currentId.current = folderId;
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    const id = folderId;
    const loaded = await loadFolderWithUploads(id);
    if (alive.current && currentId.current === id) setFolder(loaded);
  }, [folderId]);

  useEffect(() => {
    const id = folderId;
    setLoading(true);
    setLoadFailed(false);
    reload()
      .catch((error: unknown) => {
        log.warn("Failed to load folder", error);
        if (alive.current && currentId.current === id) setLoadFailed(true);
      })
      .finally(() => {
        if (alive.current && currentId.current === id) setLoading(false);
      });
  }, [folderId, reload, attempt]);

  const shown = useMemo(
    () => (!folder ? [] : folder.remoteIsShared ? folder.sessions.filter(isVisibleSession) : folder.sessions),
    [folder],
  );
  useEffect(() => {
    const ids = shown.flatMap((s) => (s.remoteId ? [s.remoteId] : [])).slice(0, 5);
    if (ids.length > 0) prefetchSessions(ids);
  }, [shown]);

  const { canRecord, canManage } = folderRights(folder);
  const isShared = folder?.remoteIsShared ?? false;
  const sharedBy = isShared ? (folder?.sharedBy ?? user?.name?.fullName ?? "") : "";

  const withoutSession = (id: string) =>
    setFolder((f) => (f ? { ...f, sessions: f.sessions.filter((s) => s.localId !== id) } : f));

  const onRemoveFromFolder = async (id: string) => {
    try {
      await moveSessionToFolder(id, null);
      withoutSession(id);
      toast.success(t("toast.sessionRemoved"));
    } catch (error) {
      log.warn("Failed to remove session from folder", error);
      toast.error(t("toast.sessionRemoveFailed"));
    }
  };
  const onArchiveSession = async (id: string) => {
    try {
      await archiveSession(id);
      withoutSession(id);
      toast.success(t("toast.sessionArchived"));
    } catch (error) {
      log.warn("Failed to archive session", error);
      toast.error(t("toast.sessionArchiveFailedShort"));
    }
  };
  const onRenameSession = async (id: string, title: string) => {
    await updateSession({ remoteSessionId: id, title });
    setFolder((f) =>
      f ? { ...f, sessions: f.sessions.map((s) => (s.localId === id ? { ...s, title: title.trim() } : s)) } : f,
    );
  };
  const supplementary = useMemo(() => supplementaryHandlers(() => reload()), [reload]);

  const onUnshareFolder = async () => {
    try {
      await unshareFolder(folderId);
      setShareOpen(false);
      setCollaboratorsOpen(false);
      await reload();
      toast.success(t("folder.unshare.successToast"));
    } catch (error) {
      log.warn("Failed to unshare folder", error);
      toast.error(t("folder.share.errorGeneric"));
    }
  };

  const shareDialogAllowed = instructor && (isShared ? canRecord : canManage);
  const proNotesSession = proNotesId ? (shown.find((s) => s.localId === proNotesId) ?? null) : null;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <FolderDetailView
        folderTitle={folder?.title ?? (loadFailed ? t("routeTitle.folder") : t("common.loading"))}
        sessions={shown}
        loading={loading}
        loadFailed={loadFailed && !folder}
        onRetry={() => setAttempt((n) => n + 1)}
        isInstructor={instructor}
        isReadOnly={!canRecord}
        isOwner={canManage}
        isShared={isShared}
        sharedBy={sharedBy}
        noteStatuses={noteStatuses}
        onNavigateHome={() => void navigate({ to: "/dashboard" })}
        onOpenSession={(sessionId) => void navigate({ to: "/session/$sessionId", params: { sessionId } })}
        onRenameSession={onRenameSession}
        onRemoveFromFolder={onRemoveFromFolder}
        onArchiveSession={onArchiveSession}
        {...supplementary}
        onRequestProNotes={setProNotesId}
        onCopySessionId={(id) => copySessionId(id, log)}
        onNavigateToInstructorKestrum={() =>
          void navigate({ to: "/instructorkestrum", search: { sharedfolder: folderId } })
        }
        onRecordLocally={canRecord ? () => void navigate({ to: "/record", search: { folderId } }) : undefined}
        onShareFolder={instructor && canManage && !isShared ? () => setShareOpen(true) : undefined}
        onManageShare={instructor && isShared && canRecord ? () => setShareOpen(true) : undefined}
        onManageCollaborators={instructor && canManage && isShared ? () => setCollaboratorsOpen(true) : undefined}
        onUnshareFolder={instructor && canManage && isShared ? onUnshareFolder : undefined}
      />
      <ProNotesHost
        session={proNotesSession}
        orders={orders}
        onClose={() => setProNotesId(null)}
        reloadOrders={reloadOrders}
      />
      {shareDialogAllowed ? (
        <ShareFolderDialog
          open={shareOpen}
          onToggleDialog={(open) => {
            setShareOpen(open);
            if (open || !becameShared.current) return;
            becameShared.current = false;
            reload().catch((error: unknown) => log.warn("Failed to refresh folder", error));
            useFolderStore
              .getState()
              .refresh()
              .catch((error: unknown) => log.warn("Failed to refresh folders", error));
          }}
          folderId={folderId}
          folderTitle={folder?.title ?? ""}
          {...viewerAccessOperations}
          onGrantAccess={async (id, grants) => {
            const answer = await viewerAccessOperations.onGrantAccess(id, grants);
            if (!folder?.remoteIsShared) {
              await shareFolder(id);
              becameShared.current = true;
            }
            return answer;
          }}
        />
      ) : null}
      {instructor && canManage && isShared ? (
        <CollaboratorsDialog
          open={collaboratorsOpen}
          onToggleDialog={setCollaboratorsOpen}
          folderId={folderId}
          folderTitle={folder?.title ?? ""}
          {...authorAccessOperations}
        />
      ) : null}
    </div>
  );
}
