import { createRef } from "react";
import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "@shell/api";

vi.mock("@shell/lib/logger", async () => (await import("./testing/recorders")).loggerModule);
vi.mock("@shell/feedback/Toaster", async () => (await import("./testing/recorders")).toasterModule);
const api = vi.hoisted(() => ({
  startKestrumRecording: vi.fn(),
  stopKestrumRecording: vi.fn(),
  pauseKestrumRecording: vi.fn(),
  resumeKestrumRecording: vi.fn(),
  discardKestrumRecording: vi.fn(),
}));
vi.mock("./kestrumsApi", async (real) => ({ ...(await real<typeof import("./kestrumsApi")>()), ...api }));

import { logs, toasts } from "./testing/recorders";
import { KestrumStopwatch, type KestrumStopwatchHandle } from "./KestrumStopwatch";
import { useKestrumStore } from "./kestrumStore";
import { useRecordingLifecycle, type RecordingLifecycleInput } from "./useRecordingLifecycle";

beforeEach(() => {
  logs.length = 0;
  toasts.length = 0;
  for (const f of Object.values(api)) f.mockReset().mockResolvedValue(undefined);
  useKestrumStore.getState().reset();
  vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"], now: 0 });
});
afterEach(() => vi.useRealTimers());

function stopwatch(maxSeconds = 10_800) {
  const ref = createRef<KestrumStopwatchHandle>();
  const onMax = vi.fn();
  render(<KestrumStopwatch ref={ref} maxSeconds={maxSeconds} onMaxTimeReached={onMax} />);
  const handle = () => ref.current as KestrumStopwatchHandle;
  const time = () => screen.getByRole("timer").textContent;
  const said = () => screen.getByRole("status").textContent;
  const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
  return { handle, time, said, onMax, advance };
}

describe("KestrumStopwatch", () => {
  it("starts once, stops, continues from the accumulated time and resets", async () => {
    const w = stopwatch();
    act(() => w.handle().start());
    await w.advance(2_000);
    act(() => w.handle().start());
    await w.advance(1_000);
    expect(w.time()).toBe("0:03");
    act(() => w.handle().stop());
    act(() => w.handle().stop());
    await w.advance(5_000);
    expect(w.time()).toBe("0:03");
    expect(w.handle().isRunning).toBe(false);
    act(() => w.handle().start());
    await w.advance(1_000);
    expect(w.time()).toBe("0:04");
    act(() => w.handle().reset());
    expect([w.time(), w.said(), w.handle().isRunning]).toEqual(["0:00", "", false]);
  });

  it.each([
    ["a negative time while running", -5_000, true, 1_000, "0:01", ""],
    ["a time without running", 125_000, false, 60_000, "2:05", ""],
    ["42:30 then the next minute", 2_550_000, true, 30_000, "43:00", "43 minutes elapsed"],
    ["59:59 then one hour", 3_599_000, true, 1_000, "01:00:00", "60 minutes elapsed"],
  ])("restoring %s", async (_n, ms, running, wait, time, said) => {
    const w = stopwatch();
    act(() => w.handle().restore(ms, running));
    expect(w.said()).toBe("");
    await w.advance(wait);
    expect(w.time()).toBe(time);
    expect(w.said()).toBe(said);
    expect(w.onMax).not.toHaveBeenCalled();
  });

  it("announces the first minute in the singular and leaves the five-minute text at 10500 s", async () => {
    const w = stopwatch();
    act(() => w.handle().start());
    await w.advance(60_000);
    expect(w.said()).toBe("1 minute elapsed");
    act(() => w.handle().restore(10_499_000, true));
    await w.advance(1_000);
    expect(w.said()).toBe("Five minutes remaining before the session ends automatically.");
  });

  it("restoring the maximum while running reports it once, before any tick, and never again", async () => {
    const w = stopwatch();
    act(() => w.handle().restore(10_800_000, true));
    expect(w.onMax).toHaveBeenCalledTimes(1);
    expect(w.onMax).toHaveBeenCalledWith(10_800_000);
    await w.advance(5_000);
    expect(w.onMax).toHaveBeenCalledTimes(1);
    expect(w.said()).toBe("");
  });
});

function lifecycle(over: Partial<RecordingLifecycleInput> = {}) {
  const sw = {
    start: vi.fn(),
    stop: vi.fn(),
    reset: vi.fn(),
    restore: vi.fn(),
    isRunning: false,
  };
  const input = (): RecordingLifecycleInput => {
    const s = useKestrumStore.getState();
    return {
      selectedKestrumId: s.selectedKestrumId,
      recordingId: s.recordingId,
      isRecording: s.isRecording,
      streamName: s.streamName,
      sharedFolderId: null,
      stopwatchRef: { current: sw },
      restartPreview: vi.fn().mockResolvedValue(true),
      onTakeoverConfirmed: vi.fn().mockResolvedValue(true),
      ...over,
    };
  };
  const hook = renderHook(() => useRecordingLifecycle(input()));
  return { hook, sw, result: () => hook.result.current };
}

describe("useRecordingLifecycle", () => {
  beforeEach(() => useKestrumStore.getState().selectKestrum("k1", "hw"));
  const recording = () => {
    useKestrumStore.getState().setRecordingId("r1");
    useKestrumStore.getState().setIsRecording(true);
  };

  it.each([
    ["a 409", new ApiError(409, null), [], true],
    [
      "a 422 permission denial",
      new ApiError(422, { code: "kestrum-permission-denied" }),
      ["error The Kestrum can't record — camera or microphone access isn't granted on the device."],
      false,
    ],
    ["another failure", new ApiError(500, null), ["error Could not start recording."], false],
  ])("a start refused with %s: toasts %j, take-over open %s", async (_n, error, shown, preempt) => {
    api.startKestrumRecording.mockRejectedValue(error);
    const l = lifecycle();
    await act(async () => l.result().handleToggleRecording());
    expect(toasts).toEqual(shown);
    expect(l.result().preemptConfirmOpen).toBe(preempt);
    expect(useKestrumStore.getState().recordingId).toBeNull();
    expect(l.result().recordingToggleBusy).toBe(false);
  });

  it("starts with the title as typed and no folder, then runs the stopwatch", async () => {
    api.startKestrumRecording.mockResolvedValue("s9");
    useKestrumStore.getState().setStreamName("");
    const l = lifecycle();
    await act(async () => l.result().handleToggleRecording());
    expect(api.startKestrumRecording).toHaveBeenCalledWith({ kestrumId: "k1", title: "", folderId: null });
    expect(useKestrumStore.getState()).toMatchObject({ recordingId: "s9", isRecording: true });
    expect(l.sw.start).toHaveBeenCalledTimes(1);
  });

  it("a failed end closes the confirmation, keeps the recording and opens no processing dialog", async () => {
    recording();
    api.stopKestrumRecording.mockRejectedValue(new Error("down"));
    const l = lifecycle();
    act(() => l.result().handleToggleRecording());
    expect(l.result().endSessionConfirmOpen).toBe(true);
    await act(async () => l.result().handleConfirmEndSession());
    expect(l.result().endSessionConfirmOpen).toBe(false);
    expect(l.result().showProcessingDialog).toBe(false);
    expect(useKestrumStore.getState().recordingId).toBe("r1");
    expect(l.sw.reset).not.toHaveBeenCalled();
    expect(toasts).toEqual(["error Could not stop recording."]);
    expect(logs).toContain("useRecordingLifecycle warn Failed to end session");
    api.stopKestrumRecording.mockResolvedValue(undefined);
    await act(async () => l.result().handleConfirmEndSession());
    expect(l.result().showProcessingDialog).toBe(true);
    expect(useKestrumStore.getState().recordingId).toBeNull();
  });

  it("a failed delete stays open and a second confirm sends again; a failed restart toasts", async () => {
    recording();
    api.discardKestrumRecording.mockRejectedValueOnce(new Error("down"));
    const restartPreview = vi.fn().mockResolvedValue(false);
    const l = lifecycle({ restartPreview });
    act(() => l.result().handleDiscard());
    await act(async () => l.result().handleConfirmDiscard());
    expect(l.result().discardConfirmOpen).toBe(true);
    expect(toasts).toEqual(["error Could not discard recording."]);
    await act(async () => l.result().handleConfirmDiscard());
    expect(api.discardKestrumRecording).toHaveBeenCalledTimes(2);
    expect(l.result().discardConfirmOpen).toBe(false);
    expect(restartPreview).toHaveBeenCalledTimes(1);
    expect(toasts.at(-1)).toBe(
      "error Recording discarded, but the preview couldn't be restarted. Try again from the setup screen.",
    );
  });

  it("the maximum toast reads 03:00:00, pauses, and then refuses to resume without a request", async () => {
    recording();
    const l = lifecycle();
    await act(async () => l.result().handleMaxTimeReached(10_800_000));
    expect(toasts[0]).toBe("error Time limit reached at 03:00:00. Recording paused. End the session to save it.");
    expect(api.pauseKestrumRecording).toHaveBeenCalledTimes(1);
    expect(useKestrumStore.getState().isRecording).toBe(false);
    l.hook.rerender();
    await act(async () => l.result().handlePauseToggle());
    expect(api.resumeKestrumRecording).not.toHaveBeenCalled();
    expect(toasts.at(-1)).toBe(
      "error Time limit reached, so this recording cannot be resumed. End the session to save it.",
    );
  });

  it("the maximum while a request is in flight marks it without pausing", async () => {
    recording();
    let finish: () => void = () => {};
    api.pauseKestrumRecording.mockImplementationOnce(() => new Promise<void>((r) => (finish = r)));
    const l = lifecycle();
    act(() => l.result().handlePauseToggle());
    expect(l.result().recordingToggleBusy).toBe(true);
    act(() => l.result().handleMaxTimeReached(10_800_000));
    expect(l.result().maxTimeReached).toBe(true);
    expect(api.pauseKestrumRecording).toHaveBeenCalledTimes(1);
    await act(async () => finish());
  });

  it.each([
    ["a start a minute ago, running", new Date(-60_000).toISOString(), false, 60_000, true],
    ["no start, paused", null, true, 0, false],
    ["an unreadable start", "nonsense", false, 0, true],
    ["a start in the future", new Date(60_000).toISOString(), false, 0, true],
  ])("resuming own session with %s", (_n, startedAt, paused, elapsed, running) => {
    const l = lifecycle();
    act(() => l.result().resumeOwnSession("r7", startedAt, paused));
    expect(l.sw.restore).toHaveBeenCalledWith(elapsed, running);
    expect(useKestrumStore.getState()).toMatchObject({ recordingId: "r7", isRecording: !paused });
  });

  it("the take-over dialog closes only when the take-over succeeds", async () => {
    const onTakeoverConfirmed = vi.fn().mockResolvedValueOnce(false).mockRejectedValueOnce(new Error("x"));
    const l = lifecycle({ onTakeoverConfirmed });
    act(() => l.result().setPreemptConfirmOpen(true));
    await act(async () => l.result().handleConfirmPreempt());
    expect(l.result().preemptConfirmOpen).toBe(true);
    await act(async () => l.result().handleConfirmPreempt());
    expect(l.result().preemptConfirmOpen).toBe(true);
    expect(l.result().recordingToggleBusy).toBe(false);
    onTakeoverConfirmed.mockResolvedValueOnce(true);
    await act(async () => l.result().handleConfirmPreempt());
    expect(l.result().preemptConfirmOpen).toBe(false);
  });
});
