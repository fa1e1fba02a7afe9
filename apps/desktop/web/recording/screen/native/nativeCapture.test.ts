import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  NativeCaptureStream,
  NativeDisplayTrack,
  NativeWebmRecorder,
  PREVIEW_ACK_AFTER_MS,
  SOUND_DRAIN_LIMIT_MS,
  type BatchClock,
  createMixContext,
  nativeBridgeDeps,
  type NativeRecorderDeps,
} from "./nativeCapture";
import { orderSources, requestCaptureSource, useSourcePickerStore, type CaptureSource } from "./sourcePickerStore";

function fakeNative() {
  const handlers = new Map<string, (e: { payload: unknown }) => void>();
  const slices = new Map<number, Uint8Array>();
  const calls: [string, Record<string, unknown>][] = [];
  const batches: { sequence: number; bytes: number }[] = [];
  let batchTap: ((b: Float32Array, clock?: BatchClock) => void) | null = null;
  let startError: string | null = null;
  const deps: NativeRecorderDeps = {
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push([cmd, args]);
      if (cmd === "screen_capture_start") {
        if (startError) throw startError;
        return { handle: 7, width: 1920, height: 1080 };
      }
      if (cmd === "screen_capture_take_slice") {
        const bytes = slices.get(args.index as number);
        if (!bytes) throw `Slice ${String(args.index)} was already taken`;
        slices.delete(args.index as number);
        return bytes.buffer;
      }
      if (cmd === "screen_capture_stop") {
        slices.set(2, new Uint8Array([9]));
        return { slices: 3 };
      }
      return null;
    }) as never,
    invokeWithBytes: vi.fn(async (_cmd: string, args: Record<string, unknown>, bytes: ArrayBufferView) => {
      batches.push({ sequence: args.sequence as number, bytes: bytes.byteLength });
      return { accepted: 1 };
    }) as never,
    listen: vi.fn(async (event: string, h: (e: { payload: unknown }) => void) => {
      handlers.set(event, h);
      return () => handlers.delete(event);
    }) as never,
    tapAudio: vi.fn(async (_track: MediaStreamTrack, onBatch: (b: Float32Array, clock?: BatchClock) => void) => {
      batchTap = onBatch;
      return { sampleRate: 48000, stop: vi.fn() };
    }),
    drawPreview: vi.fn(async () => {}),
  };
  return {
    deps,
    handlers,
    slices,
    calls,
    batches,
    batch: (n: number, clock?: BatchClock) => batchTap!(new Float32Array(n), clock),
    failStart: (e: string) => (startError = e),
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

function recorderWith(native: ReturnType<typeof fakeNative>, withAudio = true) {
  const video = new NativeDisplayTrack(source);
  const audio = { kind: "audio" } as MediaStreamTrack;
  const stream = new NativeCaptureStream(withAudio ? [video, audio] : [video]) as unknown as MediaStream;
  const recorder = new NativeWebmRecorder(
    stream,
    { mimeType: "video/webm;codecs=vp8,opus", videoBitsPerSecond: 2_000_000 },
    native.deps,
  );
  const data: string[] = [];
  recorder.addEventListener("dataavailable", (e) => {
    const blob = (e as BlobEvent).data;
    data.push(`${blob.size}:${blob.type}`);
  });
  return { recorder, video, data };
}

describe("NativeWebmRecorder", () => {
  it("takes the VP8 WebM types but not VP9", () => {
    expect(NativeWebmRecorder.isTypeSupported("video/webm;codecs=vp9,opus")).toBe(false);
    expect(NativeWebmRecorder.isTypeSupported("video/webm;codecs=vp8,opus")).toBe(true);
    expect(NativeWebmRecorder.isTypeSupported("video/webm")).toBe(true);
  });

  it("starts the native capture with the source, rate, slice length and the tap's format", async () => {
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
        audio: { sampleRate: 48000, channels: 2 },
      },
    ]);
    expect(video.getSettings()).toEqual({ width: 1920, height: 1080, frameRate: 30 });
  });

  it("sends sound batches in order while recording, none while paused", async () => {
    const native = fakeNative();
    const { recorder } = recorderWith(native);
    recorder.start(1000);
    await recorder.ready;
    native.batch(9600);
    native.batch(9600);
    recorder.pause();
    native.batch(9600);
    recorder.resume();
    native.batch(9600);
    await vi.waitFor(() => expect(native.batches).toHaveLength(3));
    expect(native.batches.map((b) => b.sequence)).toEqual([0, 1, 2]);
    expect(native.batches[0]!.bytes).toBe(9600 * 4);
  });

  describe("sound that comes late", () => {
    // The context's frame 0 is heard at 10 s on the wall clock; a 100 ms
    // batch (4,800 frames at 48 kHz) whose sound ends at `endMs`, rendered now.
    const heard = (native: ReturnType<typeof fakeNative>, endMs: number) =>
      native.batch(9600, { renderedAt: Date.now(), endFrame: (endMs - 10_000) * 48 });
    const settle = async () => {
      for (let i = 0; i < 20; i++) await Promise.resolve();
    };
    const stopCalled = (native: ReturnType<typeof fakeNative>) =>
      native.calls.some(([cmd]) => cmd === "screen_capture_stop");

    beforeEach(() => {
      vi.useFakeTimers({ now: 10_000, toFake: ["Date", "setTimeout", "clearTimeout"] });
    });
    afterEach(() => {
      vi.useRealTimers();
    });

    it("belongs to the recording by when it was heard, across a pause, and a stop waits for it", async () => {
      const native = fakeNative();
      const { recorder } = recorderWith(native);
      const stopped = new Promise((r) => recorder.addEventListener("stop", r));
      recorder.start(1000);
      await recorder.ready;
      vi.setSystemTime(10_100);
      heard(native, 10_100); // on time: 0
      vi.setSystemTime(10_500);
      recorder.pause();
      vi.setSystemTime(11_000);
      heard(native, 10_400); // heard before the pause: 1
      heard(native, 10_700); // heard in it
      vi.setSystemTime(12_000);
      recorder.resume();
      vi.setSystemTime(12_500);
      heard(native, 10_800); // heard in the pause, though it comes after
      vi.setSystemTime(13_000);
      heard(native, 12_200); // 2
      recorder.stop();
      await settle();
      expect(stopCalled(native)).toBe(false);
      vi.setSystemTime(14_000);
      heard(native, 12_900); // 3
      await settle();
      expect(stopCalled(native)).toBe(false);
      vi.setSystemTime(14_100);
      heard(native, 13_000); // 4: the stop's moment is reached
      await stopped;
      expect(native.batches.map((b) => b.sequence)).toEqual([0, 1, 2, 3, 4]);
      expect(stopCalled(native)).toBe(true);
      heard(native, 13_100);
      await settle();
      expect(native.batches).toHaveLength(5);
    });

    it("from before the native capture answered is left out, and a stop waits for it a bounded time", async () => {
      const native = fakeNative();
      let answer!: () => void;
      const answered = new Promise<void>((r) => (answer = r));
      const invoke = native.deps.invoke;
      native.deps.invoke = (async (cmd: string, args?: Record<string, unknown>) => {
        if (cmd === "screen_capture_start") await answered;
        return invoke(cmd, args);
      }) as never;
      const { recorder } = recorderWith(native);
      const stopped = new Promise((r) => recorder.addEventListener("stop", r));
      recorder.start(1000);
      await settle();
      vi.setSystemTime(10_100);
      heard(native, 10_100); // before the picture ran
      vi.setSystemTime(11_000);
      answer();
      await recorder.ready;
      heard(native, 10_900); // heard before the answer, come after it
      vi.setSystemTime(11_500);
      heard(native, 11_200); // 0
      vi.setSystemTime(12_000);
      recorder.stop();
      await vi.advanceTimersByTimeAsync(SOUND_DRAIN_LIMIT_MS - 100);
      expect(stopCalled(native)).toBe(false);
      await vi.advanceTimersByTimeAsync(100);
      await stopped;
      expect(stopCalled(native)).toBe(true);
      expect(native.batches.map((b) => b.sequence)).toEqual([0]);
    });
  });

  it("delivers every slice in order, the rest at stop, then the stop event", async () => {
    const native = fakeNative();
    const { recorder, data } = recorderWith(native);
    recorder.start(1000);
    await recorder.ready;
    native.slices.set(0, new Uint8Array([1, 2]));
    native.slices.set(1, new Uint8Array([3, 4, 5]));
    native.handlers.get("cv:screen-capture-slice")!({ payload: { handle: 7, index: 1 } });
    const stopped = new Promise((r) => recorder.addEventListener("stop", r));
    recorder.stop();
    await stopped;
    expect(data).toEqual([
      "2:video/webm;codecs=vp8,opus",
      "3:video/webm;codecs=vp8,opus",
      "1:video/webm;codecs=vp8,opus",
    ]);
    expect(recorder.state).toBe("inactive");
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

  it("ends the source track when the native capture ends by itself", async () => {
    const native = fakeNative();
    const { recorder, video } = recorderWith(native);
    const ended = vi.fn();
    video.addEventListener("ended", ended);
    recorder.start(1000);
    await recorder.ready;
    native.handlers.get("cv:screen-capture-ended")!({ payload: { handle: 7, reason: "window gone" } });
    native.handlers.get("cv:screen-capture-ended")!({ payload: { handle: 7, reason: "again" } });
    expect(ended).toHaveBeenCalledTimes(1);
  });

  it("a refused start rejects ready with the native reason; cancel drops the capture", async () => {
    const native = fakeNative();
    native.failStart("The capture source is not available: no window window-42");
    const { recorder } = recorderWith(native, false);
    recorder.start(1000);
    await expect(recorder.ready).rejects.toThrow("The capture source is not available: no window window-42");

    const other = fakeNative();
    const second = recorderWith(other, false);
    second.recorder.start(1000);
    await second.recorder.ready;
    second.recorder.cancel();
    await vi.waitFor(() => expect(other.calls.at(-1)).toEqual(["screen_capture_cancel", { handle: 7 }]));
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

describe("the sound's audio context", () => {
  // This web view hears nothing through a MediaStream from another context:
  // the system sound must play into the mix's own context.
  class FakeContext {
    static made: FakeContext[] = [];
    state: "running" | "closed" = "running";
    readonly sampleRate: number;
    constructor(options?: { sampleRate?: number }) {
      this.sampleRate = options?.sampleRate ?? 44100;
      FakeContext.made.push(this);
    }
    resume = vi.fn(async () => {});
    close = vi.fn(async () => {
      this.state = "closed";
    });
  }
  beforeEach(() => {
    FakeContext.made = [];
    vi.stubGlobal("AudioContext", FakeContext);
    return () => vi.unstubAllGlobals();
  });

  it.each([
    { rate: 44100, shared: true },
    { rate: 48000, shared: false },
  ])("the bridge at $rate Hz joins a 44100 Hz mix: $shared", ({ rate, shared }) => {
    const mix = createMixContext();
    const bridgeContext = nativeBridgeDeps.createContext(rate);
    expect(bridgeContext === mix).toBe(shared);
    nativeBridgeDeps.releaseContext!(bridgeContext);
    // The mix stays open for the recording; a context of the bridge's own closes.
    expect(mix.state).toBe("running");
    expect(bridgeContext.state).toBe(shared ? "running" : "closed");
  });

  it("a closed mix is not handed out again", async () => {
    const mix = createMixContext();
    await mix.close();
    expect(nativeBridgeDeps.createContext(44100)).not.toBe(mix);
  });
});
