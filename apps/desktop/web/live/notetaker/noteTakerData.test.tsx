import { renderHook } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "@shell/api";

const logs = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logs.push(`${name} ${level} ${message}`);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
vi.mock("@shell/auth/tokenStorage", async (real) => ({
  ...(await real<typeof import("@shell/auth/tokenStorage")>()),
  loadTokens: async () => ({ accessToken: "t", refreshToken: "r", expiresAt: Date.now() + 3_600_000 }),
  isExpired: () => false,
}));

import { useAuthStore } from "@shell/auth/authStore";
import { bumpDataEpoch } from "@shell/data/dataEpoch";
import { testUser } from "@shell/test/users";
import {
  listCaptionerAssignments,
  listNoteTakerSessions,
  toNoteTakerSessionInfo,
} from "../../data/sessions/sessionsApi";
import { useNoteTakerStore } from "./noteTakerStore";
import { useIsNoteTakerRole, useNoteTakerMode } from "./noteTakerMode";

const API = "http://api.test";
const server = setupServer();
beforeAll(() => {
  setApiBaseUrl(API);
  server.listen({ onUnhandledRequest: "error" });
});
afterEach(() => server.resetHandlers());
afterAll(() => server.close());
beforeEach(() => {
  logs.length = 0;
  useNoteTakerStore.getState().reset();
  useAuthStore.setState({ user: testUser() });
});

const envelope = (data: unknown) => HttpResponse.json({ status: "success", data });
const answerNoteTakerList = (data: unknown) =>
  server.use(http.get(`${API}/self/sessions/list/notetaker`, () => envelope(data)));
const answerAssignments = (data: unknown) =>
  server.use(http.get(`${API}/self/sessions/assigned-sessions`, () => envelope(data)));

const task = {
  name: "Chem",
  start_time: "2026-01-01T10:00:00Z",
  end_time: null,
  tz: "Europe/London",
  service_type: "captioning",
};
const info = (over: Record<string, unknown> = {}) => ({
  name: "Chem",
  start_time: "2026-01-01T10:00:00Z",
  end_time: null,
  tz: "Europe/London",
  service_type: "captioning",
  courseCode: null,
  college: null,
  courseName: null,
  ...over,
});

describe("toNoteTakerSessionInfo", () => {
  it.each([
    ["no task", { calendar_tasks_by_pk: null }, null],
    ["no answer at all", undefined, null],
    ["labels missing", { calendar_tasks_by_pk: task }, info()],
    [
      "labels and the first booking",
      {
        calendar_tasks_by_pk: { ...task, labels: { "Course Code": "CH1", College: "Kings" } },
        booking_labels: [{ course_name: "Chemistry" }, { course_name: "Other" }],
      },
      info({ courseCode: "CH1", college: "Kings", courseName: "Chemistry" }),
    ],
    ["empty bookings", { calendar_tasks_by_pk: task, booking_labels: [] }, info()],
    ["tz null", { calendar_tasks_by_pk: { ...task, tz: null } }, info({ tz: null })],
  ])("%s", (_name, data, expected) => {
    expect(toNoteTakerSessionInfo(data)).toEqual(expected);
  });

  it.each([
    ["tz missing", { ...task, tz: undefined }],
    ["a numeric label", { ...task, labels: { "Course Code": 101 } }],
  ])("raises when %s", (_name, t) => {
    expect(() => toNoteTakerSessionInfo({ calendar_tasks_by_pk: t })).toThrow();
  });
});

const assignment = (over: Record<string, unknown> = {}) => ({
  id: "t1",
  name: "Lab",
  status: null,
  start_time: null,
  end_time: null,
  service_type: null,
  updated_at: "2026-01-01T00:00:00Z",
  ...over,
});

describe("the note-taker calls", () => {
  it.each([
    ["calendar_tasks missing", {}, []],
    ["calendar_tasks null", { calendar_tasks: null }, []],
    ["unknown keys dropped", { calendar_tasks: [{ ...assignment(), extra: 1 }] }, [assignment()]],
  ])("assignments: %s", async (_name, data, expected) => {
    answerAssignments(data);
    expect(await listCaptionerAssignments()).toEqual(expected);
  });

  it("one assignment without updated_at fails the whole list", async () => {
    const { updated_at: _u, ...broken } = assignment({ id: "t2" });
    answerAssignments({ calendar_tasks: [assignment(), broken] });
    await expect(listCaptionerAssignments()).rejects.toThrow();
  });

  it("note-taker sessions keep every key, default missing fields and drop deleted uploads in order", async () => {
    answerNoteTakerList([
      {
        id: "s1",
        title: "Bio",
        orderId: "o1",
        orderStatus: "completed",
        orderOptions: { turnaroundTime: 24, rush: true },
        custom: "kept",
        uploads: [
          { id: "u1", mimeType: "audio/webm", duration: 1000 },
          { id: "u2", mimeType: "video/mp4", duration: 5, deletedAt: "2026-01-01" },
          { id: "u3", mimeType: "application/pdf", duration: null, deletedAt: "" },
        ],
      },
      { id: "s2", uploads: [{ id: "u4" }] },
    ]);
    const [full, odd] = await listNoteTakerSessions();
    expect(full).toMatchObject({ custom: "kept", orderOptions: { turnaroundTime: 24, rush: true } });
    expect(full!.uploads.map((u) => u.id)).toEqual(["u1", "u3"]);
    expect(odd).toEqual({
      id: "s2",
      title: "",
      orderId: "",
      orderStatus: "",
      orderOptions: { turnaroundTime: null },
      uploads: [{ id: "u4", mimeType: "", duration: null }],
    });
  });

  it("an element without an uploads list fails the call", async () => {
    answerNoteTakerList([
      { id: "s1", title: "x", uploads: [] },
      { id: "s2", title: "y" },
    ]);
    await expect(listNoteTakerSessions()).rejects.toThrow();
  });
});

describe("NoteTakerStore", () => {
  it("true never reverts; a failure keeps the state; reset makes it null", async () => {
    const store = useNoteTakerStore.getState();
    answerNoteTakerList([]);
    await store.refresh();
    expect(useNoteTakerStore.getState()).toMatchObject({ hasAssignedSessions: false, loading: false });
    answerNoteTakerList([{ id: "s1", uploads: [] }]);
    await store.refresh();
    expect(useNoteTakerStore.getState().hasAssignedSessions).toBe(true);
    answerNoteTakerList([]);
    await store.refresh();
    expect(useNoteTakerStore.getState().hasAssignedSessions).toBe(true);
    server.use(http.get(`${API}/self/sessions/list/notetaker`, () => new HttpResponse(null, { status: 403 })));
    await store.refresh();
    expect(useNoteTakerStore.getState()).toMatchObject({ hasAssignedSessions: true, loading: false });
    expect(logs).toContain("NoteTakerStore warn Failed to determine assigned note-taking work");
    store.reset();
    expect(useNoteTakerStore.getState().hasAssignedSessions).toBeNull();
  });

  it("an answer that arrives after a sign-out leaves the initial state", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    server.use(
      http.get(`${API}/self/sessions/list/notetaker`, async () => {
        await gate;
        return envelope([{ id: "s1", uploads: [] }]);
      }),
    );
    const running = useNoteTakerStore.getState().refresh();
    await vi.waitFor(() => expect(useNoteTakerStore.getState().loading).toBe(true));
    // What the sign-out wipe does: a new epoch, then the reset.
    bumpDataEpoch();
    useNoteTakerStore.getState().reset();
    release();
    await running;
    expect(useNoteTakerStore.getState()).toMatchObject({ hasAssignedSessions: null, loading: false });
  });
});

describe("note-taker mode", () => {
  it.each([
    ["Note Taker", true],
    ["note_taker", true],
    ["WORKER", true],
    ["service-provider", true],
    ["editor", false],
    [undefined, false],
  ])("the role %s counts as a note-taker role: %s", (role, expected) => {
    useAuthStore.setState({ user: testUser({ role: role as string }) });
    expect(renderHook(() => useIsNoteTakerRole()).result.current).toBe(expected);
    expect(renderHook(() => useNoteTakerMode()).result.current).toBe(expected);
  });

  it("assigned work turns the mode on and warns once per distinct role, however often it renders", () => {
    useNoteTakerStore.setState({ hasAssignedSessions: true });
    const warnings = () => logs.filter((l) => l.startsWith("useNoteTakerMode warn"));
    useAuthStore.setState({ user: testUser({ role: "editor" }) });
    const first = renderHook(() => useNoteTakerMode());
    first.rerender();
    renderHook(() => useNoteTakerMode()).rerender();
    expect(first.result.current).toBe(true);
    expect(renderHook(() => useIsNoteTakerRole()).result.current).toBe(false);
    useAuthStore.setState({ user: testUser({ role: undefined as unknown as string }) });
    renderHook(() => useNoteTakerMode());
    // A new account with a role already reported stays quiet: the set outlives sign-outs.
    useAuthStore.setState({ user: testUser({ id: "u2", role: "editor" }) });
    renderHook(() => useNoteTakerMode());
    expect(warnings()).toEqual([
      'useNoteTakerMode warn Account has assigned note-taking work but its role was not recognised: "editor". Add it to NOTE_TAKER_ROLES in @cv/ui feature-gates.',
      'useNoteTakerMode warn Account has assigned note-taking work but its role was not recognised: "(no role)". Add it to NOTE_TAKER_ROLES in @cv/ui feature-gates.',
    ]);
  });
});
