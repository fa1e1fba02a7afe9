// The folder detail carries no uploads; the session list does. This joins them.
import type { LocalFolderDetail } from "./folders";
import type { LocalSession, Pagination } from "../sessions/types";

export interface JoinedFolder {
  folder: LocalFolderDetail;
  missingSessionIds: string[];
  overflowed: boolean;
}

export function joinFolderSessions(
  folder: LocalFolderDetail,
  listSessions: readonly LocalSession[],
  listPagination: Pick<Pagination, "lastPage"> | null,
): JoinedFolder {
  const byId = new Map(listSessions.map((s) => [s.localId, s]));
  const missingSessionIds: string[] = [];
  const sessions = folder.sessions.map((s) => {
    const listed = byId.get(s.localId);
    if (!listed) missingSessionIds.push(s.localId);
    return { ...s, uploads: listed ? [...listed.uploads] : [] };
  });
  return {
    folder: { ...folder, sessions },
    missingSessionIds,
    overflowed: (listPagination?.lastPage ?? 0) > 1,
  };
}
