import { describe, beforeEach, expect, it, vi } from "vitest";
import {
  NativeCaptureStream,
  NativeDisplayTrack,
  NativeWebmRecorder,
  PREVIEW_ACK_AFTER_MS,
  type NativeRecorderDeps,
} from "./nativeCapture";
import { orderSources, requestCaptureSource, useSourcePickerStore, type CaptureSource } from "./sourcePickerStore";

function fakeNative() {
  const handlers = new Map<string, (e: { payload: unknown }) => void>();
  const calls: [string, Record<string, unknown>][] = [];
  let startError: string | null = null;
  let cancelError: string | null = null;
  const deps: NativeRecorderDeps = {
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push([cmd, args]);
      if (cmd === "screen_capture_start") {
        if (startError) throw startError;
        return {
          handle: 7,
          width: 1920,
          height: 1080,
          recordingId: args.recordingId,
          mimeType: "video/webm;codecs=vp8,opus",
        };
      }
      if (cmd === "screen_capture_stop") return { slices: 3, recordingId: "rec-1", bytes: 9000, durationMs: 2950 };
      if (cmd === "screen_capture_cancel" && cancelError) throw cancelError;
      return null;
    }) as never,
    listen: vi.fn(async (event: string, h: (e: { payload: unknown }) => void) => {
      handlers.set(event, h);
      return () => handlers.delete(event);
    }) as never,
    drawPreview: vi.fn(async () => {}),
  };
  const emit = (event: string, payload: unknown) => handlers.get(event)?.({ payload });
  return {
    deps,
    handlers,
    calls,
    emit,
    failStart: (e: string) => (startError = e),
    failCancel: (e: string) => (cancelError = e),
  };
}

const source: CaptureSource = {
  id: "window-42",
  name: "Lecture slides",
  sourceType: "window",
  thumbnail: null,
  width: 1280,
  height: 720,
};

const SOUND = { systemAudio: true, microphone: true, micSourceId: "corvane_mic" };

function recorderWith(native: ReturnType<typeof fakeNative>, recordingId = "rec-1") {
  const video = new NativeDisplayTrack(source);
  const stream = new NativeCaptureStream([video]) as unknown as MediaStream;
  const recorder = new NativeWebmRecorder(
    stream,
    { mimeType: "video/webm;codecs=vp8,opus", videoBitsPerSecond: 2_000_000, recordingId, sound: SOUND },
    native.deps,
  );
  const events: string[] = [];
  for (const name of ["slice", "level", "miclost", "stop", "dataavailable"])
    recorder.addEventListener(name, (e) => events.push(`${name}:${JSON.stringify((e as CustomEvent).detail ?? null)}`));
  return { recorder, video, events };
}

describe("NativeWebmRecorder", () => {
  it("takes the VP8 WebM types but not VP9", () => {
    expect(NativeWebmRecorder.isTypeSupported("video/webm;codecs=vp9,opus")).toBe(false);
    expect(NativeWebmRecorder.isTypeSupported("video/webm;codecs=vp8,opus")).toBe(true);
    expect(NativeWebmRecorder.isTypeSupported("video/webm")).toBe(true);
  });

  it("starts a file recording that mixes its own sound: no sound from the page", async () => {
    const native = fakeNative();
    const { recorder, video } = recorderWith(native);
    recorder.start(1000);
    expect(recorder.state).toBe("recording");
    await recorder.ready;
    expect(native.calls[0]).toEqual([
      "screen_capture_start",
      {
        sourceId: "window-42",
        videoBitsPerSecond: 2_000_000,
        timesliceMs: 1000,
        audio: null,
        recordingId: "rec-1",
        sound: {
          ...SOUND,
          processing: { noiseSuppression: true, echoCancellation: true, autoGainControl: true },
        },
      },
    ]);
    expect(video.getSettings()).toEqual({ width: 1920, height: 1080, frameRate: 30 });
    expect(native.calls.map(([cmd]) => cmd)).not.toContain("screen_capture_push_audio");
  });

  it("refuses to start without a file to write", () => {
    const native = fakeNative();
    const { recorder } = recorderWith(native, "");
    expect(() => recorder.start(1000)).toThrow("No recording file");
    expect(native.calls).toEqual([]);
  });

  it("passes on its own slices, levels and a lost microphone; another handle's and malformed reports are ignored", async () => {
    const native = fakeNative();
    const { recorder, events } = recorderWith(native);
    recorder.start(1000);
    await recorder.ready;
    const slice = { handle: 7, index: 0, offset: 0, size: 4000, wholeBytes: 4000, durationMs: 1000 };
    native.emit("cv:screen-capture-slice", slice);
    native.emit("cv:screen-capture-slice", { ...slice, handle: 8, wholeBytes: 99_999 });
    native.emit("cv:screen-capture-slice", { handle: 7, index: "one" });
    native.emit("cv:screen-capture-level", {
      handle: 7,
      source: "system",
      rms: 0.2,
      peak: 0.4,
      rmsDb: -14,
      peakDb: -8,
    });
    native.emit("cv:screen-capture-level", { handle: 7, source: "speaker", rms: 0.2, peak: 0.4 });
    native.emit("cv:screen-capture-mic-lost", { handle: 7, message: "source gone" });
    expect(events).toEqual([
      'slice:{"index":0,"offset":0,"size":4000,"wholeBytes":4000,"durationMs":1000}',
      'level:{"source":"system","rms":0.2,"peak":0.4}',
      'miclost:{"message":"source gone"}',
    ]);
    expect(recorder.wholeBytes).toBe(4000);
  });

  it("pauses and resumes in the native gate, a pause asked before the start answered too", async () => {
    const native = fakeNative();
    const { recorder } = recorderWith(native);
    recorder.start(1000);
    recorder.pause();
    await recorder.ready;
    recorder.resume();
    recorder.pause();
    recorder.pause();
    await vi.waitFor(() =>
      expect(native.calls.map(([cmd]) => cmd).slice(1)).toEqual([
        "screen_capture_pause",
        "screen_capture_resume",
        "screen_capture_pause",
      ]),
    );
  });

  it("a stop keeps the file's figures, then the stop event; nothing is delivered as data", async () => {
    const native = fakeNative();
    const { recorder, events } = recorderWith(native);
    recorder.start(1000);
    await recorder.ready;
    const stopped = new Promise((r) => recorder.addEventListener("stop", r));
    recorder.stop();
    recorder.stop();
    await stopped;
    expect(native.calls.filter(([cmd]) => cmd === "screen_capture_stop")).toEqual([
      ["screen_capture_stop", { handle: 7 }],
    ]);
    expect({ whole: recorder.wholeBytes, ms: recorder.durationMs, state: recorder.state }).toEqual({
      whole: 9000,
      ms: 2950,
      state: "inactive",
    });
    expect(events).toEqual(["stop:null"]);
    // Reports after the stop no longer reach the page.
    native.emit("cv:screen-capture-slice", {
      handle: 7,
      index: 3,
      offset: 9000,
      size: 1,
      wholeBytes: 9001,
      durationMs: 3000,
    });
    expect(events).toEqual(["stop:null"]);
  });

  it("acknowledges each preview frame once: when drawn, or after a while when the drawing never settles", async () => {
    vi.useFakeTimers();
    try {
      const native = fakeNative();
      const draws: (() => void)[] = [];
      native.deps.drawPreview = vi.fn(() => new Promise<void>((resolve) => draws.push(resolve)));
      const { recorder } = recorderWith(native);
      recorder.start(1000);
      await recorder.ready;
      const acks = () => native.calls.filter(([cmd]) => cmd === "screen_capture_ack_preview").length;
      const frame = () => native.handlers.get("cv:screen-capture-preview")!({ payload: new ArrayBuffer(4) });
      frame();
      frame();
      draws[0]!();
      await vi.advanceTimersByTimeAsync(0);
      expect(acks()).toBe(1);
      // The second never settles: acknowledged anyway, so frames keep coming.
      await vi.advanceTimersByTimeAsync(PREVIEW_ACK_AFTER_MS);
      expect(acks()).toBe(2);
      draws[1]!();
      await vi.advanceTimersByTimeAsync(PREVIEW_ACK_AFTER_MS);
      expect(acks()).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("ends the source track once when the native capture ends by itself, keeping the file's figures", async () => {
    const native = fakeNative();
    const { recorder, video } = recorderWith(native);
    const ended = vi.fn();
    video.addEventListener("ended", ended);
    recorder.start(1000);
    await recorder.ready;
    native.emit("cv:screen-capture-ended", {
      handle: 7,
      reason: "window gone",
      recordingId: "rec-1",
      bytes: 5000,
      durationMs: 1800,
    });
    native.emit("cv:screen-capture-ended", { handle: 7, reason: "again" });
    expect(ended).toHaveBeenCalledTimes(1);
    expect([recorder.wholeBytes, recorder.durationMs]).toEqual([5000, 1800]);
  });

  it("a refused start rejects ready with the native reason and leaves no listener", async () => {
    const native = fakeNative();
    native.failStart("A recording file already exists for id rec-1");
    const { recorder } = recorderWith(native);
    recorder.start(1000);
    await expect(recorder.ready).rejects.toThrow("A recording file already exists for id rec-1");
    expect(recorder.state).toBe("inactive");
    expect(native.handlers.size).toBe(0);
  });

  it.each([
    { name: "a running capture", cancelFails: false, last: ["screen_capture_cancel", { handle: 7 }] },
    // Ended by itself: the native side has closed it, so the file is deleted as a file.
    { name: "an ended capture", cancelFails: true, last: ["delete_recording_file", { recordingId: "rec-1" }] },
  ])("discarding $name deletes its file", async ({ cancelFails, last }) => {
    const native = fakeNative();
    if (cancelFails) native.failCancel("No screen capture with handle 7");
    const { recorder } = recorderWith(native);
    recorder.start(1000);
    await recorder.ready;
    recorder.cancel();
    await vi.waitFor(() => expect(native.calls.at(-1)).toEqual(last));
  });
});

describe("source picker", () => {
  beforeEach(() => useSourcePickerStore.setState({ sources: null, answer: null }));

  it("lists screens first and answers the pick, or none when cancelled", async () => {
    const screen: CaptureSource = {
      ...source,
      id: "monitor-1",
      sourceType: "screen",
      name: "Screen 1",
      screenNumber: 1,
    };
    expect(orderSources([source, screen]).map((s) => s.id)).toEqual(["monitor-1", "window-42"]);
    const pick = requestCaptureSource([source, screen]);
    expect(useSourcePickerStore.getState().sources!.map((s) => s.id)).toEqual(["monitor-1", "window-42"]);
    useSourcePickerStore.getState().choose(source);
    await expect(pick).resolves.toEqual(source);
    const cancelled = requestCaptureSource([source]);
    useSourcePickerStore.getState().choose(null);
    await expect(cancelled).resolves.toBeNull();
    await expect(requestCaptureSource([{ id: 3 }])).rejects.toThrow("malformed");
  });
});
