import { act, render, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeAudioContext, FakeMediaRecorder, installRecordingFakes } from "../test/fakeMedia";
import { RemoteTrackLevelMeter } from "../../media/meters/RemoteTrackLevelMeter";
import { Stopwatch, recordingStopwatch } from "../../media/recorder/stopwatch";
import { chooseRecorderType } from "../../media/recorder/recorderType";
import { AudioLevelVisualiser, barsPerSide, meterBars, nextFadeLevel } from "../../media/meters/AudioLevelVisualiser";
import { createLevelFeed } from "../../media/meters/levelFeed";
import { useAudioRecording, type AudioRecordingOptions } from "./useAudioRecording";
import {
  getBackgroundRecording,
  resetBackgroundRecording,
  toggleHeldRecording,
} from "../background/backgroundRecording";

async function openEngine(options: AudioRecordingOptions = {}) {
  const hook = renderHook((props: AudioRecordingOptions) => useAudioRecording(props), { initialProps: options });
  await act(async () => undefined);
  await act(async () => undefined);
  return hook;
}

beforeEach(() => {
  installRecordingFakes();
  resetBackgroundRecording();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("Stopwatch", () => {
  it("leaves a 10-minute pause out of 20 minutes of recording", () => {
    let now = 1_000_000;
    const sw = new Stopwatch(() => now);
    expect([sw.elapsedMs, sw.isRunning]).toEqual([0, false]);
    sw.start();
    now += 12 * 60_000;
    sw.pause();
    sw.pause();
    now += 10 * 60_000;
    expect(sw.elapsedMs).toBe(12 * 60_000);
    sw.resume();
    sw.resume();
    now += 8 * 60_000 + 999;
    expect(sw.elapsedMs).toBe(1_200_999);
    expect(sw.elapsedSeconds).toBe(1200);
    sw.reset();
    expect([sw.elapsedMs, sw.isRunning]).toEqual([0, false]);
  });
});

describe("recorder type", () => {
  it.each<[string, string[], string | null]>([
    ["WebM with Opus", ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"], "audio/webm;codecs=opus"],
    ["WebM only", ["audio/webm"], "audio/webm"],
    ["MP4 only", ["audio/mp4"], "audio/mp4"],
    ["none", [], null],
  ])("%s", (_name, supported, expected) => {
    expect(chooseRecorderType((t) => supported.includes(t))).toBe(expected);
  });

  it.each<[string, string[], string | null, string, string]>([
    [
      "MP4 only: slices carry the chosen type, the blob the recorder's own",
      ["audio/mp4"],
      "audio/mp4; codecs=mp4a",
      "audio/mp4",
      "audio/mp4; codecs=mp4a",
    ],
    [
      "no type supported: no option, the recorder's type",
      [],
      "audio/mp4; codecs=mp4a",
      "audio/mp4; codecs=mp4a",
      "audio/mp4; codecs=mp4a",
    ],
    ["WebM with Opus", ["audio/webm;codecs=opus"], null, "audio/webm;codecs=opus", "audio/webm;codecs=opus"],
  ])("recording with %s", async (_name, supported, ownType, slice, blobType) => {
    FakeMediaRecorder.supported = supported;
    FakeMediaRecorder.ownType = ownType;
    const chunks: [number, string][] = [];
    const { result } = await openEngine({ onRecordingChunkAvailable: (i, _b, type) => chunks.push([i, type]) });
    act(() => result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances[0]!;
    expect(recorder.options).toEqual(supported.length ? { mimeType: supported[0] } : undefined);
    expect(recorder.timeslice).toBe(1000);
    act(() => {
      recorder.emit("aa");
      recorder.emit("");
      recorder.emit("bb");
    });
    expect(chunks).toEqual([
      [0, slice],
      [1, slice],
    ]);
    let final: Awaited<ReturnType<typeof result.current.finaliseRecording>> | undefined;
    await act(async () => {
      final = await result.current.finaliseRecording();
    });
    expect(final!.mimeType).toBe(blobType);
    expect(final!.audioBlob.type).toBe(blobType);
    expect(final!.audioBlob.size).toBe(4);
  });

  it("a recorder that throws at construction leaves the view idle and holds nothing", async () => {
    FakeMediaRecorder.throwOnConstruct = true;
    const states: string[] = [];
    const { result, unmount } = await openEngine({ onRecordingStateChange: (s) => states.push(s) });
    act(() => result.current.handleToggleRecording());
    expect(result.current.recordingState).toBe("idle");
    expect(recordingStopwatch.isRunning).toBe(false);
    unmount();
    expect(getBackgroundRecording().mediaRecorder).toBeNull();
    expect(states.every((s) => s === "idle")).toBe(true);
  });
});

describe("useAudioRecording", () => {
  it("Space on the body toggles, Space in a field types", async () => {
    const { result } = await openEngine();
    const input = document.createElement("input");
    document.body.appendChild(input);
    act(() => {
      input.dispatchEvent(new KeyboardEvent("keydown", { code: "Space", bubbles: true }));
    });
    expect(result.current.recordingState).toBe("idle");
    const onBody = new KeyboardEvent("keydown", { code: "Space", bubbles: true, cancelable: true });
    act(() => {
      document.body.dispatchEvent(onBody);
    });
    expect(onBody.defaultPrevented).toBe(true);
    expect(result.current.recordingState).toBe("recording");
    act(() => {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { code: "Space", bubbles: true }));
    });
    expect(result.current.recordingState).toBe("paused");
    input.remove();
  });

  it("finalising without a slice answers an empty WebM blob", async () => {
    const { result } = await openEngine();
    const final = await result.current.finaliseRecording();
    expect([final.audioBlob.size, final.audioBlob.type, final.mimeType, final.durationMs]).toEqual([
      0,
      "audio/webm",
      "audio/webm",
      0,
    ]);
  });

  it("a paused hand-over and take-back continue the same recorder and slice list", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ["Date", "setInterval", "clearInterval"] });
    const reports: [string, number, string][] = [];
    const chunkIndexes: number[] = [];
    const first = await openEngine({
      onRecordingChunkAvailable: (i) => chunkIndexes.push(i),
      onRecordingStateChange: (s, e, t) => reports.push([s, e, t]),
    });
    act(() => first.result.current.syncTitle("Lecture"));
    act(() => first.result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances[0]!;
    act(() => {
      vi.advanceTimersByTime(3000);
      recorder.emit("s0");
    });
    expect(first.result.current.elapsedSeconds).toBe(3);
    act(() => first.result.current.handleToggleRecording());
    first.unmount();

    const held = getBackgroundRecording();
    expect(held.mediaRecorder).toBe(recorder);
    expect(held.analyserNode).toBeNull();
    const list = held.chunks;
    expect(list).toHaveLength(1);
    expect(reports.at(-1)).toEqual(["paused", 3, "Lecture"]);

    // The pill resumes it; a slice arrives while no view is open.
    expect(toggleHeldRecording()).toBe("recording");
    act(() => {
      vi.advanceTimersByTime(2000);
      recorder.emit("s1");
    });
    expect(toggleHeldRecording()).toBe("paused");

    const second = await openEngine({
      getBackgroundElapsedSeconds: () => 5,
      onRecordingStateChange: (s, e, t) => reports.push([s, e, t]),
    });
    expect(second.result.current.recordingState).toBe("paused");
    expect(second.result.current.elapsedSeconds).toBe(5);
    expect(second.result.current.hasBackgroundRecording).toBe(true);
    expect(second.result.current.analyserNode).not.toBeNull();
    expect(getBackgroundRecording().mediaRecorder).toBeNull();
    act(() => second.result.current.syncTitle("Lecture 2"));
    act(() => second.result.current.handleToggleRecording());
    expect(recorder.state).toBe("recording");
    expect(FakeMediaRecorder.instances).toHaveLength(1);
    act(() => recorder.emit("s2"));
    expect(list).toHaveLength(3);
    expect(chunkIndexes).toEqual([0, 1, 2]);
    let durationMs = 0;
    await act(async () => {
      durationMs = (await second.result.current.finaliseRecording()).durationMs;
    });
    expect(durationMs).toBe(5000);
    expect(reports.at(-1)).toEqual(["recording", 5, "Lecture 2"]);
  });

  it.each<[string, boolean]>([
    ["recording when it starts", false],
    ["paused before it starts", true],
  ])("the time counts from the recorder's own start, not the click: %s", async (_name, pauseFirst) => {
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ["Date", "setInterval", "clearInterval"] });
    FakeMediaRecorder.holdStart = true;
    const { result } = await openEngine();
    act(() => result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances[0]!;
    // The view answers at once while the recorder is still getting ready.
    expect(result.current.recordingState).toBe("recording");
    if (pauseFirst) {
      act(() => vi.advanceTimersByTime(500));
      act(() => result.current.handleToggleRecording());
    }
    act(() => vi.advanceTimersByTime(1500));
    expect(result.current.elapsedSeconds).toBe(0);
    act(() => recorder.deliverStart());
    act(() => vi.advanceTimersByTime(2000));
    if (pauseFirst) {
      expect([result.current.recordingState, result.current.elapsedSeconds]).toEqual(["paused", 0]);
      act(() => result.current.handleToggleRecording());
      act(() => vi.advanceTimersByTime(2000));
    }
    expect(result.current.elapsedSeconds).toBe(2);
    act(() => vi.advanceTimersByTime(2400));
    let durationMs = 0;
    await act(async () => {
      durationMs = (await result.current.finaliseRecording()).durationMs;
    });
    expect(durationMs).toBe(4400);
  });

  it("toggling a held recorder that already stopped answers paused and calls nothing", () => {
    const stopped = new FakeMediaRecorder({} as MediaStream);
    const resume = vi.spyOn(stopped, "resume");
    getBackgroundRecording().mediaRecorder = stopped as unknown as MediaRecorder;
    expect(toggleHeldRecording()).toBe("paused");
    expect(resume).not.toHaveBeenCalled();
  });
});

describe("level meter", () => {
  it("a muted meter fades for 36 frames, is flat from the 37th and stops at the 55th", () => {
    let level = 1;
    const flatFrom: number[] = [];
    let stoppedAt = 0;
    for (let frame = 1; frame <= 60 && !stoppedAt; frame++) {
      level = nextFadeLevel(level, true);
      if (level < 0.01) flatFrom.push(frame);
      if (level === 0) stoppedAt = frame;
    }
    expect(flatFrom[0]).toBe(37);
    expect(stoppedAt).toBe(55);
  });

  it("mirrors the spectrum with the lowest bins in the middle and skips quiet bars", () => {
    expect([barsPerSide(128, 1000), barsPerSide(128, 140), barsPerSide(128, 20)]).toEqual([40, 10, 4]);
    const data = new Uint8Array(128);
    data[0] = 255;
    data[1] = 10; // 10/255 < 0.08: skipped
    const bars = meterBars(data, 140, 50, 1);
    const barWidth = (140 - 19 * 3) / 20;
    expect(bars.map((b) => Math.round(b.x / (barWidth + 3)))).toEqual([9, 10]);
    expect(bars[0]).toMatchObject({ height: 45, alpha: 1 });
    expect(meterBars(data, 140, 50, 0.05)).toEqual([]);
  });

  it("draws a frame only when it shows something else, and sizes the canvas only when its box changes", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    const ctx = new Proxy({} as Record<string | symbol, unknown>, {
      get: (target, key) => (key in target ? target[key] : (target[key] = vi.fn())),
      set: (target, key, value) => ((target[key] = value), true),
    });
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(ctx as never);
    const box = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(140);
    const boxHeight = vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(50);
    let level = 200;
    const analyser = {
      frequencyBinCount: 128,
      getByteFrequencyData: (out: Uint8Array) => out.fill(level, 0, 4),
    } as unknown as AnalyserNode;
    render(<AudioLevelVisualiser analyserNode={analyser} colour="1, 2, 3" />);
    const canvas = document.querySelector("canvas")!;
    const sized = vi.spyOn(canvas, "width", "set");
    const step = () => act(() => frames.shift()!(0));
    const cleared = () => (ctx.clearRect as ReturnType<typeof vi.fn>).mock.calls.length;
    step();
    expect([cleared(), sized.mock.calls.length]).toEqual([1, 1]);
    // The same spectrum, and a change below a device pixel: nothing drawn, still animating.
    step();
    level = 201;
    step();
    expect([cleared(), frames.length]).toEqual([1, 1]);
    level = 120;
    step();
    expect([cleared(), sized.mock.calls.length]).toEqual([2, 1]);
    box.mockReturnValue(200);
    step();
    expect([cleared(), sized.mock.calls.length]).toEqual([3, 2]);
    getContext.mockRestore();
    box.mockRestore();
    boxHeight.mockRestore();
  });
});

describe("level meter on reported levels", () => {
  it("asks a frame only when the level moves, none while nothing changes, and fades out when muted", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    const ctx = new Proxy({} as Record<string | symbol, unknown>, {
      get: (target, key) => (key in target ? target[key] : (target[key] = vi.fn())),
      set: (target, key, value) => ((target[key] = value), true),
    });
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(ctx as never);
    const box = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(140);
    const boxHeight = vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(50);
    const feed = createLevelFeed();
    const view = render(<AudioLevelVisualiser analyserNode={feed} colour="1, 2, 3" />);
    const step = () => act(() => frames.shift()!(0));
    const drawnBars = () => (ctx.fill as ReturnType<typeof vi.fn>).mock.calls.length;
    const cleared = () => (ctx.clearRect as ReturnType<typeof vi.fn>).mock.calls.length;
    step();
    // Silence drawn once; then no frame is asked until a report moves the level.
    expect([cleared(), frames.length]).toEqual([1, 0]);
    act(() => feed.push(0.05));
    expect(frames).toHaveLength(1);
    step();
    expect(cleared()).toBe(2);
    expect(drawnBars()).toBeGreaterThan(0);
    expect(frames).toHaveLength(0);
    // The same level reported again, ten times a second: nothing asked, nothing drawn.
    for (let i = 0; i < 10; i++) act(() => feed.push(0.05));
    expect([cleared(), frames.length]).toEqual([2, 0]);
    act(() => feed.push(0.01));
    step();
    expect(cleared()).toBe(3);

    // Muted: the bars fade frame by frame to the flat line, then the frames stop.
    view.rerender(<AudioLevelVisualiser analyserNode={feed} colour="1, 2, 3" muted />);
    let ran = 0;
    while (frames.length > 0 && ran < 100) {
      step();
      ran++;
    }
    expect(ran).toBe(55);
    const flatAt = cleared();
    act(() => feed.push(0.3));
    expect([frames.length, cleared()]).toEqual([0, flatAt]);
    getContext.mockRestore();
    box.mockRestore();
    boxHeight.mockRestore();
  });
});

describe("level meter canvas", () => {
  // An accelerated canvas on the software GL of a machine without a GPU had
  // the web process grow with every frame the meter drew while recording.
  it("asks the engine for a canvas drawn on the CPU", () => {
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    render(<AudioLevelVisualiser analyserNode={createLevelFeed()} />);
    expect(getContext).toHaveBeenCalledWith("2d", expect.objectContaining({ willReadFrequently: true }));
    getContext.mockRestore();
  });
});

describe("remote track meter", () => {
  it("builds its own analyser for a platform track and closes it on removal; none without a track", () => {
    vi.stubGlobal(
      "MediaStream",
      class {
        constructor(readonly tracks: unknown[]) {}
      },
    );
    const track = { kind: "audio" } as unknown as MediaStreamTrack;
    const view = render(<RemoteTrackLevelMeter audioTrack={{ mediaStreamTrack: track }} />);
    const context = FakeAudioContext.instances[0]!;
    expect(context.analysers[0]).toMatchObject({ fftSize: 256, smoothingTimeConstant: 0.8 });
    expect(document.querySelector("canvas")?.dataset.meter).toBe("live");
    view.rerender(<RemoteTrackLevelMeter audioTrack={{}} />);
    expect(context.close).toHaveBeenCalledTimes(1);
    expect(document.querySelector("canvas")?.dataset.meter).toBe("flat");
    expect(FakeAudioContext.instances).toHaveLength(1);
  });
});
