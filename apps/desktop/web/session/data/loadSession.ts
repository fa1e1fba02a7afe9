// One load of a session for the viewer and its windows: access, the choice of
// uploads, the prefetched entry or the service, and the failure classes.
import { createLogger } from "@shell/lib/logger";
import { parseQuizItems, type QuizItem } from "../../notes";
import type { Bookmark } from "../bookmarks";
import {
  describeSchemaIssues,
  documentUpload,
  isVideoUpload,
  primaryMediaUpload,
  SessionNotFoundError,
  TranscriptUnreadableError,
  type SessionDetail,
  type SessionDetailUpload,
  type TranscriptWord,
} from "../../data/sessionDetail/sessionMedia";

const log = createLogger("SessionData");

export interface SessionDataState {
  session: SessionDetail | null;
  loading: boolean;
  error: string | null;
  /** The heading over the error: a lost connection is not a missing session. */
  errorTitle: string | null;
  transcript: TranscriptWord[];
  /** The service sent a transcript of which no word could be read. */
  transcriptUnreadable: boolean;
  abstract: string | null;
  keywords: string[] | null;
  quiz: QuizItem[] | null;
  duration: number | null;
  isVideo: boolean;
  isPdf: boolean;
  pdfUrl: string | null;
  pdfUploadId: string | null;
  recordingUploadId: string | null;
  audioUrl: string | null;
  bookmarks: Bookmark[];
  baseWords: TranscriptWord[];
}

export const INITIAL_SESSION_DATA: SessionDataState = {
  session: null,
  loading: true,
  error: null,
  errorTitle: null,
  transcript: [],
  transcriptUnreadable: false,
  abstract: null,
  keywords: null,
  quiz: null,
  duration: null,
  isVideo: false,
  isPdf: false,
  pdfUrl: null,
  pdfUploadId: null,
  recordingUploadId: null,
  audioUrl: null,
  bookmarks: [],
  baseWords: [],
};

export interface PrefetchedSession {
  sessionDetail: SessionDetail;
  transcript: TranscriptWord[];
  audioUrl: string | null;
  bookmarks: Bookmark[];
}

export interface SessionLoadDeps {
  userId: string | null;
  fetchSessionDetail(id: string): Promise<SessionDetail>;
  getPrefetchedSession(id: string): PrefetchedSession | null;
  getUploadPresignedUrl(uploadId: string): Promise<string>;
  listBookmarks(uploadId: string): Promise<Bookmark[]>;
  loadRecordingWords(uploadId: string): Promise<TranscriptWord[] | null>;
  translate(key: string): string;
  onDocumentUrlFailed(): void;
}

export type Patch = (patch: Partial<SessionDataState>) => void;

/** Owner, shared, or the assigned note-taker; nobody without a user. */
export function canOpenSession(session: SessionDetail, userId: string | null): boolean {
  if (!userId) return false;
  return session.userId === userId || session.isShared || session.noteTakerId === userId;
}

/** A stored duration that is negative or not finite counts as none. */
const usableDuration = (ms: number | null): number | null =>
  ms !== null && Number.isFinite(ms) && ms >= 0 ? ms : null;

function mediaFields(media: SessionDetailUpload): Partial<SessionDataState> {
  return {
    isVideo: isVideoUpload(media),
    abstract: media.abstract,
    keywords: media.keywords,
    quiz: parseQuizItems(media.quiz),
    duration: usableDuration(media.duration),
    recordingUploadId: media.id,
  };
}

/**
 * Runs the load, handing each step's result to `apply`; after every await it
 * stops when `abandoned` says the id changed or the viewer went away.
 */
export async function loadSessionData(
  sessionId: string,
  deps: SessionLoadDeps,
  apply: Patch,
  abandoned: () => boolean,
): Promise<void> {
  const refuse = () =>
    apply({
      error: deps.translate("session.noAccess"),
      errorTitle: deps.translate("session.notFound"),
      loading: false,
    });

  const loadDocument = async (doc: SessionDetailUpload) => {
    apply({ isPdf: true, pdfUploadId: doc.id });
    try {
      const url = await deps.getUploadPresignedUrl(doc.id);
      if (abandoned()) return;
      apply({ pdfUrl: url });
    } catch (error) {
      if (abandoned()) return;
      log.warn("Failed to load PDF document URL", error);
      deps.onDocumentUrlFailed();
    }
  };

  try {
    const cached = deps.getPrefetchedSession(sessionId);
    if (cached) {
      const detail = cached.sessionDetail;
      if (!canOpenSession(detail, deps.userId)) return refuse();
      apply({ session: detail });
      const doc = documentUpload(detail.uploads);
      const media = primaryMediaUpload(detail.uploads);
      if (doc) {
        await loadDocument(doc);
        if (abandoned()) return;
      } else if (media) {
        const patch: Partial<SessionDataState> = mediaFields(media);
        if (cached.bookmarks.length) patch.bookmarks = cached.bookmarks;
        if (cached.audioUrl) patch.audioUrl = cached.audioUrl;
        if (cached.transcript.length) {
          patch.transcript = cached.transcript;
          patch.baseWords = cached.transcript;
        }
        apply(patch);
      }
      return apply({ loading: false });
    }

    const detail = await deps.fetchSessionDetail(sessionId);
    if (abandoned()) return;
    if (!canOpenSession(detail, deps.userId)) return refuse();
    apply({ session: detail });
    const doc = documentUpload(detail.uploads);
    const media = primaryMediaUpload(detail.uploads);
    if (doc) {
      await loadDocument(doc);
      if (abandoned()) return;
      return apply({ loading: false });
    }
    if (!media) return apply({ loading: false });
    apply(mediaFields(media));
    const [bookmarks, address, words] = await Promise.allSettled([
      deps.listBookmarks(media.id),
      deps.getUploadPresignedUrl(media.id),
      deps.loadRecordingWords(media.id),
    ]);
    if (abandoned()) return;
    const patch: Partial<SessionDataState> = { loading: false };
    if (bookmarks.status === "fulfilled") patch.bookmarks = bookmarks.value;
    if (address.status === "fulfilled" && address.value) patch.audioUrl = address.value;
    if (words.status === "fulfilled" && words.value) {
      patch.transcript = words.value;
      patch.baseWords = words.value;
    }
    if (words.status === "rejected" && words.reason instanceof TranscriptUnreadableError)
      patch.transcriptUnreadable = true;
    apply(patch);
  } catch (error) {
    if (abandoned()) return;
    const key = classifyLoadFailure(error, sessionId);
    apply({
      error: deps.translate(key),
      errorTitle: deps.translate(ERROR_TITLES[key] ?? "session.notFound"),
      loading: false,
    });
  }
}

const ERROR_TITLES: Record<string, string> = {
  "session.notFound": "session.notFound",
  "session.unexpectedData": "session.unreadableTitle",
  "session.loadFailed": "session.connectionFailedTitle",
};

/** Logs the failure and answers the key of the text the viewer shows. */
export function classifyLoadFailure(error: unknown, sessionId: string): string {
  if (error instanceof SessionNotFoundError) {
    log.warn("Session not found", sessionId);
    return "session.notFound";
  }
  const issues = describeSchemaIssues(error);
  if (issues) {
    log.error("Session response did not match the expected schema", issues.join("\n"));
    return "session.unexpectedData";
  }
  log.warn("Failed to load session", error);
  return "session.loadFailed";
}
