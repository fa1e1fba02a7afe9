// The sessions family of the service API.
import { z } from "zod";
import { apiRequest, getApiBaseUrl, type ApiEnvelope } from "@shell/api/client";
import { ApiError } from "@shell/api/ApiError";
import { seg } from "@shell/api/wire";
import { createLogger } from "@shell/lib/logger";
import { checked } from "../library/checked";
import type {
  LocalSession,
  NoteTakerSession,
  NoteTakerSessionInfo,
  Pagination,
  ScheduledSession,
  SessionListQuery,
  SessionUpload,
} from "./types";

const log = createLogger("Sessions");

export const SEARCH_MAX_LENGTH = 100;

type Wire = Record<string, unknown>;
const text = (v: unknown): string => (typeof v === "string" ? v : "");
const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : null);
const numberOrNull = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

function withoutDeletedUploads<T extends { deletedAt?: unknown }>(uploads: unknown): T[] {
  return Array.isArray(uploads) ? (uploads as T[]).filter((u) => u && typeof u === "object" && !u.deletedAt) : [];
}

function toSessionUpload(u: Wire): SessionUpload {
  return {
    id: text(u.id),
    sessionId: text(u.sessionId),
    type: text(u.type),
    filename: text(u.filename),
    mimeType: text(u.mimeType),
    sizeBytes: numberOrNull(u.sizeBytes),
    duration: numberOrNull(u.duration),
    status: text(u.status),
    createdAt: text(u.createdAt),
    updatedAt: text(u.updatedAt),
  };
}

/** Session answers are used as sent; absent fields count as null. */
export function toLocalSession(s: Wire): LocalSession {
  const id = text(s.id);
  return {
    localId: id,
    remoteId: id || null,
    title: text(s.title),
    localCreatedAt: text(s.createdAt),
    remoteCreatedAt: text(s.createdAt),
    localUpdatedAt: text(s.updatedAt),
    remoteUpdatedAt: text(s.updatedAt),
    localDeletedAt: textOrNull(s.deletedAt),
    remoteDeletedAt: textOrNull(s.deletedAt),
    localArchivedAt: textOrNull(s.archivedAt),
    remoteArchivedAt: textOrNull(s.archivedAt),
    remoteIsShared: s.isShared === true,
    folderId: textOrNull(s.folderId),
    uploads: withoutDeletedUploads<Wire>(s.uploads).map(toSessionUpload),
    originalCreatedAt: text(s.originalCreatedAt),
  };
}

const asList = (data: unknown): Wire[] =>
  Array.isArray(data) ? data.filter((x): x is Wire => !!x && typeof x === "object") : [];

/** The query text in its fixed order, encoded as a web form. */
export function buildSessionListQuery(query: SessionListQuery = {}): string {
  const params = new URLSearchParams();
  params.append("perPage", String(query.perPage ?? 20));
  params.append("currentPage", String(query.currentPage ?? 1));
  for (const key of ["orderBy", "order", "includeArchived", "includeDeleted", "includeSessionsInFolders"] as const) {
    const v = query[key];
    if (v !== undefined) params.append(key, v);
  }
  const search = query.search?.trim();
  // Cut by code points, so an emoji at the cut is not sent as half a pair.
  if (search) params.append("search", Array.from(search).slice(0, SEARCH_MAX_LENGTH).join(""));
  return params.toString();
}

export async function listSessions(): Promise<LocalSession[]> {
  const answer = await apiRequest<ApiEnvelope<unknown>>("/self/sessions");
  return asList(answer?.data).map(toLocalSession);
}

export interface SessionsPage {
  sessions: LocalSession[];
  pagination: Pagination | null;
  matchingFolderIds: string[];
}

// The list itself must be a list: any other answer is a failed load, never an empty account.
const sessionListAnswer = z.object({ data: z.array(z.unknown()) });

const count = z.number().finite();
// The page numbers the lists page by must be numbers; the rest falls back.
const paginationSchema = z.object({
  total: count,
  perPage: count,
  currentPage: count,
  lastPage: count,
  from: count.catch(0),
  to: count.catch(0),
  prevPage: count.nullable().catch(null),
  nextPage: count.nullable().catch(null),
});

function paginationOf(received: unknown): Pagination | null {
  if (received === undefined || received === null) return null;
  const read = paginationSchema.safeParse(received);
  if (read.success) return read.data;
  log.warn("Ignored a session list's malformed pagination", read.error.issues);
  return null;
}

export async function listSessionsPage(query: SessionListQuery = {}): Promise<SessionsPage> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(`/self/sessions/list?${buildSessionListQuery(query)}`);
  checked(log, "session list", sessionListAnswer, answer);
  const meta = (answer?.meta ?? {}) as { pagination?: unknown; matchingFolderIds?: unknown };
  return {
    sessions: asList(answer?.data).map(toLocalSession),
    pagination: paginationOf(meta.pagination),
    matchingFolderIds: Array.isArray(meta.matchingFolderIds)
      ? meta.matchingFolderIds.filter((x): x is string => typeof x === "string")
      : [],
  };
}

export async function createSession(fields: {
  title: string;
  localSessionId: string;
  [k: string]: unknown;
}): Promise<LocalSession> {
  const answer = await apiRequest<ApiEnvelope<Wire>>("/self/sessions", { method: "POST", body: fields });
  return toLocalSession(answer.data);
}

/** The session, or null when the service answers 404. */
export async function getSession(sessionId: string): Promise<LocalSession | null> {
  try {
    const answer = await apiRequest<ApiEnvelope<Wire>>(`/self/sessions/${seg(sessionId)}`);
    return toLocalSession(answer.data);
  } catch (err) {
    if (err instanceof ApiError && err.status === 404) return null;
    throw err;
  }
}

export async function updateSession({
  remoteSessionId,
  ...fields
}: {
  remoteSessionId: string;
  [k: string]: unknown;
}): Promise<LocalSession> {
  const answer = await apiRequest<ApiEnvelope<Wire>>(`/self/sessions/${seg(remoteSessionId)}`, {
    method: "PUT",
    body: fields,
  });
  return toLocalSession(answer.data);
}

export function moveSessionToFolder(remoteSessionId: string, folderId: string | null): Promise<LocalSession> {
  return updateSession({ remoteSessionId, folderId });
}

export async function archiveSession(remoteSessionId: string): Promise<void> {
  await apiRequest(`/self/sessions/${seg(remoteSessionId)}/archive`, { method: "PUT", body: {} });
}

export async function unarchiveSession(remoteSessionId: string): Promise<void> {
  await apiRequest(`/self/sessions/${seg(remoteSessionId)}/unarchive`, { method: "PUT", body: {} });
}

const scheduledSessionSchema = z.object({
  id: z.string(),
  name: z.string().nullable(),
  status: z.string().nullable(),
  start_time: z.string().nullable(),
  end_time: z.string().nullable(),
  service_type: z.string().nullable(),
  updated_at: z.string(),
});

export async function listCaptionerAssignments(): Promise<ScheduledSession[]> {
  const answer = await apiRequest<ApiEnvelope<{ calendar_tasks?: unknown }>>(
    "/self/sessions/assigned-sessions?isCaptioner=true&isNotetaker=false",
  );
  return z.array(scheduledSessionSchema).parse(answer?.data?.calendar_tasks ?? []);
}

// Lenient on purpose: one odd record must not break search, sort or badges of the rest.
const noteTakerUploadSchema = z
  .object({
    mimeType: z.string().catch(""),
    duration: z.number().nullable().catch(null),
  })
  .loose();
const noteTakerSessionSchema = z
  .object({
    id: z.string().catch(""),
    title: z.string().catch(""),
    orderId: z.string().catch(""),
    orderStatus: z.string().catch(""),
    orderOptions: z
      .object({ turnaroundTime: z.number().nullable().catch(null) })
      .loose()
      .catch({ turnaroundTime: null }),
    // Without an uploads list the record is not a session: the call fails.
    uploads: z.array(z.unknown()),
  })
  .loose();

export async function listNoteTakerSessions(): Promise<NoteTakerSession[]> {
  const answer = await apiRequest<ApiEnvelope<unknown>>("/self/sessions/list/notetaker");
  return z
    .array(noteTakerSessionSchema)
    .parse(answer?.data)
    .map((s) => ({
      ...s,
      uploads: withoutDeletedUploads<Wire>(s.uploads).map((u) => noteTakerUploadSchema.parse(u)),
    }));
}

const noteTakerInfoSchema = z.object({
  name: z.string().nullable(),
  start_time: z.string().nullable(),
  end_time: z.string().nullable(),
  tz: z.string().nullable(),
  service_type: z.string().nullable(),
  courseCode: z.string().nullable(),
  college: z.string().nullable(),
  courseName: z.string().nullable(),
});

export function toNoteTakerSessionInfo(data: unknown): NoteTakerSessionInfo | null {
  const d = (data ?? {}) as { calendar_tasks_by_pk?: Wire | null; booking_labels?: unknown };
  const task = d.calendar_tasks_by_pk;
  if (!task) return null;
  const labels = (task.labels && typeof task.labels === "object" ? task.labels : {}) as Record<string, unknown>;
  const first = Array.isArray(d.booking_labels) ? (d.booking_labels[0] as Wire | undefined) : undefined;
  return noteTakerInfoSchema.parse({
    name: task.name,
    start_time: task.start_time,
    end_time: task.end_time,
    tz: task.tz,
    service_type: task.service_type,
    courseCode: labels["Course Code"] ?? null,
    college: labels["College"] ?? null,
    courseName: first?.course_name ?? null,
  });
}

export async function getNoteTakerInfo(sessionId: string): Promise<NoteTakerSessionInfo | null> {
  try {
    const answer = await apiRequest<ApiEnvelope<unknown>>(`/self/sessions/${seg(sessionId)}/notetaker-info`);
    return toNoteTakerSessionInfo(answer?.data);
  } catch {
    return null;
  }
}

/** The guest's variant: a plain request without any credential. */
export async function getPublicNoteTakerInfo(sessionId: string): Promise<NoteTakerSessionInfo | null> {
  try {
    const res = await fetch(`${getApiBaseUrl()}/sessions/${seg(sessionId)}/notetaker-info`, { credentials: "omit" });
    if (res.status < 200 || res.status > 299) return null;
    const answer = (await res.json()) as { data?: unknown };
    return toNoteTakerSessionInfo(answer?.data);
  } catch {
    return null;
  }
}

/** Creates under the client's id; a lost answer is recovered by looking the id up. */
export async function ensureRemoteSession(input: {
  title: string;
  localSessionId: string;
  renameOnReuse?: boolean;
}): Promise<LocalSession> {
  let createError: unknown;
  try {
    return await createSession({ title: input.title, localSessionId: input.localSessionId });
  } catch (err) {
    createError = err;
  }
  let found: LocalSession | null = null;
  try {
    found = await getSession(input.localSessionId);
  } catch {
    found = null;
  }
  if (!found) throw createError;
  if (input.renameOnReuse && found.title !== input.title && found.remoteId) {
    return updateSession({ remoteSessionId: found.remoteId, title: input.title });
  }
  return found;
}
