// The folders family of the service API. Holds no state: the folder store and
// the pages own the records; this module must not import a store.
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import { apiFetch, apiRequest } from "@shell/api/client";
import { looseBoolean, seg } from "@shell/api/wire";
import type { LocalSession } from "../sessions/types";
import { checked } from "./checked";

const log = createLogger("Folders");

export { looseBoolean };

const accessRole = z.enum(["owner", "author", "viewer"]).nullish();

export const folderSchema = z.object({
  id: z.string(),
  title: z.string(),
  createdAt: z.string(),
  updatedAt: z.string(),
  archivedAt: z.string().nullable(),
  deletedAt: z.string().nullable(),
  isShared: looseBoolean,
  sharedBy: z.object({ fullName: z.string() }).nullish(),
  authors: z.array(z.object({ fullName: z.string() })).optional(),
  sharedWithCount: z.number().optional(),
  myAccessRole: accessRole,
});

export const folderSessionSchema = z.object({
  id: z.string(),
  title: z.string(),
  createdAt: z.string(),
  updatedAt: z.string(),
  deletedAt: z.string().nullable(),
  archivedAt: z.string().nullable(),
  originalCreatedAt: z.string(),
  folderId: z.string().nullable(),
  isShared: looseBoolean,
});

export const folderDetailSchema = folderSchema.extend({ sessions: z.array(folderSessionSchema) });

export type Folder = z.infer<typeof folderSchema>;
export type FolderSession = z.infer<typeof folderSessionSchema>;
export type FolderDetail = z.infer<typeof folderDetailSchema>;

// The envelope's other members (such as `meta`, of whatever form) play no part here.
const folderEnvelope = <T extends z.ZodType>(data: T) => z.object({ status: z.literal("success"), data });

export type AccessRole = "owner" | "author" | "viewer";

export interface LocalFolder {
  localId: string;
  remoteId: string | null;
  title: string;
  localCreatedAt: string;
  localUpdatedAt: string;
  localDeletedAt: string | null;
  localArchivedAt: string | null;
  remoteCreatedAt: string | null;
  remoteUpdatedAt: string | null;
  remoteDeletedAt: string | null;
  remoteArchivedAt: string | null;
  remoteIsShared: boolean;
  sharedBy: string | null;
  authors: string[];
  sharedWithCount?: number;
  myAccessRole: AccessRole | null;
  sessionCount?: number;
}

export type CountedFolder = LocalFolder & { sessionCount: number };
export type LocalFolderDetail = LocalFolder & { sessions: LocalSession[] };

export function toLocalFolder(f: Folder): LocalFolder {
  const folder: LocalFolder = {
    localId: f.id,
    remoteId: f.id,
    title: f.title,
    localCreatedAt: f.createdAt,
    localUpdatedAt: f.updatedAt,
    localDeletedAt: f.deletedAt,
    localArchivedAt: f.archivedAt,
    remoteCreatedAt: f.createdAt,
    remoteUpdatedAt: f.updatedAt,
    remoteDeletedAt: f.deletedAt,
    remoteArchivedAt: f.archivedAt,
    remoteIsShared: f.isShared,
    sharedBy: f.sharedBy?.fullName ?? null,
    authors: (f.authors ?? []).map((a) => a.fullName),
    myAccessRole: f.myAccessRole ?? null,
  };
  if (f.sharedWithCount !== undefined) folder.sharedWithCount = f.sharedWithCount;
  return folder;
}

/** A folder answer carries no uploads; the folder page joins them from the sessions list. */
export function toLocalFolderSession(s: FolderSession): LocalSession {
  return {
    localId: s.id,
    remoteId: s.id,
    title: s.title,
    localCreatedAt: s.createdAt,
    remoteCreatedAt: s.createdAt,
    localUpdatedAt: s.updatedAt,
    remoteUpdatedAt: s.updatedAt,
    localDeletedAt: s.deletedAt,
    remoteDeletedAt: s.deletedAt,
    localArchivedAt: s.archivedAt,
    remoteArchivedAt: s.archivedAt,
    remoteIsShared: s.isShared,
    folderId: s.folderId,
    originalCreatedAt: s.originalCreatedAt,
    uploads: [],
  };
}

/** Only the answers of create, update, share and unshare: the user made or changed it. */
export const withDefaultOwnerRole = (f: LocalFolder): LocalFolder =>
  f.myAccessRole === null ? { ...f, myAccessRole: "owner" } : f;

/** In effect: set, a valid time, and not in the future. */
function inEffect(time: string | null, now: number): boolean {
  if (!time) return false;
  const t = Date.parse(time);
  return !Number.isNaN(t) && t <= now;
}

export function isVisibleSession(s: { remoteArchivedAt: string | null; remoteDeletedAt: string | null }): boolean {
  const now = Date.now();
  return !inEffect(s.remoteArchivedAt, now) && !inEffect(s.remoteDeletedAt, now);
}

/** The folder lists' rule: any archive time, future ones included, archives. */
export const isArchivedFolder = (f: Pick<LocalFolder, "remoteArchivedAt">): boolean => !!f.remoteArchivedAt;

export async function listFolders(): Promise<LocalFolder[]> {
  const answer = checked(
    log,
    "folder list",
    folderEnvelope(z.array(folderSchema)),
    await apiRequest("/self/folders/list"),
  );
  return answer.data.map(toLocalFolder);
}

export async function getFolder(folderId: string, options: { signal?: AbortSignal } = {}): Promise<LocalFolderDetail> {
  const answer = await apiRequest(`/self/folders/${seg(folderId)}`, { signal: options.signal });
  const d = checked(log, "folder detail", folderEnvelope(folderDetailSchema), answer).data;
  return { ...toLocalFolder(d), sessions: d.sessions.map(toLocalFolderSession) };
}

export const DETAIL_TIMEOUT_MS = 30_000;

/**
 * Every folder with its session count. A detail that fails, or stays unanswered
 * past `detailTimeoutMs`, counts 0 with a warning: one stuck request must not
 * hold every folder list until restart.
 */
export async function listFoldersWithCounts({ detailTimeoutMs = DETAIL_TIMEOUT_MS } = {}): Promise<CountedFolder[]> {
  const folders = await listFolders();
  return Promise.all(
    folders.map(async (folder): Promise<CountedFolder> => {
      const abort = new AbortController();
      let timer: ReturnType<typeof setTimeout> | undefined;
      const timeout = new Promise<never>((_, reject) => {
        timer = setTimeout(() => {
          abort.abort();
          reject(new Error(`No answer for the folder detail within ${detailTimeoutMs} ms`));
        }, detailTimeoutMs);
      });
      try {
        const detail = await Promise.race([getFolder(folder.localId, { signal: abort.signal }), timeout]);
        const sessions = folder.remoteIsShared ? detail.sessions.filter(isVisibleSession) : detail.sessions;
        return { ...folder, sessionCount: sessions.length, myAccessRole: detail.myAccessRole ?? folder.myAccessRole };
      } catch (err) {
        log.warn("Failed to fetch session count for folder", err);
        return { ...folder, sessionCount: 0 };
      } finally {
        clearTimeout(timer);
      }
    }),
  );
}

async function sendFolder(path: string, method: "POST" | "PUT", body: Record<string, unknown>): Promise<LocalFolder> {
  const answer = checked(log, "folder", folderEnvelope(folderSchema), await apiRequest(path, { method, body }));
  return withDefaultOwnerRole(toLocalFolder(answer.data));
}

export function createRemoteFolder(input: {
  title: string;
  localFolderId: string;
  isShared?: boolean;
}): Promise<LocalFolder> {
  const body: Record<string, unknown> = { title: input.title, localFolderId: input.localFolderId };
  if (input.isShared !== undefined) body.isShared = input.isShared;
  return sendFolder("/self/folders", "POST", body);
}

export function updateFolder({
  remoteFolderId,
  ...fields
}: {
  remoteFolderId: string;
  title?: string;
  isShared?: boolean;
}): Promise<LocalFolder> {
  return sendFolder(`/self/folders/${seg(remoteFolderId)}`, "PUT", fields);
}

export const shareFolder = (folderId: string) =>
  sendFolder(`/self/folders/${seg(folderId)}`, "PUT", { isShared: true });
export const unshareFolder = (folderId: string) =>
  sendFolder(`/self/folders/${seg(folderId)}`, "PUT", { isShared: false });

// Any 2xx ends these; the answer, with or without a body, is not read.
export async function archiveFolder(folderId: string): Promise<void> {
  await apiFetch(`/self/folders/${seg(folderId)}/archive`, { method: "PUT", body: {} });
}

export async function unarchiveFolder(folderId: string): Promise<void> {
  await apiFetch(`/self/folders/${seg(folderId)}/unarchive`, { method: "PUT", body: {} });
}
