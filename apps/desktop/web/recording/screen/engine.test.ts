import { afterEach, describe, expect, it, vi } from "vitest";
import { createWebviewCaptureEngine, type CapturePlatform, type CaptureStartOptions } from "./captureEngine";
import { NativeRecordingFile } from "../../data/recovery/nativeRecordingFile";
import { createSystemAudioBridge, fillOutput, SampleQueue, toSamples, type BridgeDeps } from "./systemAudioBridge";

class FakeTrack extends EventTarget {
  stopped = false;
  constructor(
    readonly kind: "audio" | "video",
    private readonly settings: MediaTrackSettings = {},
  ) {
    super();
  }
  getSettings() {
    return this.settings;
  }
  stop() {
    this.stopped = true;
  }
}

class FakeStream {
  constructor(readonly tracks: FakeTrack[]) {}
  getTracks() {
    return this.tracks;
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === "video");
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === "audio");
  }
}

class FakeRecorder extends EventTarget {
  static last: FakeRecorder | null = null;
  static isTypeSupported = (t: string) => t === "video/webm;codecs=vp8,opus";
  state: "inactive" | "recording" | "paused" = "inactive";
  readonly mimeType: string;
  constructor(
    readonly stream: FakeStream,
    readonly options: { mimeType: string; videoBitsPerSecond: number },
  ) {
    super();
    this.mimeType = options.mimeType + ";x=1";
    FakeRecorder.last = this;
  }
  start() {
    this.state = "recording";
  }
  pause() {
    this.state = "paused";
  }
  resume() {
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    this.emit("tail");
    queueMicrotask(() => this.dispatchEvent(new Event("stop")));
  }
  emit(text: string) {
    const e = new Event("dataavailable");
    Object.defineProperty(e, "data", { value: new Blob([text]) });
    this.dispatchEvent(e);
  }
}

function fakeContext() {
  const destinationTrack = new FakeTrack("audio");
  const node = () => ({ connect: vi.fn(), disconnect: vi.fn() });
  return {
    state: "running",
    close: vi.fn(() => Promise.resolve()),
    createMediaStreamDestination: () => ({ ...node(), stream: new FakeStream([destinationTrack]) }),
    createMediaStreamSource: vi.fn(() => node()),
    createAnalyser: () => ({ ...node(), fftSize: 0, smoothingTimeConstant: 0, minDecibels: 0, maxDecibels: 0 }),
  };
}

function setup(videoSettings: MediaTrackSettings = { width: 1920, height: 1080 }) {
  const video = new FakeTrack("video", videoSettings);
  const contexts: ReturnType<typeof fakeContext>[] = [];
  const platform: CapturePlatform = {
    getDisplayMedia: vi.fn(() => Promise.resolve(new FakeStream([video]) as unknown as MediaStream)),
    makeStream: (tracks) => new FakeStream(tracks as unknown as FakeTrack[]) as unknown as MediaStream,
    Recorder: FakeRecorder as never,
    createAudioContext: () => {
      const c = fakeContext();
      contexts.push(c);
      return c as unknown as AudioContext;
    },
  };
  const callbacks = {
    current: {
      onStartSystemAudio: vi.fn(() => Promise.resolve({ ok: false as const, message: "no loopback" })),
      onStopSystemAudio: vi.fn(),
      checkSystemAudioPermission: vi.fn(() => Promise.resolve(true)),
    },
  };
  const engine = createWebviewCaptureEngine(callbacks, () => platform);
  const options: CaptureStartOptions = {
    systemAudio: true,
    micEnabled: true,
    micStream: null,
    quality: "balanced",
    onChunk: vi.fn(),
    onEnded: vi.fn(),
    onMicLost: vi.fn(),
    onSystemAudioUnavailable: vi.fn(),
  };
  return { engine, platform, callbacks, options, video, contexts };
}

const blobText = (blob: Blob) =>
  new Promise<string>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });

afterEach(() => {
  FakeRecorder.last = null;
  FakeFileRecorder.last = null;
});

describe("capture engine on a fake platform", () => {
  it("records a silent track when system audio fails and the microphone is off", async () => {
    const s = setup();
    const result = await s.engine.start({ ...s.options, micEnabled: false });
    expect(result.ok).toBe(true);
    expect(s.options.onSystemAudioUnavailable).toHaveBeenCalledWith(true);
    expect(s.callbacks.current.onStopSystemAudio).toHaveBeenCalledTimes(1);
    const recorder = FakeRecorder.last!;
    expect(recorder.stream.getAudioTracks()).toHaveLength(1);
    expect(recorder.options).toEqual({ mimeType: "video/webm;codecs=vp8,opus", videoBitsPerSecond: 3_110_400 });
    expect(s.platform.getDisplayMedia).toHaveBeenCalledWith({ video: { frameRate: 30 }, audio: true });
  });

  it("with both sounds off makes no mixing context and a size-less track gets the minimum rate", async () => {
    const s = setup({});
    await s.engine.start({ ...s.options, systemAudio: false, micEnabled: false, quality: "sharper" });
    expect(s.contexts).toHaveLength(0);
    expect(FakeRecorder.last!.stream.getAudioTracks()).toHaveLength(0);
    expect(FakeRecorder.last!.options.videoBitsPerSecond).toBe(3_000_000);
  });

  it("reports a lost microphone once per track", async () => {
    const s = setup();
    const mics = [new FakeTrack("audio"), new FakeTrack("audio")];
    await s.engine.start({ ...s.options, micStream: new FakeStream(mics) as unknown as MediaStream });
    mics[0]!.dispatchEvent(new Event("ended"));
    mics[0]!.dispatchEvent(new Event("ended"));
    mics[1]!.dispatchEvent(new Event("ended"));
    expect(s.options.onMicLost).toHaveBeenCalledTimes(2);
    expect(s.options.onMicLost).toHaveBeenCalledWith("disconnected");
  });

  it("gives gap-free slices, none after a discard", async () => {
    const s = setup();
    await s.engine.start(s.options);
    const r = FakeRecorder.last!;
    r.emit("a");
    r.emit("");
    r.emit("b");
    expect(vi.mocked(s.options.onChunk).mock.calls.map((c) => c[0])).toEqual([0, 1]);
    s.engine.discard();
    r.emit("late");
    expect(s.options.onChunk).toHaveBeenCalledTimes(2);
    expect(s.video.stopped).toBe(true);
    await expect(s.engine.getElapsedMs()).resolves.toBe(0);
  });

  it("finishing twice gives the same slices; finishing first errs", async () => {
    const s = setup();
    await expect(s.engine.finish()).rejects.toThrow("No recording to finish");
    await s.engine.start(s.options);
    FakeRecorder.last!.emit("one");
    const first = await s.engine.finish();
    const second = await s.engine.finish();
    expect(await blobText(first.media as Blob)).toBe("onetail");
    expect(await blobText(second.media as Blob)).toBe("onetail");
    expect(first.mimeType).toBe("video/webm;codecs=vp8,opus;x=1");
    expect(first.media.type).toBe("video/webm;codecs=vp8,opus;x=1");
  });

  it("calls onEnded only while the recorder runs", async () => {
    const s = setup();
    await s.engine.start(s.options);
    s.video.dispatchEvent(new Event("ended"));
    expect(s.options.onEnded).toHaveBeenCalledTimes(1);
  });

  it("classifies a refused display request and fails a recorder that cannot start", async () => {
    const s = setup();
    vi.mocked(s.platform.getDisplayMedia!).mockRejectedValueOnce(
      Object.assign(new Error("Permission denied by user"), { name: "NotAllowedError" }),
    );
    await expect(s.engine.start(s.options)).resolves.toEqual({ ok: false, failure: { kind: "cancelled" } });
    const failing = {
      ...s.platform,
      Recorder: class extends FakeRecorder {
        ready = Promise.reject(new Error("The capture source is not available: no window window-9"));
      } as never,
    };
    const engine = createWebviewCaptureEngine(s.callbacks, () => failing);
    await expect(engine.start({ ...s.options, systemAudio: false, micEnabled: false })).resolves.toEqual({
      ok: false,
      failure: { kind: "failed", message: "The capture source is not available: no window window-9" },
    });
    expect(s.video.stopped).toBe(true);
  });
});

/** A recorder that mixes its own sound into a file, shaped as the native one. */
class FakeFileRecorder extends FakeRecorder {
  static override last: FakeFileRecorder | null = null;
  readonly recordingId: string;
  wholeBytes = 0;
  durationMs = 0;
  constructor(stream: FakeStream, options: { mimeType: string; videoBitsPerSecond: number; recordingId?: string }) {
    super(stream, options);
    this.recordingId = options.recordingId ?? "";
    FakeFileRecorder.last = this;
  }
  override stop() {
    this.state = "inactive";
    this.wholeBytes = 12_345;
    this.durationMs = 4200;
    queueMicrotask(() => this.dispatchEvent(new Event("stop")));
  }
  report(name: string, detail: unknown) {
    this.dispatchEvent(new CustomEvent(name, { detail }));
  }
}

describe("capture engine on a recorder that mixes its own sound", () => {
  function nativeSetup() {
    const s = setup();
    s.platform.nativeSound = true;
    s.platform.Recorder = FakeFileRecorder as never;
    const onFileSlice = vi.fn();
    const options: CaptureStartOptions = {
      ...s.options,
      recordingId: "rec-9",
      micSourceId: "corvane_mic",
      onFileSlice,
    };
    return { ...s, options, onFileSlice };
  }

  it("gives the recorder only the picture and what to mix; the page builds no sound graph", async () => {
    const s = nativeSetup();
    const started = await s.engine.start(s.options);
    expect(started.ok).toBe(true);
    const r = FakeFileRecorder.last!;
    expect(r.stream.tracks.map((t) => t.kind)).toEqual(["video"]);
    expect(r.options).toMatchObject({
      recordingId: "rec-9",
      sound: { systemAudio: true, microphone: true, micSourceId: "corvane_mic" },
    });
    expect(s.contexts).toEqual([]);
    expect(s.callbacks.current.onStartSystemAudio).not.toHaveBeenCalled();
  });

  it("passes slices on, feeds each meter from its own level and tells of a lost microphone", async () => {
    const s = nativeSetup();
    const started = await s.engine.start(s.options);
    if (!started.ok) throw new Error("did not start");
    const r = FakeFileRecorder.last!;
    const slice = { index: 0, offset: 0, size: 10, wholeBytes: 10, durationMs: 1000 };
    r.report("slice", slice);
    r.report("level", { source: "system", rms: 0.1, peak: 0.2 });
    r.report("level", { source: "mic", rms: 0.0001, peak: 0.001 });
    r.report("miclost", { message: "gone" });
    expect(s.onFileSlice).toHaveBeenCalledWith(slice, "video/webm;codecs=vp8,opus;x=1");
    const first = (m: typeof started.systemLevels) => {
      const data = new Uint8Array(m!.frequencyBinCount);
      m!.getByteFrequencyData(data);
      return data[0]!;
    };
    // -20 dB is the meter's top, -80 dB its floor.
    expect(first(started.systemLevels)).toBeGreaterThan(200);
    expect(first(started.micLevels!)).toBe(0);
    expect(s.options.onMicLost).toHaveBeenCalledTimes(1);
  });

  it("finishes with the file it wrote and its own length, not the stopwatch's", async () => {
    const s = nativeSetup();
    await s.engine.start(s.options);
    const result = await s.engine.finish();
    expect(result.media).toBeInstanceOf(NativeRecordingFile);
    expect(result.media).toMatchObject({ recordingId: "rec-9", size: 12_345 });
    expect(result.durationMs).toBe(4200);
  });

  it("a source picked after the view went is let go at once and nothing records", async () => {
    const s = nativeSetup();
    let answer: (stream: MediaStream) => void = () => {};
    s.platform.getDisplayMedia = vi.fn(() => new Promise<MediaStream>((resolve) => (answer = resolve)));
    const starting = s.engine.start(s.options);
    s.engine.dispose();
    answer(new FakeStream([s.video]) as unknown as MediaStream);
    await expect(starting).resolves.toEqual({ ok: false, failure: { kind: "cancelled" } });
    expect(s.video.stopped).toBe(true);
    expect(FakeFileRecorder.last).toBeNull();
  });

  it("without a recording id it fails to start and leaves nothing running", async () => {
    const s = nativeSetup();
    const started = await s.engine.start({ ...s.options, recordingId: undefined });
    expect(started).toMatchObject({ ok: false, failure: { kind: "failed" } });
    expect(FakeFileRecorder.last).toBeNull();
    expect(s.video.stopped).toBe(true);
  });
});

describe("system-audio bridge", () => {
  function bridgeDeps() {
    const handlers = new Map<string, (e: { payload: unknown }) => void>();
    const unlistened: string[] = [];
    const timers: (() => void)[] = [];
    const processor = { connect: vi.fn(), disconnect: vi.fn(), onaudioprocess: null as unknown };
    const context = {
      state: "running",
      close: vi.fn(() => Promise.resolve()),
      createScriptProcessor: vi.fn(() => processor),
      createAnalyser: () => ({ connect: vi.fn() }),
      createMediaStreamDestination: () => ({ stream: "stream" }),
      createGain: () => ({ gain: { value: 1 }, connect: vi.fn() }),
      destination: {},
    };
    const deps: BridgeDeps = {
      listen: vi.fn((event: string, h: (e: { payload: unknown }) => void) => {
        handlers.set(event, h);
        return Promise.resolve(() => unlistened.push(event));
      }) as never,
      invoke: vi.fn(() => Promise.resolve(null)) as never,
      createContext: vi.fn(() => context as unknown as AudioContext),
      setTimeout: (fn) => timers.push(fn),
      clearTimeout: () => {},
    };
    return { deps, handlers, unlistened, timers, context, processor };
  }

  it("needs 8,192 samples for a stereo block: 8,000 give silence and stay", () => {
    const q = new SampleQueue();
    q.push(new Float32Array(8000).fill(0.5));
    const out = [new Float32Array(4096).fill(9), new Float32Array(4096).fill(9)];
    fillOutput(q, { numberOfChannels: 2, length: 4096, getChannelData: (c) => out[c]! });
    expect(out[0]!.every((v) => v === 0)).toBe(true);
    expect(q.size).toBe(8000);
  });

  it("plays the first 8,192 of 3 × 3,000 samples and keeps an 808-sample tail", () => {
    const q = new SampleQueue();
    for (let b = 0; b < 3; b++) q.push(Float32Array.from({ length: 3000 }, (_, i) => b * 3000 + i));
    const out = [new Float32Array(4096), new Float32Array(4096)];
    fillOutput(q, { numberOfChannels: 2, length: 4096, getChannelData: (c) => out[c]! });
    expect([out[0]![0], out[1]![0], out[0]![4095], out[1]![4095]]).toEqual([0, 1, 8190, 8191]);
    expect(q.blocks).toHaveLength(1);
    expect(q.blocks[0]!.length).toBe(808);
    expect(q.blocks[0]![0]).toBe(8192);
  });

  it.each([
    ["JSON numbers", [0.5, -0.25]],
    ["little-endian float bytes", new Float32Array([0.5, -0.25]).buffer],
    ["bytes with a stray tail", new Uint8Array([...new Uint8Array(new Float32Array([0.5, -0.25]).buffer), 7])],
  ])("takes %s", (_, payload) => {
    expect(Array.from(toSamples(payload))).toEqual([0.5, -0.25]);
  });

  it("times out 5 s after the start command answered and ends the configuration subscription", async () => {
    const b = bridgeDeps();
    const bridge = createSystemAudioBridge(b.deps);
    const started = bridge.startSystemAudioStream();
    await vi.waitFor(() => expect(b.timers).toHaveLength(1));
    b.timers[0]!();
    await expect(started).resolves.toEqual({ ok: false, message: "Timeout waiting for audio config" });
    expect(b.unlistened).toEqual(["system-audio-config"]);
  });

  it("takes a configuration sent while the start command runs, queues data and stops cleanly", async () => {
    const b = bridgeDeps();
    vi.mocked(b.deps.invoke).mockImplementation(((cmd: string) => {
      if (cmd === "start_system_audio")
        b.handlers.get("system-audio-config")!({ payload: { sampleRate: 48000, channels: 2 } });
      return Promise.resolve(null);
    }) as never);
    const bridge = createSystemAudioBridge(b.deps);
    const started = await bridge.startSystemAudioStream();
    expect(started.ok).toBe(true);
    expect(b.deps.createContext).toHaveBeenCalledWith(48000);
    expect(b.context.createScriptProcessor).toHaveBeenCalledWith(4096, 0, 2);
    b.handlers.get("system-audio-data")!({ payload: new Float32Array(300).buffer });
    expect(bridge.queue.size).toBe(300);
    bridge.stopSystemAudioStream();
    bridge.stopSystemAudioStream();
    expect(bridge.queue.size).toBe(0);
    expect(b.unlistened).toContain("system-audio-data");
    expect(vi.mocked(b.deps.invoke).mock.calls.filter((c) => c[0] === "stop_system_audio")).toHaveLength(2);
  });
});
