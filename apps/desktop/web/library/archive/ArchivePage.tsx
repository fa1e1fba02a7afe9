// The /archive route: archived folders from the folder store, archived sessions
// from one list call, and the restores.
import { useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useArchivedFolders, useFolderLoad, useFolderStore, useFoldersSync } from "../../data/sessions/folderStore";
import { listSessionsPage, unarchiveSession } from "../../data/sessions/sessionsApi";
import { useSessionStore } from "../../data/sessions/sessionStore";
import type { LocalSession } from "../../data/sessions/types";
import { ArchiveView } from "./ArchiveView";

const log = createLogger("ArchivePage");
export const ARCHIVE_SESSION_LIMIT = 100;

export function ArchivePage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  useFoldersSync();
  const { folders, syncState } = useArchivedFolders();
  const foldersLoad = useFolderLoad();
  const counts = useFolderStore((s) => s.sessionCounts);
  const [sessions, setSessions] = useState<LocalSession[]>([]);
  const [sessionsLoading, setSessionsLoading] = useState(true);
  const [sessionsFailed, setSessionsFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let alive = true;
    setSessionsLoading(true);
    setSessionsFailed(false);
    listSessionsPage({
      perPage: ARCHIVE_SESSION_LIMIT,
      currentPage: 1,
      includeArchived: "only",
      includeSessionsInFolders: "include",
    })
      .then((answer) => {
        if (alive) setSessions(answer.sessions);
      })
      .catch((error: unknown) => {
        if (!alive) return;
        log.warn("Failed to load archived sessions", error);
        setSessionsFailed(true);
      })
      .finally(() => {
        if (alive) setSessionsLoading(false);
      });
    return () => {
      alive = false;
    };
  }, [attempt]);

  // Half a list would hide what the failed half holds: the whole archive fails.
  const failed = sessionsFailed || foldersLoad.failed;
  const retry = () => {
    if (sessionsFailed) setAttempt((n) => n + 1);
    if (foldersLoad.failed) foldersLoad.retry();
  };

  const onRestoreFolder = async (localId: string) => {
    try {
      await useFolderStore.getState().restoreFolder(localId);
      toast.success(t("toast.folderRestored"));
    } catch (error) {
      log.warn("Failed to restore folder", error);
      toast.error(t("toast.folderRestoreFailed"));
    }
  };
  const onRestoreSession = async (localId: string) => {
    try {
      await unarchiveSession(localId);
      setSessions((list) => list.filter((s) => s.localId !== localId));
      const store = useSessionStore.getState();
      store.reset();
      void store.sync();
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
