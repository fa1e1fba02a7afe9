// A folder's page in the query cache: the folder with its sessions' uploads,
// which only the session list carries.
import { useCallback } from "react";
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "@shell/routes/queryClient";
import { createLogger } from "@shell/lib/logger";
import { getFolder, type LocalFolderDetail } from "../library/folders";
import { joinFolderSessions } from "../library/joinFolderSessions";
import { listSessionsPage } from "./sessionsApi";
import { folderKeys } from "./listKeys";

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

export const folderDetailQuery = (folderId: string) => ({
  queryKey: folderKeys.detail(folderId),
  queryFn: () => loadFolderWithUploads(folderId),
});

/**
 * The folder of the route: read on each visit, the last answer shown meanwhile.
 * Failed means the load failed with nothing to show, never an empty folder.
 */
export function useFolderDetail(folderId: string) {
  const query = useQuery(folderDetailQuery(folderId), queryClient);
  const { refetch } = query;
  /** Reads the folder again; a failure raises. */
  const reload = useCallback(async () => {
    const answer = await refetch();
    if (answer.isError) throw answer.error;
  }, [refetch]);
  return {
    folder: query.data ?? null,
    loading: query.isPending && !query.isError,
    loadFailed: query.isError && query.data === undefined,
    retry: () => void refetch(),
    reload,
  };
}
