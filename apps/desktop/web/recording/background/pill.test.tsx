import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeMediaRecorder, installRecordingFakes } from "../test/fakeMedia";

const route = vi.hoisted(() => ({ pathname: "/dashboard", navigate: vi.fn(), noteTaker: false }));
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<object>()),
  useNavigate: () => route.navigate,
  useRouterState: ({ select }: { select: (s: { location: { pathname: string } }) => unknown }) =>
    select({ location: { pathname: route.pathname } }),
}));
vi.mock("@shell/areas/frame", async (original) => ({
  ...(await original<object>()),
  useFrameFlag: () => route.noteTaker,
}));

const { BackgroundRecordingPill } = await import("./BackgroundRecordingPill");
const { getBackgroundRecording, resetBackgroundRecording } = await import("./backgroundRecording");
const { useRecordingActivityStore } = await import("../stores/recordingActivityStore");
const { recordingStopwatch } = await import("../../media/recorder/stopwatch");
const { openingSessionId, recordingStateHandler } = await import("../RecordPage");

function holdRecorder(): FakeMediaRecorder {
  const recorder = new FakeMediaRecorder({} as MediaStream);
  recorder.start(1000);
  getBackgroundRecording().mediaRecorder = recorder as unknown as MediaRecorder;
  return recorder;
}

beforeEach(() => {
  installRecordingFakes();
  resetBackgroundRecording();
  useRecordingActivityStore.getState().deactivate();
  route.pathname = "/dashboard";
  route.noteTaker = false;
  route.navigate.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  resetBackgroundRecording();
});

describe("the background-recording pill", () => {
  it("shows the held recording, pauses it with the stopwatch and leads back to /record", () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    const recorder = holdRecorder();
    recordingStopwatch.start();
    useRecordingActivityStore.getState().activate("local-1", "", "recording", 0);
    render(<BackgroundRecordingPill />);
    expect(screen.getByText("Untitled recording")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(3000));
    recordingStateHandler("local-1")("recording", 3, "");
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.getByText("0:05")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Pause recording" }));
    expect(recorder.state).toBe("paused");
    expect(useRecordingActivityStore.getState().state).toBe("paused");
    act(() => vi.advanceTimersByTime(4000));
    expect(screen.getByText("0:05")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Resume recording" }));
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByText("0:06")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Go to recording" }));
    expect(route.navigate).toHaveBeenCalledWith({ to: "/record", search: {} });
  });

  it.each([
    ["on /record", "/record", false],
    ["on /screen-record", "/screen-record", false],
    ["in note-taker mode", "/dashboard", true],
  ])("is not shown %s", (_name, pathname, noteTaker) => {
    route.pathname = pathname;
    route.noteTaker = noteTaker;
    holdRecorder();
    useRecordingActivityStore.getState().activate("local-1", "Lecture", "recording", 4);
    render(<BackgroundRecordingPill />);
    expect(document.querySelector("[data-slot=recording-pill]")).toBeNull();
    expect(useRecordingActivityStore.getState().isActive).toBe(true);
  });

  it.each([
    ["/dashboard", false],
    ["/record", true],
  ])("an active store without a held recorder on %s stays active: %s", (pathname, stays) => {
    route.pathname = pathname;
    useRecordingActivityStore.getState().activate("local-1", "Lecture", "paused", 4);
    render(<BackgroundRecordingPill />);
    expect(useRecordingActivityStore.getState().isActive).toBe(stays);
  });
});

describe("the record page's identifiers and state handler", () => {
  it("takes the held recording's id back, else makes a new one", () => {
    expect(openingSessionId().heldAtOpening).toBe(false);
    holdRecorder();
    useRecordingActivityStore.getState().activate("held-id", "Lecture", "paused", 9);
    expect(openingSessionId()).toEqual({ localSessionId: "held-id", heldAtOpening: true });
    resetBackgroundRecording();
    const fresh = openingSessionId().localSessionId;
    expect(fresh).toMatch(/^[0-9a-f-]{36}$/);
    expect(fresh).not.toBe("held-id");
  });

  it("activates on recording and paused, ticks only while recording, resets everything on idle", () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    const handle = recordingStateHandler("local-2");
    recordingStopwatch.start();
    handle("recording", 0, "Physics");
    act(() => vi.advanceTimersByTime(2000));
    expect(useRecordingActivityStore.getState()).toMatchObject({
      isActive: true,
      state: "recording",
      elapsedSeconds: 2,
      title: "Physics",
      localSessionId: "local-2",
    });
    recordingStopwatch.pause();
    handle("paused", 2, "Physics");
    act(() => vi.advanceTimersByTime(5000));
    expect(useRecordingActivityStore.getState()).toMatchObject({ state: "paused", elapsedSeconds: 2 });
    holdRecorder();
    handle("idle", 0, "");
    expect(useRecordingActivityStore.getState().isActive).toBe(false);
    expect(getBackgroundRecording().mediaRecorder).toBeNull();
    expect(recordingStopwatch.isRunning).toBe(false);
  });
});
