import "fake-indexeddb/auto";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "@shell/api";
import { i18n, loadLanguage } from "@shell/i18n";
import { queryClient } from "@shell/routes/queryClient";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (real) => ({
  ...(await real<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
}));
const toastError = vi.hoisted(() => vi.fn());
vi.mock("sonner", () => ({ toast: { error: toastError, success: vi.fn() } }));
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
const events = vi.hoisted(() => [] as string[]);
const upload = vi.hoisted(() => vi.fn());
vi.mock("../../data/uploads/multipartUpload", async (real) => ({
  ...(await real<typeof import("../../data/uploads/multipartUpload")>()),
  uploadCaptionerAudio: upload,
}));
vi.mock("../../data/recovery/recoveryDb", async (real) => {
  const actual = await real<typeof import("../../data/recovery/recoveryDb")>();
  return {
    ...actual,
    deleteCachedRecording: async (id: string) => {
      await actual.deleteCachedRecording(id);
      events.push(`audio deleted ${id}`);
    },
  };
});

import { cacheRecordingBlob, readCachedRecording } from "../../data/recovery/recoveryDb";
import { useUploadRecoveryStore, type UploadRecoveryEntry } from "../../data/recovery/uploadRecoveryStore";
import { NoteTakerDashboardPage, retryCachedCaptionerUpload } from "./NoteTakerDashboardPage";

const API = "http://api.test";
const server = setupServer();
beforeAll(() => {
  setApiBaseUrl(API);
  server.listen({ onUnhandledRequest: "error" });
});
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

const DAY = 86_400_000;
const now = Date.now();
const at = (ms: number) => new Date(ms).toISOString();
const task = (id: string, over: Record<string, unknown> = {}) => ({
  id,
  name: id,
  status: null,
  start_time: null,
  end_time: null,
  service_type: null,
  updated_at: at(now - 2 * DAY),
  ...over,
});
const envelope = (data: unknown) => HttpResponse.json({ status: "success", data });
const captionerUpload = (status: string) => ({
  id: `u-${status}`,
  type: "cv-instant-session",
  mimeType: "audio/webm",
  status,
});
let assignments: unknown[] = [];
let ownSessions: () => Response = () => envelope([]);
beforeEach(async () => {
  queryClient.clear();
  logs.length = 0;
  events.length = 0;
  navigate.mockReset();
  toastError.mockReset();
  upload.mockReset();
  useUploadRecoveryStore.setState({ pendingSessions: [] });
  await loadLanguage("en-US");
  assignments = [];
  ownSessions = () => envelope([]);
  server.use(
    http.get(`${API}/self/sessions/list/notetaker`, () => envelope([])),
    http.get(`${API}/self/sessions/assigned-sessions`, () => envelope({ calendar_tasks: assignments })),
    http.get(`${API}/self/sessions`, () => ownSessions()),
  );
});

const liveRowNames = async () => {
  const group = await screen.findByRole("group", { name: "My live sessions" });
  await waitFor(() => expect(group.querySelector("[data-placeholder]")).toBeNull());
  return [...group.querySelectorAll("tr[data-row-id]")].map((r) => r.getAttribute("aria-label"));
};

describe("the note-taker dashboard", () => {
  it("orders by start, or by the last update when there is none, newest first; opens review or captioner page", async () => {
    assignments = [
      task("three-days-ago", { start_time: at(now - 3 * DAY) }),
      task("updated-today", { updated_at: at(now - 1000) }),
      task("updated-yesterday", { updated_at: at(now - DAY) }),
      task("submitted", { name: null, start_time: at(now + DAY) }),
    ];
    ownSessions = () => envelope([{ id: "submitted", title: "Mine", uploads: [captionerUpload("processing")] }]);
    render(<NoteTakerDashboardPage />);
    // The section's own start-time sort sits on top: clear it to see the page's order.
    await liveRowNames();
    fireEvent.click(screen.getByRole("button", { name: "Sort by Start time" }));
    expect(await liveRowNames()).toEqual([
      "Live Caption Session",
      "updated-today",
      "updated-yesterday",
      "three-days-ago",
    ]);
    expect(screen.getByText("Submitted")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("row", { name: "Live Caption Session" }));
    fireEvent.click(screen.getByRole("row", { name: "updated-today" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Session UUID" }), { target: { value: " unknown " } });
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(navigate.mock.calls.map(([to]) => to)).toEqual([
      { to: "/captioner/$sessionId/review", params: { sessionId: "submitted" } },
      { to: "/captioner/$sessionId", params: { sessionId: "updated-today" } },
      { to: "/captioner/$sessionId", params: { sessionId: "unknown" } },
    ]);
  });

  it("only a completed captioner upload counts as submitted; a failed one shows so and opens the captioner page", async () => {
    assignments = [task("done"), task("failed"), task("bare"), task("cached")];
    ownSessions = () =>
      envelope([
        { id: "done", title: "", uploads: [captionerUpload("uploading"), captionerUpload("completed")] },
        { id: "failed", title: "", uploads: [captionerUpload("uploading")] },
        { id: "bare", title: "", uploads: [] },
        { id: "cached", title: "", uploads: [] },
      ]);
    useUploadRecoveryStore.getState().addPendingSession(entry("cached"));
    await cacheRecordingBlob("captioner-cached", new Blob(["abc"], { type: "audio/webm" }));
    render(<NoteTakerDashboardPage />);
    await liveRowNames();
    const badge = (id: string) => screen.getByRole("row", { name: id }).querySelectorAll("td")[3]!.textContent;
    expect(["done", "failed", "bare", "cached"].map(badge)).toEqual([
      "Submitted",
      "Upload failed",
      "Scheduled",
      "Upload failed",
    ]);
    for (const id of ["done", "failed", "bare"]) fireEvent.click(screen.getByRole("row", { name: id }));
    expect(navigate.mock.calls.map(([to]) => to)).toEqual([
      { to: "/captioner/$sessionId/review", params: { sessionId: "done" } },
      { to: "/captioner/$sessionId", params: { sessionId: "failed" } },
      { to: "/captioner/$sessionId", params: { sessionId: "bare" } },
    ]);
    // A retry that succeeds makes the row submitted without a reload.
    upload.mockResolvedValue("cached");
    fireEvent.click(screen.getByRole("button", { name: "Retry audio upload for cached" }));
    await waitFor(() => expect(badge("cached")).toBe("Submitted"));
    fireEvent.click(screen.getByRole("row", { name: "cached" }));
    expect(navigate).toHaveBeenLastCalledWith({ to: "/captioner/$sessionId/review", params: { sessionId: "cached" } });
  });

  it("with the own session list failing, no row counts as submitted", async () => {
    assignments = [task("a")];
    ownSessions = () => new HttpResponse(null, { status: 403 });
    render(<NoteTakerDashboardPage />);
    expect(await liveRowNames()).toEqual(["a"]);
    fireEvent.click(screen.getByRole("row", { name: "a" }));
    expect(navigate).toHaveBeenCalledWith({ to: "/captioner/$sessionId", params: { sessionId: "a" } });
  });

  it("an assignment failing its schema logs once and shows the failure, never the empty state", async () => {
    assignments = [task("a"), { id: "b" }];
    render(<NoteTakerDashboardPage />);
    expect(await liveRowNames()).toEqual([]);
    const group = screen.getByRole("group", { name: "My live sessions" });
    expect(await within(group).findByRole("alert")).toHaveTextContent("This list could not be loaded");
    expect(screen.queryByText("No live sessions yet")).toBeNull();
    assignments = [task("a")];
    fireEvent.click(within(group).getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(group.querySelector("tr[data-row-id]")).not.toBeNull());
    expect(logs.filter((l) => l.includes("Failed to load live caption sessions"))).toHaveLength(1);
  });

  it("a language change reloads the rows without the loading state", async () => {
    assignments = [task("a", { name: null })];
    render(<NoteTakerDashboardPage />);
    expect(await liveRowNames()).toEqual(["Live Caption Session"]);
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    server.use(
      http.get(`${API}/self/sessions/assigned-sessions`, async () => {
        await gate;
        return envelope({ calendar_tasks: assignments });
      }),
    );
    await act(() => loadLanguage("fr-FR"));
    const group = screen.getByRole("group", { name: i18n.t("noteTaker.liveSessionsHeading") });
    expect(group.querySelector("[data-placeholder]")).toBeNull();
    expect(group.querySelector("tr[data-row-id]")).toHaveAttribute("aria-label", "Live Caption Session");
    release();
    await waitFor(() =>
      expect(group.querySelector("tr[data-row-id]")).toHaveAttribute("aria-label", "Séance de sous-titrage en direct"),
    );
  });

  it("the retry button follows the recovery store's captioner entries with a session id", async () => {
    assignments = [task("a"), task("b")];
    render(<NoteTakerDashboardPage />);
    await liveRowNames();
    expect(screen.queryByRole("button", { name: /Retry audio upload/ })).toBeNull();
    act(() => {
      useUploadRecoveryStore.getState().addPendingSession(entry("a"));
      useUploadRecoveryStore.getState().addPendingSession({ ...entry("b"), localSessionId: undefined });
      useUploadRecoveryStore.getState().addPendingSession({ ...entry("b"), recoveryId: "rec-b", type: "recording" });
    });
    expect(screen.getByRole("button", { name: "Retry audio upload for a" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Retry audio upload for b" })).toBeNull();
    act(() => useUploadRecoveryStore.getState().removePendingSession("captioner-a"));
    expect(screen.queryByRole("button", { name: /Retry audio upload/ })).toBeNull();
  });
});

const entry = (id: string, over: Partial<UploadRecoveryEntry> = {}): UploadRecoveryEntry => ({
  recoveryId: `captioner-${id}`,
  type: "captioner-session",
  title: `Title ${id}`,
  filename: "captioner-session.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 3,
  createdAt: now,
  localSessionId: id,
  ...over,
});
const t = (key: string) => key;
const entries = () => useUploadRecoveryStore.getState().pendingSessions.map((e) => e.recoveryId);

describe("retrying a kept captioner upload", () => {
  let unsubscribe = () => {};
  beforeEach(() => {
    unsubscribe = useUploadRecoveryStore.subscribe((s, prev) => {
      if (s.pendingSessions.length < prev.pendingSessions.length) events.push("entry removed");
    });
  });
  afterEach(() => unsubscribe());

  it("without an entry does nothing", async () => {
    await retryCachedCaptionerUpload("none", t);
    expect(upload).not.toHaveBeenCalled();
    expect(toastError).not.toHaveBeenCalled();
  });

  it("without audio removes the entry and says the cache lost it", async () => {
    useUploadRecoveryStore.getState().addPendingSession(entry("gone"));
    await retryCachedCaptionerUpload("gone", t);
    expect(entries()).toEqual([]);
    expect(toastError).toHaveBeenCalledWith("toast.cachedDataNotFound");
    expect(upload).not.toHaveBeenCalled();
  });

  it("a success deletes the audio, then the entry", async () => {
    useUploadRecoveryStore.getState().addPendingSession(entry("ok", { localSessionId: undefined, durationMs: 4200 }));
    await cacheRecordingBlob("captioner-ok", new Blob(["abc"], { type: "audio/webm" }));
    upload.mockResolvedValue("ok");
    await retryCachedCaptionerUpload("ok", t);
    expect(upload).toHaveBeenCalledWith(
      expect.objectContaining({ localSessionId: "ok", title: "Title ok", durationMs: 4200 }),
    );
    expect(upload.mock.calls[0]![0].audioBlob).toBeTruthy();
    expect(events).toEqual(["audio deleted captioner-ok", "entry removed"]);
    expect(await readCachedRecording("captioner-ok")).toBeNull();
  });

  it("a failure shows the upload toast, rejects and keeps entry and audio", async () => {
    useUploadRecoveryStore.getState().addPendingSession(entry("bad"));
    await cacheRecordingBlob("captioner-bad", new Blob(["abc"]));
    upload.mockRejectedValue(new TypeError("Failed to fetch"));
    await expect(retryCachedCaptionerUpload("bad", t)).rejects.toThrow("Failed to fetch");
    expect(upload.mock.calls[0]![0]).toMatchObject({ durationMs: 0 });
    expect(toastError).toHaveBeenCalledWith("toast.uploadFailed");
    expect(entries()).toEqual(["captioner-bad"]);
    expect(await readCachedRecording("captioner-bad")).not.toBeNull();
  });
});
