// Loads the first sessions of a list in the background so opening one is immediate.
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

const log = createLogger("SessionPrefetch");

import { loadedResets, PREFETCH_STORAGE_KEY } from "./loadedState";

export { PREFETCH_STORAGE_KEY };
export const PREFETCH_MAX_AGE_MS = 300_000;
export const PREFETCH_MAX_ENTRIES = 5;
const DEFAULT_VOICE = "default";

export interface SessionPrefetchEntry {
  sessionDetail: SessionDetail;
  transcript: TranscriptWord[];
  audioUrl: string | null;
  bookmarks: Bookmark[];
  fetchedAt: number;
}

const entries = new Map<string, SessionPrefetchEntry>();
const running = new Set<string>();
let generation = 0;

function load(): void {
  entries.clear();
  let text: string | null = null;
  try {
    text = globalThis.sessionStorage?.getItem(PREFETCH_STORAGE_KEY) ?? null;
  } catch {
    text = null;
  }
  if (!text) return;
  try {
    const pairs = JSON.parse(text) as unknown;
    if (!Array.isArray(pairs)) throw new Error("not a list of pairs");
    const now = Date.now();
    for (const pair of pairs) {
      if (!Array.isArray(pair) || typeof pair[0] !== "string") continue;
      const entry = pair[1] as SessionPrefetchEntry | undefined;
      if (entry && typeof entry.fetchedAt === "number" && now - entry.fetchedAt < PREFETCH_MAX_AGE_MS)
        entries.set(pair[0], entry);
    }
  } catch (err) {
    log.warn("Failed to parse prefetch cache from sessionStorage", err);
    entries.clear();
  }
}

function save(): void {
  try {
    globalThis.sessionStorage?.setItem(PREFETCH_STORAGE_KEY, JSON.stringify([...entries]));
  } catch (err) {
    log.warn("Failed to persist prefetch cache to sessionStorage", err);
  }
}

function evict(): void {
  while (entries.size > PREFETCH_MAX_ENTRIES) {
    let oldestId: string | null = null;
    let oldestAt = Infinity;
    // Map order is insertion order, so the first of equal times wins.
    for (const [id, e] of entries) {
      if (e.fetchedAt < oldestAt) {
        oldestAt = e.fetchedAt;
        oldestId = id;
      }
    }
    if (oldestId === null) break;
    entries.delete(oldestId);
  }
}

function store(id: string, entry: SessionPrefetchEntry): void {
  entries.set(id, entry);
  evict();
  save();
}

export function getPrefetchedSession(sessionId: string): SessionPrefetchEntry | null {
  const entry = entries.get(sessionId);
  if (!entry) return null;
  if (Date.now() - entry.fetchedAt > PREFETCH_MAX_AGE_MS) {
    entries.delete(sessionId);
    save();
    return null;
  }
  return entry;
}

async function loadTranscript(uploadId: string): Promise<TranscriptWord[]> {
  const voices = await listUploadVoices(uploadId);
  const voice = voices.find((v) => v.voiceId === DEFAULT_VOICE) ?? voices[0];
  if (!voice || voice.status !== "ready") return [];
  return (await getUploadVoice(uploadId, voice.voiceId))?.alignmentJson ?? [];
}

async function prefetchOne(sessionId: string): Promise<void> {
  if (entries.has(sessionId) || running.has(sessionId)) return;
  running.add(sessionId);
  const started = generation;
  try {
    const detail = await fetchSessionDetail(sessionId);
    if (generation !== started) return;
    const media = primaryMediaUpload(detail.uploads);
    if (!media) {
      store(sessionId, { sessionDetail: detail, transcript: [], audioUrl: null, bookmarks: [], fetchedAt: Date.now() });
      return;
    }
    const [bookmarks, audioUrl, transcript] = await Promise.allSettled([
      listBookmarks(media.id),
      getUploadPresignedUrl(media.id),
      loadTranscript(media.id),
    ]);
    if (generation !== started) return;
    store(sessionId, {
      sessionDetail: detail,
      transcript: transcript.status === "fulfilled" ? transcript.value : [],
      audioUrl: audioUrl.status === "fulfilled" ? audioUrl.value : null,
      bookmarks: bookmarks.status === "fulfilled" ? bookmarks.value : [],
      fetchedAt: Date.now(),
    });
  } catch (err) {
    log.warn("Session prefetch failed", err);
  } finally {
    // A clearing in between already emptied the set; a newer run may own the id now.
    if (generation === started) running.delete(sessionId);
  }
}

export function prefetchSessions(sessionIds: string[]): void {
  for (const id of sessionIds.slice(0, PREFETCH_MAX_ENTRIES)) void prefetchOne(id);
}

export function invalidatePrefetchedSession(sessionId: string): void {
  entries.delete(sessionId);
  save();
}

export function clearSessionPrefetch(): void {
  generation += 1;
  entries.clear();
  running.clear();
  try {
    globalThis.sessionStorage?.removeItem(PREFETCH_STORAGE_KEY);
  } catch (err) {
    log.warn("Failed to clear prefetch cache from sessionStorage", err);
  }
}

loadedResets.prefetch = clearSessionPrefetch;

/** Test hook: the cache as a fresh page load would find it. */
export function __reloadPrefetchForTests(): void {
  running.clear();
  load();
}

load();
