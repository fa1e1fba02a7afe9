// The query keys of the library's lists and how their entries behave. A list is
// read again when a page showing it mounts or a change invalidates it; a failed
// read is shown as failed at once (no retry), keeping what the list showed.
import { queryClient } from "@shell/routes/queryClient";
import type { SessionListQuery } from "./types";

export interface OwnPageKey {
  perPage: number;
  page: number;
}

export interface SearchKey extends OwnPageKey {
  query: string;
  orderBy: NonNullable<SessionListQuery["orderBy"]>;
  order: NonNullable<SessionListQuery["order"]>;
}

export const sessionListKeys = {
  all: ["sessions", "list"] as const,
  /** The own sessions outside folders, page by page. */
  ownPages: () => [...sessionListKeys.all, "own"] as const,
  ownPage: (key: OwnPageKey) => [...sessionListKeys.ownPages(), key] as const,
  searches: () => [...sessionListKeys.all, "search"] as const,
  search: (key: SearchKey) => [...sessionListKeys.searches(), key] as const,
  archived: () => [...sessionListKeys.all, "archived"] as const,
};

export const folderKeys = {
  all: ["folders"] as const,
  /** Every folder, own and shared, with its session count. */
  list: () => [...folderKeys.all, "list"] as const,
  details: () => [...folderKeys.all, "detail"] as const,
  /** A folder's page: the folder with its sessions' uploads. */
  detail: (folderId: string) => [...folderKeys.details(), folderId] as const,
  /** What the sharing dialogs load of a folder's grants, one entry per role. */
  access: (folderId: string) => [...folderKeys.all, "access", folderId] as const,
  accessList: (folderId: string, role: "viewer" | "author") => [...folderKeys.access(folderId), role] as const,
};

const LIST_DEFAULTS = { retry: false, refetchOnWindowFocus: false, refetchOnReconnect: false } as const;
queryClient.setQueryDefaults(sessionListKeys.all, LIST_DEFAULTS);
queryClient.setQueryDefaults(folderKeys.all, LIST_DEFAULTS);

/** Every list of sessions and every folder page, after a session changed on the service. */
export function invalidateSessionLists(): Promise<void> {
  return Promise.all([
    queryClient.invalidateQueries({ queryKey: sessionListKeys.all }),
    queryClient.invalidateQueries({ queryKey: folderKeys.details() }),
  ]).then(() => undefined);
}

/** The folder list with its counts and the folder pages, after a folder or what it holds changed. */
export function invalidateFolders(): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: folderKeys.all });
}

/**
 * A folder's grants changed: the folder list (its shared-with counts and authors)
 * and that folder's page, which carry them, and the dialogs' copy of its grants.
 * That copy is only marked: an open dialog reads it again itself, and a stale one
 * is not shown when a dialog opens.
 */
export function invalidateFolderAccess(folderId: string): Promise<void> {
  return Promise.all([
    queryClient.invalidateQueries({ queryKey: folderKeys.list(), exact: true }),
    queryClient.invalidateQueries({ queryKey: folderKeys.detail(folderId), exact: true }),
    queryClient.invalidateQueries({ queryKey: folderKeys.access(folderId), refetchType: "none" }),
  ]).then(() => undefined);
}

/** Drops a family of entries with the loads still running for them; late answers land nowhere. */
export function dropQueries(queryKey: readonly unknown[]): void {
  void queryClient.cancelQueries({ queryKey });
  queryClient.removeQueries({ queryKey });
}
