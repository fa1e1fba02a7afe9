import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { startTestStandin, storeTokensFor, waitFor, type Standin, freshClient } from "@shell/test/standin";
import {
  __reloadPrefetchForTests,
  clearSessionPrefetch,
  getPrefetchedSession,
  invalidatePrefetchedSession,
  PREFETCH_STORAGE_KEY,
  prefetchSessions,
  sessionKeys,
} from "./sessionQueries";
import { queryClient } from "@shell/routes/queryClient";

let standin: Standin;
let studentSessions: string[];

beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  freshClient(standin, { reseed: true });
  clearSessionPrefetch();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student", { accessTtlMs: 3_600_000 });
  const me = standin.state.demo.student.id;
  studentSessions = [...standin.state.sessions.values()]
    .filter((s) => s.userId === me && !s.deletedAt)
    .map((s) => s.id);
});
afterEach(() => vi.useRealTimers());

async function prefetchAll(ids: string[]) {
  prefetchSessions(ids);
  await waitFor(() => ids.slice(0, 5).every((id) => getPrefetchedSession(id) !== null), "prefetched entries");
}

describe("session prefetch", () => {
  it("caches detail, transcript, media address and bookmarks; each id is loaded once", async () => {
    const [id] = studentSessions;
    prefetchSessions([id!, id!]);
    await waitFor(() => getPrefetchedSession(id!) !== null, "the entry");
    const entry = getPrefetchedSession(id!)!;
    expect(entry.sessionDetail.id).toBe(id);
    expect(entry.transcript.length).toBeGreaterThan(0);
    expect(entry.audioUrl).toMatch(/^http:/);
    expect(entry.bookmarks).toHaveLength(1);
    expect(standin.control.requests({ path: `/self/sessions/${id}` })).toHaveLength(1);
    prefetchSessions([id!]);
    expect(standin.control.requests({ path: `/self/sessions/${id}` })).toHaveLength(1);
  });

  it("only the first five ids of a list are prefetched", async () => {
    prefetchSessions(studentSessions.slice(0, 7));
    await waitFor(() => studentSessions.slice(0, 5).every((id) => getPrefetchedSession(id)), "five entries");
    expect(
      standin.control.requests({ path: "/self/sessions/*" }).filter((e) => !e.path.includes("/uploads/")),
    ).toHaveLength(5);
  });

  it("keeps the five most recently fetched after six sessions", async () => {
    await prefetchAll(studentSessions.slice(0, 5));
    await prefetchAll([studentSessions[5]!]);
    const kept = studentSessions.slice(0, 6).filter((id) => getPrefetchedSession(id));
    expect(kept).toHaveLength(5);
    expect(JSON.parse(sessionStorage.getItem(PREFETCH_STORAGE_KEY)!)).toHaveLength(5);
    expect(getPrefetchedSession(studentSessions[5]!)).not.toBeNull();
  });

  it("an entry is served until it is five minutes old; a reload brings back only the young ones", async () => {
    vi.useFakeTimers({ now: Date.now(), toFake: ["Date"] });
    await prefetchAll([studentSessions[0]!]);
    vi.setSystemTime(Date.now() + 200_000);
    await prefetchAll([studentSessions[1]!]);
    vi.setSystemTime(Date.now() + 100_000); // first is now 300 s old, second 100 s
    expect(getPrefetchedSession(studentSessions[0]!)).not.toBeNull();

    __reloadPrefetchForTests();
    expect(getPrefetchedSession(studentSessions[0]!)).toBeNull();
    expect(getPrefetchedSession(studentSessions[1]!)).not.toBeNull();

    vi.setSystemTime(Date.now() + 200_001);
    expect(getPrefetchedSession(studentSessions[1]!)).toBeNull();
    expect(JSON.parse(sessionStorage.getItem(PREFETCH_STORAGE_KEY)!)).toEqual([]);
  });

  it("a session without a media upload is cached with its detail alone", async () => {
    const s = standin.state.sessions.get(studentSessions[0]!)!;
    s.uploads = [];
    await prefetchAll([s.id]);
    expect(getPrefetchedSession(s.id)).toMatchObject({ transcript: [], audioUrl: null, bookmarks: [] });
    expect(standin.control.requests({ path: "/self/uploads/*" })).toHaveLength(0);
  });

  it("a default voice that is not ready gives an empty transcript; failed parts stay empty", async () => {
    const s = standin.state.sessions.get(studentSessions[0]!)!;
    const uploadId = s.uploads[0].id;
    standin.state.voices.get(uploadId)![0]!.voice.status = "processing";
    standin.control.addRule({ path: `/self/uploads/${uploadId}/get-presigned-url`, status: 500 });
    await prefetchAll([s.id]);
    const entry = getPrefetchedSession(s.id)!;
    expect(entry.transcript).toEqual([]);
    expect(entry.audioUrl).toBeNull();
    expect(entry.bookmarks).toHaveLength(1);
    expect(standin.control.requests({ path: `/self/uploads/${uploadId}/voices/*` }).map((e) => e.path)).toEqual([
      `/self/uploads/${uploadId}/voices/list`,
    ]);
  });

  it("a failed detail stores nothing; a prefetch finishing after a sign-out stores nothing", async () => {
    const [a, b] = studentSessions;
    standin.control.addRule({ path: `/self/sessions/${a}`, status: 500 });
    prefetchSessions([a!]);
    await waitFor(
      () => standin.control.requests({ path: `/self/sessions/${a}` }).some((e) => e.status === 500),
      "the failure",
    );
    await new Promise((r) => setTimeout(r, 10));
    expect(getPrefetchedSession(a!)).toBeNull();

    standin.control.addRule({ path: `/self/sessions/${b}`, hold: "detail" });
    prefetchSessions([b!]);
    await waitFor(() => standin.control.heldCount("detail") === 1, "the held detail");
    clearSessionPrefetch();
    standin.control.release("detail");
    await waitFor(
      () => standin.control.requests({ path: `/self/sessions/${b}` }).some((e) => e.status === 200),
      "the answer",
    );
    await new Promise((r) => setTimeout(r, 20));
    expect(getPrefetchedSession(b!)).toBeNull();
    expect(sessionStorage.getItem(PREFETCH_STORAGE_KEY)).toBeNull();
  });

  it("invalidation removes one entry; unreadable stored text starts empty", async () => {
    await prefetchAll(studentSessions.slice(0, 2));
    invalidatePrefetchedSession(studentSessions[0]!);
    expect(getPrefetchedSession(studentSessions[0]!)).toBeNull();
    expect(getPrefetchedSession(studentSessions[1]!)).not.toBeNull();
    sessionStorage.setItem(PREFETCH_STORAGE_KEY, "{broken");
    __reloadPrefetchForTests();
    expect(getPrefetchedSession(studentSessions[1]!)).toBeNull();
  });

  it("the entries live in the page's query cache: the viewer reads the list's key, and clearing the cache clears the copy", async () => {
    const [a, b] = studentSessions;
    await prefetchAll([a!, b!]);
    expect(queryClient.getQueryData(sessionKeys.opening(a!))).toBe(getPrefetchedSession(a!));
    queryClient.removeQueries({ queryKey: sessionKeys.opening(a!) });
    expect(JSON.parse(sessionStorage.getItem(PREFETCH_STORAGE_KEY)!).map((p: [string]) => p[0])).toEqual([b]);
    queryClient.clear();
    expect(JSON.parse(sessionStorage.getItem(PREFETCH_STORAGE_KEY)!)).toEqual([]);
    __reloadPrefetchForTests();
    expect(getPrefetchedSession(b!)).toBeNull();
  });
});
