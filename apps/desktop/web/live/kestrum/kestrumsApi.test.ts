import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, setApiBaseUrl } from "@shell/api";

vi.mock("@shell/lib/logger", async () => (await import("./testing/recorders")).loggerModule);
vi.mock("@shell/auth/tokenStorage", async (real) => ({
  ...(await real<typeof import("@shell/auth/tokenStorage")>()),
  loadTokens: async () => ({ accessToken: "t", refreshToken: "r", expiresAt: Date.now() + 3_600_000 }),
  isExpired: () => false,
}));

import { logs } from "./testing/recorders";
import {
  discardKestrumRecording,
  getActiveKestrumSession,
  getKestrum,
  isKestrumPermissionDenied,
  kestrumBlockedPermission,
  kestrumMissingDevices,
  kestrumUnavailability,
  listOrganisationKestrums,
  pauseKestrumRecording,
  releaseKestrum,
  resumeKestrumRecording,
  setKestrumDevices,
  startKestrumRecording,
  startPreviewStream,
  stopKestrumRecording,
} from "./kestrumsApi";
import { useKestrumStore } from "./kestrumStore";
import { API, envelope, kestrum, wireKestrum } from "./testing/kestrumFixtures";

const server = setupServer();
const requests: { method: string; path: string; body: unknown }[] = [];
beforeAll(() => {
  setApiBaseUrl(API);
  server.listen({ onUnhandledRequest: "error" });
  server.events.on("request:start", async ({ request }) => {
    const text = await request.clone().text();
    requests.push({
      method: request.method,
      path: new URL(request.url).pathname.replace(/^\/|/, "/"),
      body: text ? (JSON.parse(text) as unknown) : null,
    });
  });
});
afterEach(() => server.resetHandlers());
afterAll(() => server.close());
beforeEach(() => {
  logs.length = 0;
  requests.length = 0;
});

const answerList = (...list: unknown[]) =>
  server.use(http.get(`${API}/self/kestrums/organisation`, () => HttpResponse.json(envelope(list))));

describe("decoding", () => {
  it.each([
    [1, true],
    ["1", true],
    ["true", true],
    [true, true],
    [0, false],
    ["0", false],
    ["false", false],
    ["", false],
    [null, false],
    [undefined, false],
  ])("reads is_online %j as %s", async (value, expected) => {
    answerList(wireKestrum({ is_online: value }));
    const [k] = await listOrganisationKestrums();
    expect(k?.isOnline).toBe(expected);
  });

  it.each([
    ["is_online TRUE", { is_online: "TRUE" }],
    ["null cameras", { cameras: null }],
    ["a speaker", { microphones: [{ id: "s", name: "S", type: "speaker" }] }],
    ["no id", { id: undefined }],
    ["a device error without at", { deviceError: { sessionId: "s1" } }],
  ])("one bad Kestrum (%s) rejects the whole list, logged once without its values", async (_name, over) => {
    answerList(wireKestrum({ id: "good" }), wireKestrum(over));
    const error = await listOrganisationKestrums().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(error).not.toBeInstanceOf(ApiError);
    expect(logs.filter((l) => l.startsWith("KestrumsApi warn"))).toHaveLength(1);
    expect(String((error as Error).message)).not.toMatch(/TRUE|speaker/);
  });

  it.each([
    ["weird", 1],
    ["", 0],
    [null, 0],
    [undefined, 0],
  ])("status %j reads as offline with %i warnings per decoding", async (status, warnings) => {
    answerList(wireKestrum({ status }));
    const [k] = await listOrganisationKestrums();
    expect(k?.status).toBe("offline");
    const warned = logs.filter((l) => l.includes("Unknown kestrum status"));
    expect(warned).toHaveLength(warnings);
    if (warnings) expect(warned[0]).toContain('"weird"');
  });

  it("fills defaults and falls back to the Kestrum's start time for its session", async () => {
    answerList(
      wireKestrum({
        id: "a",
        status: "recording",
        recording_started_at: "2025-03-03T10:00:00Z",
        activeSession: { sessionId: "s1", isMine: "1" },
        cameras: undefined,
        microphones: [],
        local_stream_id: null,
        deviceError: { sessionId: "s1", at: "t1" },
      }),
      wireKestrum({ id: "b", activeSession: { sessionId: "s2" }, recording_started_at: null }),
    );
    const [a, b] = await listOrganisationKestrums();
    expect(a).toMatchObject({
      localStreamId: "",
      orgId: null,
      needsRotating: false,
      activeSession: { sessionId: "s1", title: null, isMine: true, startedAt: "2025-03-03T10:00:00Z" },
      microphones: [],
      deviceError: { sessionId: "s1", stage: null, message: null, at: "t1" },
    });
    expect(a && "cameras" in a).toBe(false);
    expect(b?.activeSession?.startedAt).toBeNull();
  });
});

describe("calls", () => {
  it("sends each of the eleven requests with its method, encoded path and body", async () => {
    const id = "a b/c";
    const enc = "a%20b%2Fc";
    server.use(
      http.get(`${API}/self/kestrums/organisation`, () => HttpResponse.json(envelope([]))),
      http.get(`${API}/self/kestrums/active-session`, () => HttpResponse.json(envelope(null))),
      http.get(`${API}/self/kestrums/:id`, () => HttpResponse.json(envelope(wireKestrum()))),
      http.post(`${API}/self/kestrums/:id/start-preview-stream`, () =>
        HttpResponse.json(envelope({ roomName: "r", livekitUrl: "wss://x", viewerToken: "secret" })),
      ),
      http.post(`${API}/self/sessions/start-kestrum-recording`, () => HttpResponse.json(envelope({ sessionId: "s9" }))),
      http.post(`${API}/self/kestrums/:id/:verb`, () => new HttpResponse(null, { status: 204 })),
      http.post(`${API}/self/sessions/:id/:verb`, () => HttpResponse.json({ status: "success", data: {} })),
    );
    await listOrganisationKestrums();
    await getKestrum(id);
    expect(await getActiveKestrumSession()).toBeNull();
    await releaseKestrum(id);
    expect((await startPreviewStream(id)).viewerToken).toBe("secret");
    await setKestrumDevices(id, { camera: "c1" });
    await setKestrumDevices(id, { mic: "m1" });
    expect(await startKestrumRecording({ kestrumId: id, title: "", folderId: null })).toBe("s9");
    await startKestrumRecording({ kestrumId: id, title: "T", folderId: "f1" });
    await stopKestrumRecording(id, "k");
    await pauseKestrumRecording(id, "k");
    await resumeKestrumRecording(id, "k");
    await discardKestrumRecording(id, "k");
    expect(requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ["GET", "/self/kestrums/organisation", null],
      ["GET", `/self/kestrums/${enc}`, null],
      ["GET", "/self/kestrums/active-session", null],
      ["POST", `/self/kestrums/${enc}/release`, {}],
      ["POST", `/self/kestrums/${enc}/start-preview-stream`, {}],
      ["POST", `/self/kestrums/${enc}/set-devices`, { camera: "c1" }],
      ["POST", `/self/kestrums/${enc}/set-devices`, { mic: "m1" }],
      ["POST", "/self/sessions/start-kestrum-recording", { kestrumId: id, title: "" }],
      ["POST", "/self/sessions/start-kestrum-recording", { kestrumId: id, title: "T", folderId: "f1" }],
      ["POST", `/self/sessions/${enc}/stop-kestrum-recording`, { kestrumId: "k" }],
      ["POST", `/self/sessions/${enc}/pause-kestrum-recording`, { kestrumId: "k" }],
      ["POST", `/self/sessions/${enc}/resume-kestrum-recording`, { kestrumId: "k" }],
      ["POST", `/self/sessions/${enc}/discard-kestrum-recording`, { kestrumId: "k" }],
    ]);
  });

  it.each([
    ["a JSON body with the code", { code: "kestrum-permission-denied" }, 422, true],
    ["another code", { code: "other" }, 422, false],
    ["no JSON body", "not json", 422, false],
    ["another status", { code: "kestrum-permission-denied" }, 409, false],
  ])("a refusal with %s is a permission denial: %s", async (_n, body, status, expected) => {
    server.use(
      http.post(`${API}/self/sessions/start-kestrum-recording`, () =>
        typeof body === "string" ? new HttpResponse(body, { status }) : HttpResponse.json(body, { status }),
      ),
    );
    const error = await startKestrumRecording({ kestrumId: "k", title: "t" }).catch((e: unknown) => e);
    expect(isKestrumPermissionDenied(error)).toBe(expected);
  });

  it("a 403 on the active session is not logged but still fails; a preview without a token fails", async () => {
    server.use(
      http.get(`${API}/self/kestrums/active-session`, () => HttpResponse.json({}, { status: 403 })),
      http.post(`${API}/self/kestrums/:id/start-preview-stream`, () =>
        HttpResponse.json(envelope({ roomName: "r", livekitUrl: "wss://x" })),
      ),
    );
    await expect(getActiveKestrumSession()).rejects.toBeInstanceOf(ApiError);
    expect(logs.filter((l) => l.startsWith("HTTP"))).toEqual([]);
    await expect(startPreviewStream("k")).rejects.toThrow(/viewerToken/);
  });
});

describe("availability rules", () => {
  const cases: [string, Parameters<typeof kestrum>[0], string | null][] = [
    ["offline while recording", { isOnline: false, status: "recording" }, "offline"],
    [
      "recording without devices or permission",
      { status: "recording", cameras: [], microphones: [], cameraPermission: "denied" },
      null,
    ],
    ["both lists empty", { cameras: [], microphones: [] }, "noDevices"],
    ["cameras empty, microphones absent", { cameras: [], microphones: undefined }, "noCamera"],
    ["microphones empty", { microphones: [] }, "noMicrophone"],
    ["both lists absent", { cameras: undefined, microphones: undefined }, null],
    ["a camera permission denied", { cameraPermission: "denied" }, "permission"],
    ["permissions empty or null", { cameraPermission: "", microphonePermission: null }, null],
  ];
  it.each(cases)("%s gives %s", (_n, over, expected) => {
    expect(kestrumUnavailability(kestrum(over))).toBe(expected);
  });

  it.each([
    [{ cameraPermission: "denied", microphonePermission: "restricted" }, "camera"],
    [{ cameraPermission: "authorized", microphonePermission: "denied" }, "microphone"],
    [{ cameraPermission: null, microphonePermission: "" }, null],
  ])("blocked permission of %j is %s", (over, expected) => {
    expect(kestrumBlockedPermission(kestrum(over))).toBe(expected);
  });

  it("missing devices list cameras before microphones", () => {
    expect(kestrumMissingDevices(kestrum({ cameras: [], microphones: [] }))).toEqual(["camera", "microphone"]);
  });
});

describe("store", () => {
  it("resets to its initial values and toggles mute", () => {
    const s = useKestrumStore.getState();
    s.selectKestrum("k1", "hw");
    s.setStreamName("x");
    s.toggleMuted();
    s.setRecordingId("r");
    expect(useKestrumStore.getState()).toMatchObject({ selectedKestrumHardwareId: "hw", muted: true });
    s.toggleMuted();
    expect(useKestrumStore.getState().muted).toBe(false);
    s.selectKestrum(null, null);
    expect(useKestrumStore.getState()).toMatchObject({ selectedKestrumId: null, selectedKestrumHardwareId: null });
    s.toggleMuted();
    s.reset();
    expect(useKestrumStore.getState()).toMatchObject({
      phase: "STANDBY",
      streamName: "",
      muted: false,
      recordingId: null,
      previewCredentials: null,
    });
  });
});
