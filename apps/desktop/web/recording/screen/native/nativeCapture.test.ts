import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  NativeCaptureStream,
  NativeDisplayTrack,
  NativeWebmRecorder,
  PREVIEW_ACK_AFTER_MS,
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
  let batchTap: ((b: Float32Array) => void) | null = null;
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
    tapAudio: vi.fn(async (_track: MediaStreamTrack, onBatch: (b: Float32Array) => void) => {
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
    batch: (n: number) => batchTap!(new Float32Array(n)),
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
