// The changes the library pages make to sessions and folders. Each one, once the
// service took it, invalidates the lists that show what it changed; the promise
// ends when those shown have been read again (a failed re-read keeps the list).
import { useMutation } from "@tanstack/react-query";
import { queryClient } from "@shell/routes/queryClient";
import {
  archiveFolder,
  shareFolder,
  unshareFolder,
  updateFolder,
  type LocalFolder,
  type LocalFolderDetail,
} from "../library/folders";
import { archiveSession, moveSessionToFolder, unarchiveSession, updateSession } from "./sessionsApi";
import { invalidatePrefetchedSession } from "./sessionQueries";
import { folderKeys, invalidateFolders, invalidateSessionLists, sessionListKeys } from "./listKeys";
import type { LocalSession } from "./types";
import { useFolderStore } from "./folderStore";
import { useSessionStore } from "./sessionStore";

/** Drops a session from the cached folder pages, so it leaves them before the re-read. */
function withoutSessionInFolders(sessionId: string): void {
  queryClient.setQueriesData<LocalFolderDetail>({ queryKey: folderKeys.details() }, (folder) =>
    folder ? { ...folder, sessions: folder.sessions.filter((s) => s.localId !== sessionId) } : folder,
  );
}

/** A session changed: its warmed opening is stale, and every list showing it is read again. */
function sessionChanged(sessionId: string): Promise<void> {
  invalidatePrefetchedSession(sessionId);
  return invalidateSessionLists();
}

export function useRenameSession() {
  return useMutation(
    {
      mutationFn: ({ id, title }: { id: string; title: string }) => updateSession({ remoteSessionId: id, title }),
      onSuccess: (_answer, { id, title }) => {
        // The folder pages show the new title at once; the lists follow their re-read.
        queryClient.setQueriesData<LocalFolderDetail>({ queryKey: folderKeys.details() }, (folder) =>
          folder
            ? {
                ...folder,
                sessions: folder.sessions.map((s) => (s.localId === id ? { ...s, title: title.trim() } : s)),
              }
            : folder,
        );
        return sessionChanged(id);
      },
    },
    queryClient,
  );
}

/**
 * The folder pages drop it and are not read again: the folder's own answer
 * still lists an archived session of an own folder.
 */
export function useArchiveSession() {
  return useMutation(
    {
      mutationFn: (id: string) => archiveSession(id),
      onSuccess: (_answer, id) => {
        withoutSessionInFolders(id);
        invalidatePrefetchedSession(id);
        return queryClient.invalidateQueries({ queryKey: sessionListKeys.all });
      },
    },
    queryClient,
  );
}

/** Back from the archive: it leaves the archive at once, and the own list starts over at its first page. */
export function useRestoreSession() {
  return useMutation(
    {
      mutationFn: (id: string) => unarchiveSession(id),
      onSuccess: (_answer, id) => {
        queryClient.setQueryData<LocalSession[]>(sessionListKeys.archived(), (list) =>
          list?.filter((s) => s.localId !== id),
        );
        useSessionStore.getState().reset();
        return sessionChanged(id);
      },
    },
    queryClient,
  );
}

/** Out of its folder, back among the loose sessions. */
export function useRemoveFromFolder() {
  return useMutation(
    {
      mutationFn: (id: string) => moveSessionToFolder(id, null),
      onSuccess: (_answer, id) => {
        withoutSessionInFolders(id);
        return sessionChanged(id);
      },
    },
    queryClient,
  );
}

/** Moves what the lists show of these sessions; those moved leave the lists even when another failed. */
export function useMoveSessions() {
  return useMutation(
    {
      mutationFn: ({ ids, folderId }: { ids: string[]; folderId: string | null }) =>
        useSessionStore.getState().moveToFolder(ids, folderId),
    },
    queryClient,
  );
}

export function useCreateFolder() {
  return useMutation(
    {
      mutationFn: ({ title, isShared = false }: { title: string; isShared?: boolean }) =>
        useFolderStore.getState().createFolder(title, isShared),
      onSuccess: () => invalidateFolders(),
    },
    queryClient,
  );
}

export function useRenameFolder() {
  return useMutation(
    {
      mutationFn: ({ id, title }: { id: string; title: string }) => updateFolder({ remoteFolderId: id, title }),
      onSuccess: (folder: LocalFolder, { id }) => {
        queryClient.setQueryData<LocalFolderDetail>(folderKeys.detail(id), (detail) =>
          detail ? { ...detail, title: folder.title } : detail,
        );
        return invalidateFolders();
      },
    },
    queryClient,
  );
}

export function useArchiveFolder() {
  return useMutation(
    { mutationFn: (id: string) => archiveFolder(id), onSuccess: () => invalidateFolders() },
    queryClient,
  );
}

export function useRestoreFolder() {
  return useMutation(
    { mutationFn: (localId: string) => useFolderStore.getState().restoreFolder(localId) },
    queryClient,
  );
}

/** Shares or stops sharing a folder; its page and the lists are read again. */
export function useFolderSharing() {
  return useMutation(
    {
      mutationFn: ({ id, shared }: { id: string; shared: boolean }) => (shared ? shareFolder(id) : unshareFolder(id)),
      onSuccess: () => invalidateFolders(),
    },
    queryClient,
  );
}
