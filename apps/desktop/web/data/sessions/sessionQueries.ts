// The sessions in the page's query cache. The lists prefetch the first
// sessions they show so opening one is immediate; the viewer reads the same key.
import { queryClient } from "@shell/routes/queryClient";
import { createLogger } from "@shell/lib/logger";
import {
  fetchSessionDetail,
  getUploadPresignedUrl,
  getUploadVoice,
  listBookmarks,
  listUploadVoices,
  primaryMediaUpload,
  type Bookmark,
  type SessionDetail,
  type TranscriptWord,
} from "../sessionDetail/sessionMedia";
import { loadedResets, PREFETCH_STORAGE_KEY } from "./loadedState";
import { createSessionPersister } from "./sessionPersister";

const log = createLogger("SessionPrefetch");

export { PREFETCH_STORAGE_KEY };
export const PREFETCH_MAX_AGE_MS = 300_000;
export const PREFETCH_MAX_ENTRIES = 5;
const DEFAULT_VOICE = "default";

export const sessionKeys = {
  all: ["sessions"] as const,
  /** What opening a session needs: detail, transcript, media address, bookmarks. */
  openings: () => [...sessionKeys.all, "opening"] as const,
  opening: (sessionId: string) => [...sessionKeys.openings(), sessionId] as const,
};

export interface SessionPrefetchEntry {
  sessionDetail: SessionDetail;
  transcript: TranscriptWord[];
  audioUrl: string | null;
  bookmarks: Bookmark[];
  fetchedAt: number;
}

// A prefetch is a guess: a failure is not tried again, and an entry lives five minutes.
queryClient.setQueryDefaults(sessionKeys.openings(), {
  staleTime: PREFETCH_MAX_AGE_MS,
  gcTime: PREFETCH_MAX_AGE_MS,
  retry: false,
});

const persister = createSessionPersister<SessionPrefetchEntry>(queryClient, {
  storageKey: PREFETCH_STORAGE_KEY,
  root: sessionKeys.openings(),
  keyOf: sessionKeys.opening,
  maxAgeMs: PREFETCH_MAX_AGE_MS,
  maxEntries: PREFETCH_MAX_ENTRIES,
});

async function loadTranscript(uploadId: string): Promise<TranscriptWord[]> {
  const voices = await listUploadVoices(uploadId);
  const voice = voices.find((v) => v.voiceId === DEFAULT_VOICE) ?? voices[0];
  if (!voice || voice.status !== "ready") return [];
  return (await getUploadVoice(uploadId, voice.voiceId))?.alignmentJson ?? [];
}

async function loadOpening(sessionId: string, signal: AbortSignal): Promise<SessionPrefetchEntry> {
  try {
    const detail = await fetchSessionDetail(sessionId);
    // A clearing in between (a sign-out) wants none of the rest.
    if (signal.aborted) throw signal.reason ?? new Error("cleared");
    const media = primaryMediaUpload(detail.uploads);
    if (!media) return { sessionDetail: detail, transcript: [], audioUrl: null, bookmarks: [], fetchedAt: Date.now() };
    const [bookmarks, audioUrl, transcript] = await Promise.allSettled([
      listBookmarks(media.id),
      getUploadPresignedUrl(media.id),
      loadTranscript(media.id),
    ]);
    return {
      sessionDetail: detail,
      transcript: transcript.status === "fulfilled" ? transcript.value : [],
      audioUrl: audioUrl.status === "fulfilled" ? audioUrl.value : null,
      bookmarks: bookmarks.status === "fulfilled" ? bookmarks.value : [],
      fetchedAt: Date.now(),
    };
  } catch (err) {
    if (!signal.aborted) log.warn("Session prefetch failed", err);
    throw err;
  }
}

export const sessionOpeningQuery = (sessionId: string) => ({
  queryKey: sessionKeys.opening(sessionId),
  queryFn: ({ signal }: { signal: AbortSignal }) => loadOpening(sessionId, signal),
});

/** Warms the first five of the ids, each on its own, without waiting. */
export function prefetchSessions(sessionIds: string[]): void {
  for (const id of sessionIds.slice(0, PREFETCH_MAX_ENTRIES)) void queryClient.prefetchQuery(sessionOpeningQuery(id));
}

/** The warmed entry of a session while it is younger than five minutes. */
export function getPrefetchedSession(sessionId: string): SessionPrefetchEntry | null {
  const entry = queryClient.getQueryData<SessionPrefetchEntry>(sessionKeys.opening(sessionId));
  if (!entry) return null;
  if (Date.now() - entry.fetchedAt > PREFETCH_MAX_AGE_MS) {
    queryClient.removeQueries({ queryKey: sessionKeys.opening(sessionId), exact: true });
    return null;
  }
  return entry;
}

/** The session changed on the service: its warmed entry is no longer what opening it shows. */
export function invalidatePrefetchedSession(sessionId: string): void {
  queryClient.removeQueries({ queryKey: sessionKeys.opening(sessionId), exact: true });
}

export function clearSessionPrefetch(): void {
  persister.clear();
}

loadedResets.prefetch = clearSessionPrefetch;

/** Test hook: the cache as a fresh page load would find it. */
export function __reloadPrefetchForTests(): void {
  persister.restore();
}

persister.restore();
