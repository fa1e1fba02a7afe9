// The /archive route: archived folders from the folder store, archived sessions
// from one list call, and the restores.
import { useNavigate } from "@tanstack/react-router";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useArchivedFolders, useFolderLoad, useFoldersSync } from "../../data/sessions/folderStore";
import { useRestoreFolder, useRestoreSession } from "../../data/sessions/listMutations";
import { useArchivedSessions } from "../../data/sessions/sessionStore";
import { ArchiveView } from "./ArchiveView";

const log = createLogger("ArchivePage");
export { ARCHIVE_SESSION_LIMIT } from "../../data/sessions/sessionStore";

export function ArchivePage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  useFoldersSync();
  const { folders, syncState, sessionCounts: counts } = useArchivedFolders();
  const foldersLoad = useFolderLoad();
  const archived = useArchivedSessions();
  const { sessions, loading: sessionsLoading, failed: sessionsFailed } = archived;
  const restoreFolder = useRestoreFolder();
  const restoreSession = useRestoreSession();

  // Half a list would hide what the failed half holds: the whole archive fails.
  const failed = sessionsFailed || foldersLoad.failed;
  const retry = () => {
    if (sessionsFailed) archived.retry();
    if (foldersLoad.failed) foldersLoad.retry();
  };

  const onRestoreFolder = async (localId: string) => {
    try {
      await restoreFolder.mutateAsync(localId);
      toast.success(t("toast.folderRestored"));
    } catch (error) {
      log.warn("Failed to restore folder", error);
      toast.error(t("toast.folderRestoreFailed"));
    }
  };
  const onRestoreSession = async (localId: string) => {
    try {
      await restoreSession.mutateAsync(localId);
      toast.success(t("toast.sessionRestored"));
    } catch (error) {
      log.warn("Failed to restore session", error);
      toast.error(t("toast.sessionRestoreFailed"));
    }
  };

  return (
    <ArchiveView
      folders={folders}
      sessions={sessions}
      loading={!failed && (foldersLoad.loading || syncState === "syncing" || sessionsLoading)}
      loadFailed={failed}
      onRetry={retry}
      folderSessionCounts={counts}
      onRestoreFolder={onRestoreFolder}
      onRestoreSession={onRestoreSession}
      onNavigateHome={() => void navigate({ to: "/dashboard" })}
    />
  );
}
