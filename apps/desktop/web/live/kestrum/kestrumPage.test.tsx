import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "@shell/api";

vi.mock("@shell/lib/logger", async () => (await import("./testing/recorders")).loggerModule);
vi.mock("@shell/feedback/Toaster", async () => (await import("./testing/recorders")).toasterModule);
const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (real) => ({
  ...(await real<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
}));
const api = vi.hoisted(() => ({
  listOrganisationKestrums: vi.fn(),
  getKestrum: vi.fn(),
  releaseKestrum: vi.fn(),
  startPreviewStream: vi.fn(),
  setKestrumDevices: vi.fn(),
  startKestrumRecording: vi.fn(),
}));
vi.mock("./kestrumsApi", async (real) => ({ ...(await real<typeof import("./kestrumsApi")>()), ...api }));
const rooms = vi.hoisted(() => {
  const state = {
    supported: true,
    connectError: null as unknown,
    created: [] as { connects: string[]; disconnects: number; handlers: unknown }[],
  };
  return state;
});
vi.mock("./previewRoom", () => ({
  previewRoomSupported: () => rooms.supported,
  createPreviewRoom: async () => {
    const room = { connects: [] as string[], disconnects: 0, handlers: null as unknown };
    rooms.created.push(room);
    return {
      setHandlers: (h: unknown) => void (room.handlers = h),
      connect: async (url: string) => {
        room.connects.push(url);
        if (rooms.connectError !== null) throw rooms.connectError;
        const h = room.handlers as { trackSubscribed: (t: unknown) => void } | null;
        h?.trackSubscribed({ kind: "video", mediaStreamTrack: null, attach: (e: unknown) => e, detach: () => [] });
      },
      disconnect: async () => {
        room.disconnects += 1;
      },
    };
  },
}));

import { logData, logs, toasts } from "./testing/recorders";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { InstructorKestrumPage } from "./InstructorKestrumPage";
import { KestrumLivePreview, KestrumPhaseStatus } from "./KestrumLivePreview";
import type { Kestrum } from "./kestrumsApi";
import { useKestrumStore } from "./kestrumStore";
import { kestrum } from "./testing/kestrumFixtures";

const FOLDER = "11111111-2222-4333-8444-555555555555";
const K12 = "0e570000-0000-4000-8000-000000000012";
const preview = { roomName: "r", livekitUrl: "wss://lk", viewerToken: "tok-secret" };
const room12 = (over: Partial<Kestrum> = {}) =>
  kestrum({
    id: K12,
    name: "Room 12",
    status: "recording",
    recordingStartedAt: "2025-03-03T11:00:00Z",
    activeSession: { sessionId: "theirs", title: "Other", isMine: false, startedAt: null },
    ...over,
  });
const room101 = kestrum({ id: "k101", name: "Room 101" });

beforeEach(() => {
  // The level meter draws on a canvas, which this document has no drawing for.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  logs.length = 0;
  logData.length = 0;
  toasts.length = 0;
  navigate.mockReset();
  for (const f of Object.values(api)) f.mockReset().mockResolvedValue(undefined);
  api.listOrganisationKestrums.mockResolvedValue([room101, room12()]);
  api.startPreviewStream.mockResolvedValue(preview);
  rooms.supported = true;
  rooms.connectError = null;
  rooms.created.length = 0;
  useKestrumStore.getState().setRecordingId("left-over");
  vi.useFakeTimers({
    toFake: ["Date", "setTimeout", "clearTimeout", "setInterval", "clearInterval"],
    now: Date.parse("2025-03-03T12:00:00Z"),
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const flush = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const row = (name: string) => screen.getByRole("radio", { name: new RegExp(name) });
const proceed = () => fireEvent.click(screen.getByRole("button", { name: "Proceed" }));

async function open(props: { sharedfolder?: string; resume?: string } = {}) {
  const client = new QueryClient();
  const view = render(<InstructorKestrumPage {...props} />, {
    wrapper: ({ children }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>,
  });
  await flush();
  return view;
}

describe("InstructorKestrumPage", () => {
  it("starts from a reset store, and a selection overwrites the title with the device's default", async () => {
    await open();
    expect(useKestrumStore.getState().recordingId).toBeNull();
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "My own title" } });
    fireEvent.click(row("Room 12"));
    expect(screen.getByRole("textbox")).toHaveValue("Room 12 - March 3, 2025");
  });

  it.each([
    ["a 403", new ApiError(403, null), "error You don't have permission to access the Kestrum camera.", true],
    ["another failure", new ApiError(500, null), "error Could not load Kestrum devices.", false],
  ])("a first list refused with %s", async (_n, error, toast, home) => {
    api.listOrganisationKestrums.mockRejectedValue(error);
    await open();
    expect(toasts).toEqual([toast]);
    expect(navigate.mock.calls.some(([to]) => (to as { to: string }).to === "/dashboard")).toBe(home);
    expect(screen.getByText("No Kestrum devices found.")).toBeInTheDocument();
  });

  it("drops a selected device that goes offline in standby, with its info toast", async () => {
    await open();
    fireEvent.click(row("Room 101"));
    api.listOrganisationKestrums.mockResolvedValue([{ ...room101, isOnline: false }, room12()]);
    await flush(15_000);
    expect(useKestrumStore.getState().selectedKestrumId).toBeNull();
    expect(toasts).toEqual(["info The selected Kestrum is no longer available, so it has been deselected."]);
  });

  it("previews a free device and starts with the folder; a 409 later opens the take-over without restarting", async () => {
    api.getKestrum.mockResolvedValue(room101);
    await open({ sharedfolder: FOLDER });
    fireEvent.click(row("Room 101"));
    proceed();
    await flush(250);
    expect(useKestrumStore.getState().phase).toBe("PREVIEWING");
    expect(rooms.created).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Start recording" })).toBeVisible();
    api.startKestrumRecording.mockRejectedValue(new ApiError(409, null));
    fireEvent.click(screen.getByRole("button", { name: "Start recording" }));
    await flush();
    expect(api.startKestrumRecording).toHaveBeenCalledWith({
      kestrumId: "k101",
      title: "Room 101 - March 3, 2025",
      folderId: FOLDER,
    });
    expect(screen.getByRole("dialog")).toHaveTextContent("Take over this Kestrum?");
    api.getKestrum.mockResolvedValue({ ...room101, status: "standby" });
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "room 101" } });
    fireEvent.click(screen.getByRole("button", { name: "Stop & take over" }));
    await flush();
    expect(api.releaseKestrum).toHaveBeenCalledWith("k101");
    expect(api.startPreviewStream).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(toasts).toEqual([]);
  });

  it.each([
    ["freed after three reads", 3, null, true],
    [
      "never freed",
      Infinity,
      "error The Kestrum is still saving the previous recording. Please try again in a moment.",
      false,
    ],
  ])("a take-over %s", async (_n, freeAfter, toast, previewed) => {
    let reads = 0;
    const readAt: number[] = [];
    const start = Date.now();
    api.getKestrum.mockImplementation(async () => {
      readAt.push(Date.now() - start);
      reads += 1;
      return reads > freeAfter ? room12({ status: "standby", activeSession: null }) : room12();
    });
    await open();
    fireEvent.click(row("Room 12"));
    proceed();
    await flush();
    fireEvent.change(screen.getByRole("textbox", { name: /Type the Kestrum name/ }), { target: { value: "Room 12" } });
    fireEvent.click(screen.getByRole("button", { name: "Stop & take over" }));
    await flush(25_000);
    expect(api.startPreviewStream).toHaveBeenCalledTimes(previewed ? 1 : 0);
    if (toast) {
      expect(toasts).toEqual([toast]);
      expect(readAt.at(-1)).toBeGreaterThanOrEqual(19_000);
      expect(readAt.at(-1)).toBeLessThanOrEqual(20_000);
      expect(screen.getByRole("dialog")).toBeInTheDocument();
    } else {
      expect(toasts).toEqual([]);
      expect(useKestrumStore.getState().phase).toBe("PREVIEWING");
    }
  });

  it.each([
    ["a 403", new ApiError(403, null), ["error You don't have permission to access the Kestrum camera."], true],
    [
      "a 422 permission denial",
      new ApiError(422, { code: "kestrum-permission-denied" }),
      [
        "error The Kestrum can't record — camera or microphone access isn't granted on the device.",
        "error Could not start preview stream.",
      ],
      false,
    ],
    [
      "an answer without a token",
      new Error("Invalid preview stream answer"),
      ["error Could not start preview stream."],
      false,
    ],
  ])("a preview refused with %s", async (_n, error, shown, home) => {
    api.getKestrum.mockResolvedValue(room101);
    api.startPreviewStream.mockRejectedValue(error);
    await open();
    fireEvent.click(row("Room 101"));
    proceed();
    await flush();
    expect(toasts).toEqual(shown);
    expect(navigate.mock.calls.some(([to]) => (to as { to: string }).to === "/dashboard")).toBe(home);
    expect(useKestrumStore.getState().phase).toBe("STANDBY");
  });

  it("a resume link waits for the device to be listed, toasts once, and leaves the address keeping the folder", async () => {
    api.listOrganisationKestrums.mockResolvedValue([room101]);
    const mine = room12({ activeSession: { sessionId: "mine", title: "My lecture", isMine: true, startedAt: null } });
    api.getKestrum.mockResolvedValue(mine);
    const view = await open({ sharedfolder: FOLDER, resume: K12 });
    view.rerender(<InstructorKestrumPage sharedfolder={FOLDER} resume={K12} />);
    await flush();
    expect(toasts).toEqual(["info That Kestrum session is no longer available to resume."]);
    api.listOrganisationKestrums.mockResolvedValue([room101, mine]);
    await flush(15_000);
    await flush();
    expect(navigate).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith({
      to: "/instructorkestrum",
      search: { sharedfolder: FOLDER },
      replace: true,
    });
    expect(useKestrumStore.getState()).toMatchObject({ recordingId: "mine", streamName: "My lecture" });
    view.rerender(<InstructorKestrumPage sharedfolder={FOLDER} resume={K12} />);
    await flush();
    expect(api.getKestrum).toHaveBeenCalledTimes(1);
    expect(toasts).toHaveLength(1);
  });

  it.each([
    ["not a UUID", "not-a-uuid"],
    ["with a slash", "a/b"],
  ])("a resume and folder that are %s are ignored", async (_n, value) => {
    api.listOrganisationKestrums.mockResolvedValue([kestrum({ id: value })]);
    api.getKestrum.mockResolvedValue(kestrum({ id: value }));
    await open({ sharedfolder: value, resume: value });
    expect(api.getKestrum).not.toHaveBeenCalled();
    expect(toasts).toEqual([]);
  });

  it("without WebRTC shows why there is no picture and offers Start at once, opening no room", async () => {
    rooms.supported = false;
    api.getKestrum.mockResolvedValue(room101);
    api.startKestrumRecording.mockResolvedValue("s1");
    await open();
    fireEvent.click(row("Room 101"));
    proceed();
    await flush(1_000);
    expect(rooms.created).toHaveLength(0);
    expect(screen.getAllByText("Live preview isn't available on this computer.")).toHaveLength(2);
    expect(screen.queryByText("Lost connection to preview stream.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Start recording" }));
    await flush();
    expect(useKestrumStore.getState().recordingId).toBe("s1");
    expect(JSON.stringify([logs, logData])).not.toContain("tok-secret");
  });
});

describe("KestrumLivePreview", () => {
  const props = {
    livekitUrl: "wss://lk",
    viewerToken: "t1",
    cameraName: null,
    muted: false,
    onToggleMute: () => {},
    onPlaying: vi.fn(),
    onEnded: vi.fn(),
    onError: vi.fn(),
  };
  beforeEach(() => {
    props.onPlaying.mockReset();
    props.onEnded.mockReset();
    props.onError.mockReset();
  });

  it("removed within 250 ms opens no room", async () => {
    const view = render(<KestrumLivePreview {...props} />);
    await flush(200);
    view.unmount();
    await flush(1_000);
    expect(rooms.created).toHaveLength(0);
  });

  it("new credentials disconnect the old room without onEnded and connect again after 250 ms; mute does not", async () => {
    const view = render(<KestrumLivePreview {...props} />);
    await flush(250);
    expect(rooms.created).toHaveLength(1);
    expect(props.onPlaying).toHaveBeenCalledTimes(1);
    view.rerender(<KestrumLivePreview {...props} muted />);
    await flush(1_000);
    expect(rooms.created).toHaveLength(1);
    view.rerender(<KestrumLivePreview {...props} viewerToken="t2" />);
    expect(rooms.created[0]?.disconnects).toBe(1);
    await flush(249);
    expect(rooms.created).toHaveLength(1);
    await flush(1);
    expect(rooms.created).toHaveLength(2);
    expect(props.onEnded).not.toHaveBeenCalled();
    expect(screen.getByLabelText("Live preview from selected camera")).toBeInTheDocument();
  });

  it("reports a connect failure with the token cut out", async () => {
    rooms.connectError = new Error("could not reach wss://lk/rtc?access_token=abc.def&x=1 for t1");
    render(<KestrumLivePreview {...props} />);
    await flush(250);
    expect(props.onError).toHaveBeenCalledWith("could not reach wss://lk/rtc?access_token=[token]&x=1 for [token]");
  });

  it("reports a connect failure that is not an error object as its text", async () => {
    rooms.connectError = "refused";
    render(<KestrumLivePreview {...props} cameraName="Room 101" />);
    await flush(250);
    expect(props.onError).toHaveBeenCalledWith("refused");
    expect(screen.getByLabelText("Live preview from Room 101")).toBeInTheDocument();
  });

  it.each([
    ["PREVIEWING", "", "Live preview"],
    ["PREPARE_PREVIEW", "Connecting to preview stream...", "Connecting to preview: Connecting to preview stream..."],
  ] as const)("phase status for %s with %j reads %j", (phase, message, text) => {
    render(<KestrumPhaseStatus phase={phase} loadingMessage={message} />);
    expect(screen.getByTestId("kestrum-phase-status")).toHaveTextContent(text);
  });
});
