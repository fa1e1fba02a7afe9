// The folders family of the service API, as the folder store uses it.
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import { apiRequest, envelopeOf } from "@shell/api/client";
import { looseBoolean, seg } from "@shell/api/wire";

const log = createLogger("Folders");

const accessRole = z.enum(["owner", "author", "viewer"]).nullish();

const folderSchema = z.object({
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

const folderSessionSchema = z.object({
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

const folderDetailSchema = folderSchema.extend({ sessions: z.array(folderSessionSchema) });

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

export function toLocalFolder(f: z.infer<typeof folderSchema>): LocalFolder {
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

const withDefaultOwnerRole = (f: LocalFolder): LocalFolder => (f.myAccessRole === null ? { ...f, myAccessRole: "owner" } : f);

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

export async function listFolders(): Promise<LocalFolder[]> {
  const answer = envelopeOf(z.array(folderSchema)).parse(await apiRequest("/self/folders/list"));
  return answer.data.map(toLocalFolder);
}

export async function getFolder(folderId: string) {
  const d = envelopeOf(folderDetailSchema).parse(await apiRequest(`/self/folders/${seg(folderId)}`)).data;
  return {
    ...toLocalFolder(d),
    sessions: d.sessions.map((s) => ({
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
      uploads: [] as never[],
    })),
  };
}

export async function listFoldersWithCounts(): Promise<(LocalFolder & { sessionCount: number })[]> {
  const folders = await listFolders();
  return Promise.all(
    folders.map(async (folder) => {
      try {
        const detail = await getFolder(folder.localId);
        const sessions = folder.remoteIsShared ? detail.sessions.filter(isVisibleSession) : detail.sessions;
        return { ...folder, sessionCount: sessions.length, myAccessRole: detail.myAccessRole ?? folder.myAccessRole };
      } catch (err) {
        log.warn("Failed to fetch session count for folder", err);
        return { ...folder, sessionCount: 0 };
      }
    }),
  );
}

export async function createRemoteFolder(input: { title: string; localFolderId: string; isShared?: boolean }): Promise<LocalFolder> {
  const body: Record<string, unknown> = { title: input.title, localFolderId: input.localFolderId };
  if (input.isShared !== undefined) body.isShared = input.isShared;
  const answer = envelopeOf(folderSchema).parse(await apiRequest("/self/folders", { method: "POST", body }));
  return withDefaultOwnerRole(toLocalFolder(answer.data));
}

export async function unarchiveFolder(remoteFolderId: string): Promise<void> {
  await apiRequest(`/self/folders/${seg(remoteFolderId)}/unarchive`, { method: "PUT", body: {} });
}
