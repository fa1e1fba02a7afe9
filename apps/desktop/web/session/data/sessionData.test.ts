import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "@shell/api/ApiError";

const apiRequest = vi.hoisted(() => vi.fn());
vi.mock("@shell/api/client", async (original) => ({
  ...(await original<typeof import("@shell/api/client")>()),
  apiRequest,
}));

import {
  describeSchemaIssues,
  fetchSessionDetail,
  getUploadPresignedUrl,
  loadRecordingWords,
  parseFileSize,
  parseKeywords,
  SessionNotFoundError,
  TranscriptUnreadableError,
  type SessionDetail,
} from "../../data/sessionDetail/sessionMedia";
import { classifyLoadFailure, INITIAL_SESSION_DATA, loadSessionData, type SessionLoadDeps } from "./loadSession";
import { deriveSessionValues } from "./useSessionData";

const upload = (over: Record<string, unknown> = {}) => ({
  id: "u1",
  type: "cv-desktop-recording",
  mimeType: "audio/webm",
  status: "completed",
  duration: 60_000,
  createdAt: "2025-01-01T00:00:00Z",
  ...over,
});
const wire = (over: Record<string, unknown> = {}) => ({
  id: "s1",
  userId: "owner",
  title: "Lecture",
  createdAt: "2025-01-01T00:00:00Z",
  updatedAt: "2025-01-02T00:00:00Z",
  originalCreatedAt: "2025-01-01T00:00:00Z",
  uploads: [upload()],
  orders: [],
  ...over,
});
const answer = (data: unknown) => apiRequest.mockResolvedValueOnce({ status: "success", data });

beforeEach(() => {
  apiRequest.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("the recording's words", () => {
  const voices = () =>
    answer({ voices: [{ voiceId: "default", name: "D", description: "", accents: null, status: "ready" }] });
  const good = { text: "kept", start: 0, end: 0.4, speaker_id: 0 };

  it("one malformed word costs only itself", async () => {
    voices();
    answer({
      id: "v",
      alignmentJson: [good, { text: "no end", start: 1 }, { text: null, start: 2, end: 2.5 }, { ...good, text: "too" }],
    });
    expect((await loadRecordingWords("u1"))?.map((w) => w.text)).toEqual(["kept", "too"]);
  });

  it("words of which none can be read are said to be unreadable, not absent; no words stay no words", async () => {
    voices();
    answer({ id: "v", alignmentJson: [{ text: "no end", start: 1 }, "junk"] });
    await expect(loadRecordingWords("u1")).rejects.toBeInstanceOf(TranscriptUnreadableError);
    voices();
    answer({ id: "v", alignmentJson: [] });
    expect(await loadRecordingWords("u1")).toEqual([]);
    const { state } = await run("s1", { loadRecordingWords: () => Promise.reject(new TranscriptUnreadableError(2)) });
    expect(state).toMatchObject({ loading: false, error: null, transcript: [], transcriptUnreadable: true });
  });
});

describe("fetchSessionDetail", () => {
  it.each([[{}], [{ id: null }]])("an envelope with data %j is a missing session", async (data) => {
    answer(data);
    const error = await fetchSessionDetail("s1").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SessionNotFoundError);
    expect(error).toMatchObject({ name: "SessionNotFoundError", message: "Session s1 not found", sessionId: "s1" });
  });

  it("a record without its title is a validation error naming data.title", async () => {
    const { title: _t, ...rest } = wire();
    answer(rest);
    const error = await fetchSessionDetail("s1").catch((e: unknown) => e);
    expect(describeSchemaIssues(error)).toEqual([expect.stringMatching(/^data\.title: /)]);
    expect(classifyLoadFailure(error, "s1")).toBe("session.unexpectedData");
    expect(describeSchemaIssues(new Error("x"))).toBeNull();
  });

  it.each([
    ["1", true],
    [1, true],
    ["true", true],
    [2, true],
    ["0", false],
    [0, false],
    ["false", false],
    ["", false],
    [null, false],
    [undefined, false],
  ])("isShared %j reads as %s", async (isShared, expected) => {
    answer(wire({ isShared }));
    expect((await fetchSessionDetail("s1")).isShared).toBe(expected);
  });

  it("isShared 'yes' fails validation", async () => {
    answer(wire({ isShared: "yes" }));
    await expect(fetchSessionDetail("s1")).rejects.toSatisfy(
      (e) => describeSchemaIssues(e)?.[0]?.startsWith("data.isShared") ?? false,
    );
  });

  it("maps uploads: deleted ones vanish, sizes, keywords and quiz read loosely, absent fields null", async () => {
    answer(
      wire({
        uploads: [
          upload({ id: "gone", deletedAt: "2025-01-03T00:00:00Z" }),
          upload({
            fileSize: "2048",
            keywords: JSON.stringify(["force", "mass", 3]),
            quiz: [{ question: "Q", answer: "A" }, { question: 1 }],
          }),
          upload({ id: "u2", type: "cv-supplementary", deletedAt: "" }),
        ],
        orders: [{ id: "o1", orderType: "pro-notes", orderStatus: "completed", createdAt: "x" }],
      }),
    );
    const d = await fetchSessionDetail("s1");
    expect(d.uploads.map((u) => u.id)).toEqual(["u1", "u2"]);
    expect(d.uploads[0]).toMatchObject({
      fileSize: 2048,
      keywords: ["force", "mass"],
      title: null,
      abstract: null,
      uploadSource: null,
    });
    expect(d.uploads[0]).not.toHaveProperty("deletedAt");
    expect(d.orders[0]!.noteTakerId).toBeNull();
    expect(d.folderId).toBeNull();
  });

  it("keeps the id percent-encoded in the path", async () => {
    answer(wire());
    await fetchSessionDetail("../x");
    expect(apiRequest).toHaveBeenLastCalledWith("/self/sessions/..%2Fx");
  });

  it("a 404 answer passes through and reads as a failed load", async () => {
    apiRequest.mockRejectedValueOnce(new ApiError(404, {}));
    const error = await fetchSessionDetail("s1").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(classifyLoadFailure(error, "s1")).toBe("session.loadFailed");
  });

  it.each(["file:///etc/passwd", "javascript:alert(1)", "cv://app/x", "/relative", 5])(
    "a media address %j is refused",
    async (address) => {
      answer(address);
      await expect(getUploadPresignedUrl("u1")).rejects.toThrow();
    },
  );
});

describe("wire readers", () => {
  it.each([
    [
      ["a", 2, "b"],
      ["a", "b"],
    ],
    ['["a","b",3]', ["a", "b"]],
    ["not json", null],
    [[], []],
    ["[]", []],
    [{ a: 1 }, null],
    [null, null],
  ])("keywords %j read as %j", (value, expected) => expect(parseKeywords(value)).toEqual(expected));

  it.each([
    ["2048", 2048],
    [0, null],
    ["", null],
    [null, null],
    [512, 512],
    ["big", null],
  ])("fileSize %j reads as %j", (value, expected) => expect(parseFileSize(value)).toBe(expected));
});

const detail = (over: Partial<SessionDetail> = {}): SessionDetail => ({
  id: "s1",
  userId: "owner",
  title: "Lecture",
  createdAt: "c",
  updatedAt: "u",
  originalCreatedAt: "c",
  folderId: null,
  noteTakerId: null,
  isShared: false,
  kestrumHardwareId: null,
  orders: [],
  uploads: [
    {
      id: "m1",
      type: "cv-desktop-recording",
      mimeType: "audio/webm",
      status: "completed",
      duration: 1000,
      createdAt: "c",
      cindaraProjectStatus: null,
      abstract: "About",
      keywords: ["k"],
      quiz: null,
      title: null,
      fileSize: null,
      uploadSource: null,
    },
  ],
  ...over,
});

function run(sessionId: string, deps: Partial<SessionLoadDeps>, abandoned = () => false) {
  let state = { ...INITIAL_SESSION_DATA };
  const full: SessionLoadDeps = {
    userId: "owner",
    fetchSessionDetail: () => Promise.resolve(detail()),
    getPrefetchedSession: () => null,
    getUploadPresignedUrl: (id) => Promise.resolve(`http://127.0.0.1/__media/${id}`),
    listBookmarks: () => Promise.resolve([]),
    loadRecordingWords: () => Promise.resolve([{ text: "Hi", start: 0, end: 0.5 }]),
    translate: (k) => k,
    onDocumentUrlFailed: vi.fn(),
    ...deps,
  };
  return loadSessionData(sessionId, full, (p) => (state = { ...state, ...p }), abandoned).then(() => ({
    state,
    deps: full,
  }));
}

describe("loadSessionData", () => {
  it("loads the media upload's fields, words and address", async () => {
    const { state } = await run("s1", {});
    expect(state).toMatchObject({
      loading: false,
      error: null,
      recordingUploadId: "m1",
      abstract: "About",
      audioUrl: "http://127.0.0.1/__media/m1",
      transcript: [{ text: "Hi" }],
      baseWords: [{ text: "Hi" }],
    });
  });

  it.each([
    ["not the owner, not shared", { userId: "other" }, "session.noAccess", "session.notFound"],
    ["no user", { userId: null }, "session.noAccess", "session.notFound"],
    [
      "missing",
      { fetchSessionDetail: () => Promise.reject(new SessionNotFoundError("s1")) },
      "session.notFound",
      "session.notFound",
    ],
    [
      "network",
      { fetchSessionDetail: () => Promise.reject(new TypeError("Failed to fetch")) },
      "session.loadFailed",
      "session.connectionFailedTitle",
    ],
  ])("%s: the error text and its heading", async (_name, deps, key, title) => {
    const fetched = vi.fn(() => Promise.resolve([]));
    const { state } = await run("s1", { ...deps, listBookmarks: fetched } as Partial<SessionLoadDeps>);
    expect(state).toMatchObject({ error: key, errorTitle: title, loading: false, audioUrl: null });
    expect(fetched).not.toHaveBeenCalled();
  });

  it.each([
    ["shared", { isShared: true }, "other"],
    ["assigned note-taker", { noteTakerId: "nt" }, "nt"],
  ])("a %s session opens", async (_name, over, userId) => {
    const { state } = await run("s1", { userId, fetchSessionDetail: () => Promise.resolve(detail(over)) });
    expect(state.error).toBeNull();
  });

  it("a document upload makes a PDF session and ignores the recording", async () => {
    const d = detail();
    d.uploads.push({ ...d.uploads[0]!, id: "doc", type: "cv-document", mimeType: "application/pdf" });
    const words = vi.fn(() => Promise.resolve(null));
    const { state } = await run("s1", { fetchSessionDetail: () => Promise.resolve(d), loadRecordingWords: words });
    expect(state).toMatchObject({
      isPdf: true,
      pdfUploadId: "doc",
      pdfUrl: "http://127.0.0.1/__media/doc",
      recordingUploadId: null,
      audioUrl: null,
    });
    expect(words).not.toHaveBeenCalled();
  });

  it("a failed document address warns and toasts but the session loads", async () => {
    const d = detail({ uploads: [{ ...detail().uploads[0]!, type: "cv-document" }] });
    const { state, deps } = await run("s1", {
      fetchSessionDetail: () => Promise.resolve(d),
      getUploadPresignedUrl: () => Promise.reject(new Error("no")),
    });
    expect(state).toMatchObject({ isPdf: true, pdfUrl: null, loading: false, error: null });
    expect(deps.onDocumentUrlFailed).toHaveBeenCalledOnce();
  });

  it("uploads that are neither media nor a document load without media", async () => {
    const only = detail({
      uploads: [
        { ...detail().uploads[0]!, type: "cv-supplementary" },
        { ...detail().uploads[0]!, type: "cv-instant-session" },
      ],
    });
    const { state } = await run("s1", { fetchSessionDetail: () => Promise.resolve(only) });
    expect(state).toMatchObject({ loading: false, error: null, recordingUploadId: null, isPdf: false });
  });

  it("failed side requests leave their members alone", async () => {
    const { state } = await run("s1", {
      listBookmarks: () => Promise.reject(new Error("x")),
      getUploadPresignedUrl: () => Promise.reject(new Error("x")),
      loadRecordingWords: () => Promise.reject(new Error("x")),
    });
    expect(state).toMatchObject({ loading: false, error: null, bookmarks: [], audioUrl: null, transcript: [] });
  });

  it.each<[unknown, unknown]>([
    [[{ question: "Q", answer: "A" }, { question: "only" }], [{ question: "Q", answer: "A" }]],
    [JSON.stringify([{ question: "only" }]), null],
    ["not json", null],
  ])("the media upload's quiz %j is read as %j", async (quiz, expected) => {
    const d = detail({ uploads: [{ ...detail().uploads[0]!, quiz }] });
    const { state } = await run("s1", { fetchSessionDetail: () => Promise.resolve(d) });
    expect(state.quiz).toEqual(expected);
  });

  it("a negative or non-finite stored duration is none", async () => {
    for (const duration of [-5, Number.POSITIVE_INFINITY]) {
      const d = detail({ uploads: [{ ...detail().uploads[0]!, duration }] });
      const { state } = await run("s1", { fetchSessionDetail: () => Promise.resolve(d) });
      expect(state.duration).toBeNull();
    }
  });

  it("a prefetched entry opens without any request but the document's", async () => {
    const fetchDetail = vi.fn();
    const { state } = await run("s1", {
      fetchSessionDetail: fetchDetail,
      getPrefetchedSession: () => ({
        sessionDetail: detail(),
        transcript: [{ text: "Cached", start: 0, end: 1 }],
        audioUrl: "http://127.0.0.1/cached",
        bookmarks: [],
      }),
    });
    expect(fetchDetail).not.toHaveBeenCalled();
    expect(state).toMatchObject({
      loading: false,
      audioUrl: "http://127.0.0.1/cached",
      transcript: [{ text: "Cached" }],
    });
  });

  it("an abandoned load changes nothing after its await", async () => {
    let release!: (d: SessionDetail) => void;
    let gone = false;
    const pending = run("s1", { fetchSessionDetail: () => new Promise((r) => (release = r)) }, () => gone);
    gone = true;
    release(detail());
    const { state } = await pending;
    expect(state).toEqual(INITIAL_SESSION_DATA);
  });
});

describe("derived values", () => {
  it.each([
    ["owner of a shared session", detail({ isShared: true }), "owner", false, false, true],
    ["another user of a shared session", detail({ isShared: true }), "other", false, true, false],
    ["assigned note-taker of an unshared session", detail({ noteTakerId: "nt" }), "nt", false, false, false],
    ["session not yet known", null, "owner", false, true, false],
  ])("%s", (_name, session, userId, flag, readOnly, canRename) => {
    const v = deriveSessionValues(session, userId, flag);
    expect(v.readOnly).toBe(readOnly);
    expect(v.canRename).toBe(canRename);
  });

  it("names the shared notes, spots Kestrum and professional notes, and picks the note-taker's order", () => {
    const s = detail({
      isShared: true,
      noteTakerId: "nt",
      orders: [
        { id: "a", orderType: "pro-notes", orderStatus: "in-progress", createdAt: "c", noteTakerId: "someone" },
        { id: "b", orderType: "pro-notes", orderStatus: "completed", createdAt: "c", noteTakerId: "nt" },
      ],
      uploads: [{ ...detail().uploads[0]!, uploadSource: "kestrum" }],
    });
    expect(deriveSessionValues(s, "nt", false)).toMatchObject({
      sharedSessionId: "s1-nt",
      isKestrum: true,
      hasProNotes: true,
      noteTakerMode: true,
      noteTakerOrderId: "b",
      backTarget: "/notetaker-dashboard",
    });
    expect(deriveSessionValues(detail(), "owner", false)).toMatchObject({
      sharedSessionId: null,
      isKestrum: false,
      hasProNotes: false,
      backTarget: "/dashboard",
    });
  });
});
