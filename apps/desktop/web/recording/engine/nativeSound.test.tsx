import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "@shell/test/fakeShell";
import { FakeMediaRecorder, installRecordingFakes } from "../test/fakeMedia";
import { resetBackgroundRecording, getBackgroundRecording } from "../background/backgroundRecording";
import { NativeRecordingFile } from "../../data/recovery/nativeRecordingFile";
import { useAudioRecording, type AudioRecordingOptions } from "./useAudioRecording";
import { recordingStopwatch } from "../../media/recorder/stopwatch";
import { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import { isLevelFeed } from "../../media/meters/levelFeed";

let shell: FakeShell;

const SOURCES = {
  defaultSourceId: "corvane_mic",
  sources: [
    { id: "corvane_mic", label: "Corvane Microphone", isDefault: true },
    { id: "corvane_mic2", label: "Corvane Headset", isDefault: false },
  ],
};

beforeEach(() => {
  // The web view lists the same microphones under ids of its own.
  installRecordingFakes([
    { deviceId: "web-hs", label: "Corvane Headset" },
    { deviceId: "web-mic", label: "Corvane Microphone" },
  ]);
  resetBackgroundRecording();
  shell = installFakeShell();
  shell.answers = {
    list_audio_sources: SOURCES,
    sound_capture_start: (args: { recordingId: string }) => ({
      handle: 7,
      recordingId: args.recordingId,
      mimeType: "audio/webm;codecs=opus",
      sampleRate: 48000,
      channels: 1,
    }),
    sound_capture_pause: { state: "paused" },
    sound_capture_resume: { state: "recording" },
    sound_capture_stop: { recordingId: "x", bytes: 2400, durationMs: 3000, slices: 3 },
    sound_capture_cancel: null,
  };
  localStorage.clear();
});
afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  resetBackgroundRecording();
});

async function openEngine(options: AudioRecordingOptions = {}) {
  const hook = renderHook((props: AudioRecordingOptions) => useAudioRecording(props), { initialProps: options });
  for (let i = 0; i < 4; i++) await act(async () => undefined);
  return hook;
}
const settle = () => act(async () => undefined);
const calls = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const slice = (index: number, wholeBytes: number, handle = 7) => ({
  handle,
  recordingId: "ignored",
  index,
  offset: wholeBytes - 800,
  size: 800,
  wholeBytes,
  durationMs: (index + 1) * 1000,
});

describe("the microphone recorded natively", () => {
  it("lists the sound server's sources, default first chosen, and opens the meter on the web view's same microphone", async () => {
    const { result } = await openEngine();
    expect(result.current.devices).toEqual([
      { deviceId: "corvane_mic", label: "Corvane Microphone" },
      { deviceId: "corvane_mic2", label: "Corvane Headset" },
    ]);
    expect(result.current.selectedDeviceId).toBe("corvane_mic");
    expect(result.current.captureDeviceId).toBe("web-mic");
    const gum = navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>;
    expect(gum).toHaveBeenLastCalledWith({
      audio: expect.objectContaining({ deviceId: { exact: "web-mic" } }) as unknown,
    });
    act(() => result.current.handleDeviceChange("corvane_mic2"));
    await settle();
    expect(result.current.captureDeviceId).toBe("web-hs");
    expect(localStorage.getItem("cv-preferred-input-device-id")).toBe("corvane_mic2");
  });

  it("a failed source list is a failed load, not an empty one", async () => {
    shell.answers.list_audio_sources = new Error("The sound server is not reachable: connection refused");
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { result } = renderHook(() => useAudioInputDevices());
    await vi.waitFor(() => expect(result.current.status).toBe("unavailable"));
    expect(result.current.devices).toEqual([]);
  });

  it("a desktop program without the native recorder lists and records through the web view", async () => {
    shell.answers.list_audio_sources = { reject: "command list_audio_sources not found" };
    const { result } = await openEngine();
    expect(result.current.devices.map((d) => d.deviceId)).toEqual(["web-hs", "web-mic"]);
    act(() => result.current.handleToggleRecording());
    expect(FakeMediaRecorder.instances).toHaveLength(1);
    expect(calls("sound_capture_start")).toEqual([]);
  });

  it("records the chosen source into a file: slices update the page, pause and resume go to the pipeline, save answers the file", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    const onSlice = vi.fn();
    const { result } = await openEngine({ onRecordingFileSlice: onSlice });
    act(() => result.current.handleDeviceChange("corvane_mic2"));
    act(() => result.current.handleToggleRecording());
    await settle();
    const [start] = calls("sound_capture_start");
    expect(start).toMatchObject({ sourceId: "corvane_mic2", timesliceMs: 1000 });
    expect(start!.recordingId).toMatch(/^[0-9a-f-]{36}$/);
    expect(start!.processing).toEqual({ noiseSuppression: true, echoCancellation: true, autoGainControl: true });
    // The web view's recorder is not used.
    expect(FakeMediaRecorder.instances).toHaveLength(0);
    expect(result.current.recordingState).toBe("recording");

    act(() => {
      vi.advanceTimersByTime(2000);
      shell.emit("cv:sound-capture-slice", slice(0, 1200));
      shell.emit("cv:sound-capture-slice", slice(1, 2000));
      // Another recording's slice is not ours.
      shell.emit("cv:sound-capture-slice", slice(5, 99_999, 8));
    });
    expect(onSlice.mock.calls).toEqual([
      [start!.recordingId, expect.objectContaining({ index: 0, wholeBytes: 1200 }), "audio/webm;codecs=opus", ""],
      [start!.recordingId, expect.objectContaining({ index: 1, wholeBytes: 2000 }), "audio/webm;codecs=opus", ""],
    ]);
    act(() => result.current.handleToggleRecording());
    await settle();
    expect(calls("sound_capture_pause")).toEqual([{ handle: 7 }]);
    act(() => vi.advanceTimersByTime(5000));
    act(() => result.current.handleToggleRecording());
    await settle();
    expect(calls("sound_capture_resume")).toEqual([{ handle: 7 }]);
    act(() => vi.advanceTimersByTime(1000));

    let final!: Awaited<ReturnType<typeof result.current.finaliseRecording>>;
    await act(async () => {
      final = await result.current.finaliseRecording();
    });
    expect(calls("sound_capture_stop")).toEqual([{ handle: 7 }]);
    expect(final.audioBlob).toBeInstanceOf(NativeRecordingFile);
    expect(final.audioBlob).toMatchObject({ recordingId: start!.recordingId, size: 2400 });
    expect(final.mimeType).toBe("audio/webm;codecs=opus");
    // The pause is left out of the length.
    expect(final.durationMs).toBe(3000);
  });

  it.each([
    ["the file's own length, which the page's clock (a message late at start and pause) falls short of", 3600, 3600],
    ["the page's clock when the native side told none", 0, 3000],
  ])("the saved length is %s", async (_what, nativeMs, savedMs) => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    shell.answers.sound_capture_stop = { recordingId: "x", bytes: 2400, durationMs: nativeMs, slices: 3 };
    const { result } = await openEngine();
    act(() => result.current.handleToggleRecording());
    await settle();
    act(() => vi.advanceTimersByTime(3000));
    let final!: Awaited<ReturnType<typeof result.current.finaliseRecording>>;
    await act(async () => {
      final = await result.current.finaliseRecording();
    });
    expect(final.durationMs).toBe(savedMs);
  });

  it("while it records the page holds no capture of the microphone: the meter follows the recorder's levels, here and after a take-back", async () => {
    // The web view's captures, each track live until stopped; a held open answers late.
    const live = new Set<object>();
    const held: (() => void)[] = [];
    let hold = false;
    const gum = vi.fn(async () => {
      const track = { stop: () => live.delete(track), getSettings: () => ({ deviceId: "web-mic" }) };
      live.add(track);
      const stream = { getTracks: () => [track], getAudioTracks: () => [track] };
      if (hold) await new Promise<void>((resolve) => held.push(resolve));
      return stream;
    });
    Object.defineProperty(navigator.mediaDevices, "getUserMedia", { value: gum, configurable: true });
    const level = (rms: number, handle = 7) => shell.emit("cv:sound-capture-level", { handle, rms, peak: rms });

    const first = await openEngine();
    // Idle, the meter listens through the web view.
    expect(live.size).toBe(1);
    expect(isLevelFeed(first.result.current.analyserNode)).toBe(false);
    act(() => first.result.current.handleToggleRecording());
    await settle();
    expect(live.size).toBe(0);
    const opened = gum.mock.calls.length;
    const feed = first.result.current.analyserNode;
    expect(isLevelFeed(feed) && feed).toBeTruthy();
    act(() => {
      level(0.2);
      level(0.9, 8);
    });
    expect(isLevelFeed(feed) && feed.rms).toBe(0.2);
    act(() => first.result.current.handleToggleRecording());
    await settle();
    act(() => first.result.current.handleToggleRecording());
    await settle();

    // Away and back: the recorder goes on in the holder, the new view listens to it again.
    first.unmount();
    const second = await openEngine();
    expect(second.result.current.recordingState).toBe("recording");
    const again = second.result.current.analyserNode;
    act(() => level(0.05));
    expect(isLevelFeed(again) && again.rms).toBe(0.05);
    expect([gum.mock.calls.length, live.size]).toEqual([opened, 0]);

    // After the save the idle meter opens the microphone again.
    await act(async () => {
      await second.result.current.finaliseRecording();
    });
    act(() => second.result.current.cleanup());
    for (let i = 0; i < 4; i++) await settle();
    expect(live.size).toBe(1);
    expect(isLevelFeed(second.result.current.analyserNode)).toBe(false);

    // An idle open still in flight when recording starts is closed when it answers.
    const third = await openEngine();
    second.unmount();
    act(() => third.result.current.handleToggleRecording());
    await settle();
    hold = true;
    act(() => third.result.current.handleDiscard());
    for (let i = 0; i < 4; i++) await settle();
    expect(held).toHaveLength(1);
    act(() => third.result.current.handleToggleRecording());
    await settle();
    held.forEach((resolve) => resolve());
    for (let i = 0; i < 4; i++) await settle();
    expect(live.size).toBe(0);
    expect(isLevelFeed(third.result.current.analyserNode)).toBe(true);
  });

  it("a microphone lost mid-recording keeps what was recorded, pauses, tells the user, and cannot be resumed", async () => {
    const onProblem = vi.fn();
    const onState = vi.fn();
    const { result } = await openEngine({ onRecorderProblem: onProblem, onRecordingStateChange: onState });
    act(() => result.current.handleToggleRecording());
    await settle();
    act(() => {
      shell.emit("cv:sound-capture-slice", slice(0, 1500));
      shell.emit("cv:sound-capture-ended", {
        handle: 7,
        recordingId: "x",
        reason: "device-lost",
        message: "The source went away",
        wholeBytes: 1900,
        durationMs: 1400,
      });
    });
    expect(result.current.recordingState).toBe("paused");
    expect(onState).toHaveBeenLastCalledWith("paused", expect.any(Number), "");
    expect(onProblem).toHaveBeenCalledWith({ kind: "device-lost", message: "The source went away" });
    act(() => result.current.handleToggleRecording());
    expect(result.current.recordingState).toBe("paused");
    expect(calls("sound_capture_resume")).toEqual([]);
    shell.answers.sound_capture_stop = { recordingId: "x", bytes: 1900, durationMs: 1400, slices: 2 };
    let final!: Awaited<ReturnType<typeof result.current.finaliseRecording>>;
    await act(async () => {
      final = await result.current.finaliseRecording();
    });
    expect(final.audioBlob.size).toBe(1900);
  });

  it("a start the native side refuses returns to idle and says so", async () => {
    shell.answers.sound_capture_start = new Error("The microphone could not be opened: no such source");
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const onProblem = vi.fn();
    const { result } = await openEngine({ onRecorderProblem: onProblem });
    act(() => result.current.handleToggleRecording());
    await settle();
    await settle();
    expect(result.current.recordingState).toBe("idle");
    expect(recordingStopwatch.isRunning).toBe(false);
    expect(onProblem).toHaveBeenCalledWith(expect.objectContaining({ kind: "start-failed" }));
  });

  it("discarding cancels the native recording (its file goes); leaving hands the recorder to the holder", async () => {
    const first = await openEngine();
    act(() => first.result.current.handleToggleRecording());
    await settle();
    act(() => first.result.current.handleDiscard());
    await settle();
    expect(calls("sound_capture_cancel")).toEqual([{ handle: 7 }]);

    const second = await openEngine();
    act(() => second.result.current.handleToggleRecording());
    await settle();
    second.unmount();
    const held = getBackgroundRecording().mediaRecorder;
    expect(held?.state).toBe("recording");
    expect(calls("sound_capture_stop")).toEqual([]);
  });
});
