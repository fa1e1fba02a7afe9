// The /folder/$folderId route: loads the folder with its sessions' uploads,
// works out the user's rights and makes every call of the folder's page.
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { isInstructor as isInstructorUser } from "@shell/preferences/roles";
import { isVisibleSession, shareFolder } from "../../data/library/folders";
import { folderRights } from "../lists/folderItems";
import { CollaboratorsDialog, ShareFolderDialog } from "../sharing/FolderAccessDialog";
import { authorAccessOperations, viewerAccessOperations } from "../sharing/services";
import { useFolderDetail } from "../../data/sessions/folderDetail";
import {
  useArchiveSession,
  useFolderSharing,
  useRemoveFromFolder,
  useRenameSession,
} from "../../data/sessions/listMutations";
import { invalidateFolders } from "../../data/sessions/listKeys";
import { ProNotesHost, copySessionId, supplementaryHandlers, useOrders } from "../sessions/pageSupport";
import { prefetchSessions } from "../../data/sessions/sessionQueries";
import { FolderDetailView } from "./FolderDetailView";

const log = createLogger("FolderDetailPage");
export { FOLDER_SESSION_CEILING, loadFolderWithUploads } from "../../data/sessions/folderDetail";

export function FolderDetailPage({ folderId }: { folderId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const instructor = isInstructorUser(user);
  const { folder, loading, loadFailed, retry, reload } = useFolderDetail(folderId);
  const [proNotesId, setProNotesId] = useState<string | null>(null);
  const [shareOpen, setShareOpen] = useState(false);
  const [collaboratorsOpen, setCollaboratorsOpen] = useState(false);
  const becameShared = useRef(false);
  const { orders, noteStatuses, reloadOrders } = useOrders(log);
  const removeFromFolder = useRemoveFromFolder();
  const archiveSession = useArchiveSession();
  const renameSession = useRenameSession();
  const sharing = useFolderSharing();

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

  const onRemoveFromFolder = async (id: string) => {
    try {
      await removeFromFolder.mutateAsync(id);
      toast.success(t("toast.sessionRemoved"));
    } catch (error) {
      log.warn("Failed to remove session from folder", error);
      toast.error(t("toast.sessionRemoveFailed"));
    }
  };
  const onArchiveSession = async (id: string) => {
    try {
      await archiveSession.mutateAsync(id);
      toast.success(t("toast.sessionArchived"));
    } catch (error) {
      log.warn("Failed to archive session", error);
      toast.error(t("toast.sessionArchiveFailedShort"));
    }
  };
  const onRenameSession = async (id: string, title: string) => {
    await renameSession.mutateAsync({ id, title });
  };
  const supplementary = useMemo(() => supplementaryHandlers(() => reload()), [reload]);

  const onUnshareFolder = async () => {
    try {
      await sharing.mutateAsync({ id: folderId, shared: false });
      setShareOpen(false);
      setCollaboratorsOpen(false);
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
        onRetry={retry}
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
            invalidateFolders().catch((error: unknown) => log.warn("Failed to refresh folders", error));
          }}
          folderId={folderId}
          folderTitle={folder?.title ?? ""}
          {...viewerAccessOperations}
          onGrantAccess={async (id, grants) => {
            const answer = await viewerAccessOperations.onGrantAccess(id, grants);
            if (!folder?.remoteIsShared) {
              // The page and the lists are read again when the dialog closes.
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
