/** An upload as the session lists keep it. */
export interface SessionUpload {
  id: string;
  sessionId: string;
  /** The upload's kind ("cv-desktop-recording", "cv-instant-session", …); empty when not sent. */
  type: string;
  filename: string;
  mimeType: string;
  sizeBytes: number | null;
  duration: number | null;
  status: string;
  createdAt: string;
  updatedAt: string;
}

/** A session as every list holds it. */
export interface LocalSession {
  localId: string;
  remoteId: string | null;
  title: string;
  localCreatedAt: string;
  remoteCreatedAt: string;
  localUpdatedAt: string;
  remoteUpdatedAt: string;
  localDeletedAt: string | null;
  remoteDeletedAt: string | null;
  localArchivedAt: string | null;
  remoteArchivedAt: string | null;
  remoteIsShared: boolean;
  folderId: string | null;
  uploads: SessionUpload[];
  originalCreatedAt: string;
}

export type ListFilter = "only" | "include" | "exclude";

export interface SessionListQuery {
  perPage?: number;
  currentPage?: number;
  orderBy?: "createdAt" | "title" | "updatedAt";
  order?: "asc" | "desc";
  includeArchived?: ListFilter;
  includeDeleted?: ListFilter;
  includeSessionsInFolders?: ListFilter;
  search?: string;
}

export interface Pagination {
  total: number;
  perPage: number;
  currentPage: number;
  lastPage: number;
  from: number;
  to: number;
  prevPage: number | null;
  nextPage: number | null;
}

export interface ScheduledSession {
  id: string;
  name: string | null;
  status: string | null;
  start_time: string | null;
  end_time: string | null;
  service_type: string | null;
  updated_at: string;
}

/** An upload of a note-taker session as listed; other keys are kept as sent. */
export interface NoteTakerUpload {
  mimeType: string;
  duration: number | null;
  deletedAt?: unknown;
  [key: string]: unknown;
}

/** A session the user writes professional notes for; every key the service sends is kept. */
export interface NoteTakerSession {
  id: string;
  title: string;
  orderId: string;
  orderStatus: string;
  orderOptions: { turnaroundTime: number | null; [key: string]: unknown };
  uploads: NoteTakerUpload[];
  [key: string]: unknown;
}

export interface NoteTakerSessionInfo {
  name: string | null;
  start_time: string | null;
  end_time: string | null;
  tz: string | null;
  service_type: string | null;
  courseCode: string | null;
  college: string | null;
  courseName: string | null;
}

export type SyncState = "idle" | "syncing" | "done" | "error";
