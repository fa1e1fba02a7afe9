// The /archive route: archived folders from the folder store, archived sessions
// from one list call, and the restores.
import { useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useArchivedFolders, useFolderStore, useFoldersSync } from "../../data/sessions/folderStore";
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
  const counts = useFolderStore((s) => s.sessionCounts);
  const [sessions, setSessions] = useState<LocalSession[]>([]);
  const [sessionsLoading, setSessionsLoading] = useState(true);

  useEffect(() => {
    let alive = true;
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
        if (alive) log.warn("Failed to load archived sessions", error);
      })
      .finally(() => {
        if (alive) setSessionsLoading(false);
      });
    return () => {
      alive = false;
    };
  }, []);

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
      loading={syncState === "syncing" || sessionsLoading}
      folderSessionCounts={counts}
      onRestoreFolder={onRestoreFolder}
      onRestoreSession={onRestoreSession}
      onNavigateHome={() => void navigate({ to: "/dashboard" })}
    />
  );
}
