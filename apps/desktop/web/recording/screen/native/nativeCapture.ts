// The desktop program's stand-in for the web view's screen recording, which
// records no video here: our own source picker answers the display request
// with a track naming the picked source, and NativeWebmRecorder, shaped like
// MediaRecorder, has the native side encode the picture and the page's own
// sound mix (tapped by an audio worklet) into WebM slices.
import { createLogger } from "@shell/lib/logger";
import { errorText, invoke, invokeWithBytes, listen, type UnlistenFn } from "@shell/platform/invoke";
import type { CapturePlatform, CaptureRecorder } from "../captureEngine";
import { defaultBridgeDeps, type BridgeDeps } from "../systemAudioBridge";
import { requestCaptureSource, type CaptureSource } from "./sourcePickerStore";
import { choosePortalSource } from "./portalChoice";

const log = createLogger("NativeWebmRecorder");

const SLICE_EVENT = "cv:screen-capture-slice";
const ENDED_EVENT = "cv:screen-capture-ended";
const PREVIEW_EVENT = "cv:screen-capture-preview";
const PREVIEW_WIDTH = 640;
export const PREVIEW_ACK_AFTER_MS = 2000;
/** How long a stop waits for sound that was heard before it but not yet rendered. */
export const SOUND_DRAIN_LIMIT_MS = 10_000;

/** When a sound batch was rendered (wall clock, ms) and the context's frame count at its end. */
export interface BatchClock {
  renderedAt: number;
  endFrame: number;
}

/** The picked source as a video track: its name, its size, "ended" when it goes. */
export class NativeDisplayTrack extends EventTarget {
  readonly kind = "video";
  readonly id = crypto.randomUUID();
  readonly label: string;
  readonly sourceId: string;
  enabled = true;
  readyState: "live" | "ended" = "live";
  /** The preview frames are drawn here; the view shows it. */
  readonly canvas: HTMLCanvasElement | null;
  private width: number;
  private height: number;

  constructor(source: Pick<CaptureSource, "id" | "name" | "width" | "height">) {
    super();
    this.label = source.name;
    this.sourceId = source.id;
    this.width = source.width;
    this.height = source.height;
    this.canvas = typeof document !== "undefined" ? document.createElement("canvas") : null;
    if (this.canvas) {
      this.canvas.width = PREVIEW_WIDTH;
      this.canvas.height = Math.max(2, Math.round((PREVIEW_WIDTH * source.height) / Math.max(1, source.width)));
    }
  }
  getSettings(): MediaTrackSettings {
    return { width: this.width, height: this.height, frameRate: 30 };
  }
  /** The size the native recorder settled on. */
  setSize(width: number, height: number) {
    this.width = width;
    this.height = height;
  }
  stop() {
    this.readyState = "ended";
  }
  /** The source went away by itself. */
  endBySource() {
    if (this.readyState === "ended") return;
    this.readyState = "ended";
    this.dispatchEvent(new Event("ended"));
  }
}

/** A stream of native and web tracks, for the recorder and the preview. */
export class NativeCaptureStream {
  readonly id = crypto.randomUUID();
  constructor(private readonly tracks: (MediaStreamTrack | NativeDisplayTrack)[]) {}
  getTracks() {
    return [...this.tracks] as MediaStreamTrack[];
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === "video") as MediaStreamTrack[];
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === "audio") as MediaStreamTrack[];
  }
  /** The canvas that shows the preview frames, when the picture is native. */
  get previewCanvas(): HTMLCanvasElement | null {
    const video = this.tracks.find((t): t is NativeDisplayTrack => t instanceof NativeDisplayTrack);
    return video?.canvas ?? null;
  }
}

const SUPPORTED = new Set([
  "video/webm",
  "video/webm;codecs=vp8,opus",
  "video/webm;codecs=vp8",
  "video/webm;codecs=opus",
]);

interface StartAnswer {
  handle: number;
  width: number;
  height: number;
}

export interface NativeRecorderDeps {
  invoke: typeof invoke;
  invokeWithBytes: typeof invokeWithBytes;
  listen: typeof listen;
  /** Starts the sound tap; answers its sample rate and a stop. */
  tapAudio(
    track: MediaStreamTrack,
    onBatch: (batch: Float32Array, clock?: BatchClock) => void,
  ): Promise<{ sampleRate: number; stop(): void }>;
  drawPreview(canvas: HTMLCanvasElement, jpeg: ArrayBuffer): Promise<void>;
}

export class NativeWebmRecorder extends EventTarget implements CaptureRecorder {
  static isTypeSupported(type: string): boolean {
    return SUPPORTED.has(type.replace(/\s+/g, ""));
  }
  static deps: NativeRecorderDeps;

  state: "inactive" | "recording" | "paused" = "inactive";
  readonly mimeType: string;
  /** Settles when the native recorder runs; rejects with a clear reason. */
  ready: Promise<void> = Promise.resolve();
  private readonly deps: NativeRecorderDeps;
  private readonly video: NativeDisplayTrack | null;
  private readonly audio: MediaStreamTrack | null;
  private handle: number | null = null;
  private unlisten: UnlistenFn[] = [];
  private tap: { stop(): void } | null = null;
  private sequence = 0;
  private sending: Promise<unknown> = Promise.resolve();
  private taking: Promise<unknown> = Promise.resolve();
  private nextIndex = 0;
  private cancelled = false;
  // On a busy machine the web view's audio thread falls seconds behind the
  // wall clock and catches up later, so batches arrive long after their sound
  // was heard. A batch belongs to the recording by when it was heard: the
  // context's frame count on the wall clock, at the least lag seen.
  private sampleRate = 48000;
  private lagMs = Infinity;
  private clocked = false;
  /** The recorded spans on the wall clock; the last one open while recording. */
  private spans: { from: number; to: number | null }[] = [];
  /** Where the sound received so far reaches, on the wall clock. */
  private heardUpTo = -Infinity;
  private onHeard: (() => void) | null = null;

  constructor(
    stream: MediaStream,
    private readonly options: { mimeType: string; videoBitsPerSecond: number },
    deps: NativeRecorderDeps = NativeWebmRecorder.deps,
  ) {
    super();
    this.deps = deps;
    this.mimeType = options.mimeType || "video/webm";
    const tracks = stream.getTracks() as unknown as (MediaStreamTrack | NativeDisplayTrack)[];
    this.video = (tracks.find((t) => t instanceof NativeDisplayTrack) as NativeDisplayTrack | undefined) ?? null;
    this.audio = (tracks.find((t) => t.kind === "audio") as MediaStreamTrack | undefined) ?? null;
  }

  start(timeslice = 1000): void {
    if (this.state !== "inactive") throw new DOMException("The recorder has started", "InvalidStateError");
    if (!this.video) throw new DOMException("No picked source to record", "NotSupportedError");
    this.state = "recording";
    this.ready = this.begin(timeslice);
    this.ready.catch(() => {
      this.state = "inactive";
    });
  }

  private async begin(timeslice: number) {
    const video = this.video!;
    const d = this.deps;
    this.unlisten.push(
      await d.listen<{ handle: number; index: number }>(SLICE_EVENT, ({ payload }) => {
        if (payload.handle === this.handle) this.takeUpTo(payload.index);
      }),
      await d.listen<{ handle: number; reason?: string }>(ENDED_EVENT, ({ payload }) => {
        if (payload.handle !== this.handle) return;
        log.warn("The native capture ended", payload.reason);
        video.endBySource();
      }),
      await d.listen<ArrayBuffer>(PREVIEW_EVENT, ({ payload }) => {
        const handle = this.handle;
        if (handle === null || !(payload instanceof ArrayBuffer) || !video.canvas) return;
        // Acknowledged once drawn, or after a while if the drawing never
        // settles: the native side sends no more while two wait.
        let acked = false;
        const ack = () => {
          if (acked) return;
          acked = true;
          clearTimeout(timer);
          void d.invoke("screen_capture_ack_preview", { handle }).catch(() => {});
        };
        const timer = setTimeout(ack, PREVIEW_ACK_AFTER_MS);
        void d
          .drawPreview(video.canvas, payload)
          .catch(() => {})
          .finally(ack);
      }),
    );
    let audio: { sampleRate: number; channels: number } | null = null;
    if (this.audio) {
      const tap = await d.tapAudio(this.audio, (batch, clock) => this.receive(batch, clock));
      this.tap = tap;
      this.sampleRate = tap.sampleRate;
      audio = { sampleRate: tap.sampleRate, channels: 2 };
    }
    let answer: StartAnswer;
    try {
      answer = await d.invoke<StartAnswer>("screen_capture_start", {
        sourceId: video.sourceId,
        videoBitsPerSecond: this.options.videoBitsPerSecond,
        timesliceMs: timeslice,
        audio,
      });
    } catch (error) {
      this.release();
      throw new Error(errorText(error) || "The screen capture failed to start");
    }
    this.handle = answer.handle;
    video.setSize(answer.width, answer.height);
    // The picture runs from about now: so does the recorded sound.
    if (this.state !== "inactive")
      this.spans.push({ from: Date.now(), to: this.state === "paused" ? Date.now() : null });
    if (this.cancelled) await this.cancelNative();
  }

  private receive(batch: Float32Array, clock?: BatchClock) {
    const durationMs = (batch.length / 2 / this.sampleRate) * 1000;
    let heardAt = Date.now();
    let end = heardAt;
    if (clock) {
      const contextMs = (clock.endFrame / this.sampleRate) * 1000;
      this.lagMs = Math.min(this.lagMs, clock.renderedAt - contextMs);
      this.clocked = true;
      end = contextMs + this.lagMs;
      heardAt = end - durationMs / 2;
    }
    if (this.spans.some((s) => s.from <= heardAt && (s.to === null || heardAt < s.to))) this.send(batch);
    this.heardUpTo = Math.max(this.heardUpTo, end);
    this.onHeard?.();
  }

  private send(batch: Float32Array) {
    const handle = this.handle;
    if (handle === null || this.cancelled) return;
    const sequence = this.sequence++;
    // One batch at a time, in order.
    this.sending = this.sending.then(() =>
      this.deps
        .invokeWithBytes("screen_capture_push_audio", { handle, sequence }, batch)
        .catch((error: unknown) => log.warn("A sound batch was refused", errorText(error))),
    );
  }

  private takeUpTo(last: number) {
    const handle = this.handle;
    if (handle === null) return;
    this.taking = this.taking.then(async () => {
      while (this.nextIndex <= last) {
        const index = this.nextIndex++;
        try {
          const bytes = await this.deps.invoke<ArrayBuffer>("screen_capture_take_slice", { handle, index });
          if (this.cancelled) continue;
          const event = new Event("dataavailable") as Event & { data: Blob };
          Object.defineProperty(event, "data", { value: new Blob([bytes], { type: this.mimeType }) });
          this.dispatchEvent(event);
        } catch (error) {
          log.error("A recorded slice could not be taken", errorText(error));
        }
      }
    });
  }

  private closeSpan() {
    const last = this.spans.at(-1);
    if (last && last.to === null) last.to = Date.now();
  }

  /** Settles once the sound heard up to the end of the last span came, or after a while. */
  private soundDrained(): Promise<void> {
    const end = this.spans.at(-1)?.to;
    if (!this.tap || !this.clocked || end == null || this.heardUpTo >= end) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.onHeard = null;
        resolve();
      };
      const timer = setTimeout(() => {
        log.warn("The last sound did not come in time", `${Math.round(end - this.heardUpTo)} ms missing`);
        done();
      }, SOUND_DRAIN_LIMIT_MS);
      this.onHeard = () => {
        if (this.heardUpTo >= end || this.cancelled) done();
      };
    });
  }

  pause(): void {
    if (this.state !== "recording") return;
    this.closeSpan();
    this.state = "paused";
    void this.ready.then(() =>
      this.deps.invoke("screen_capture_pause", { handle: this.handle }).catch((e: unknown) => log.warn(errorText(e))),
    );
  }

  resume(): void {
    if (this.state === "inactive") throw new DOMException("The recorder is not running", "InvalidStateError");
    if (this.state !== "paused") return;
    this.state = "recording";
    if (this.spans.length) this.spans.push({ from: Date.now(), to: null });
    void this.ready.then(() =>
      this.deps.invoke("screen_capture_resume", { handle: this.handle }).catch((e: unknown) => log.warn(errorText(e))),
    );
  }

  stop(): void {
    if (this.state === "inactive") return;
    this.closeSpan();
    this.state = "inactive";
    void (async () => {
      try {
        await this.ready;
        // The sound of the last moments may still be on its way.
        await this.soundDrained();
        await this.sending;
        const { slices } = await this.deps.invoke<{ slices: number }>("screen_capture_stop", { handle: this.handle });
        this.takeUpTo(slices - 1);
        await this.taking;
      } catch (error) {
        log.error("The screen capture did not stop cleanly", errorText(error));
      } finally {
        this.release();
        this.dispatchEvent(new Event("stop"));
      }
    })();
  }

  /** Discards: the native side drops what it holds, nothing more is delivered. */
  cancel(): void {
    this.cancelled = true;
    this.state = "inactive";
    void this.ready.then(
      () => this.cancelNative(),
      () => {},
    );
  }

  private async cancelNative() {
    const handle = this.handle;
    this.release();
    if (handle !== null) await this.deps.invoke("screen_capture_cancel", { handle }).catch(() => {});
  }

  private release() {
    this.onHeard?.();
    this.tap?.stop();
    this.tap = null;
    this.unlisten.splice(0).forEach((u) => u());
  }
}

// This web view carries no sound from one audio context into another through
// a MediaStream (the far side hears nothing), so the system sound, the mix
// and the tap all live in the mix's context.
let mixContext: AudioContext | null = null;
const liveMixContext = () => (mixContext && mixContext.state !== "closed" ? mixContext : null);

/** The recording's mix: the context the system sound and the tap join. */
export function createMixContext(): AudioContext {
  const context = new AudioContext();
  mixContext = context;
  void context.resume?.().catch(() => {});
  return context;
}

/** For the system-audio bridge: the mix's context when it runs at `sampleRate`. */
export const nativeBridgeDeps: BridgeDeps = {
  ...defaultBridgeDeps,
  createContext: (sampleRate) => {
    const shared = liveMixContext();
    return shared && shared.sampleRate === sampleRate ? shared : defaultBridgeDeps.createContext(sampleRate);
  },
  releaseContext: (context) => {
    if (context !== mixContext && context.state !== "closed") void context.close().catch(() => {});
  },
};

async function tapWithWorklet(track: MediaStreamTrack, onBatch: (batch: Float32Array, clock?: BatchClock) => void) {
  const shared = liveMixContext();
  const context = shared ?? new AudioContext();
  const source = context.createMediaStreamSource(new MediaStream([track]));
  let node: AudioNode;
  if (context.audioWorklet) {
    await context.audioWorklet.addModule(new URL("./pcmTap.worklet.js", import.meta.url).href);
    const worklet = new AudioWorkletNode(context, "cv-pcm-tap", { numberOfOutputs: 0 });
    worklet.port.onmessage = (e: MessageEvent<{ batch: Float32Array } & BatchClock>) =>
      onBatch(e.data.batch, { renderedAt: e.data.renderedAt, endFrame: e.data.endFrame });
    node = worklet;
  } else {
    // Without worklets: the same 100 ms batches from a script processor.
    const frames = Math.round(context.sampleRate / 10);
    let batch = new Float32Array(frames * 2);
    let filled = 0;
    const processor = context.createScriptProcessor(4096, 2, 1);
    processor.onaudioprocess = (e) => {
      const left = e.inputBuffer.getChannelData(0);
      const right = e.inputBuffer.numberOfChannels > 1 ? e.inputBuffer.getChannelData(1) : left;
      for (let i = 0; i < left.length; i++) {
        batch[filled * 2] = left[i]!;
        batch[filled * 2 + 1] = right[i]!;
        if (++filled === frames) {
          onBatch(batch);
          batch = new Float32Array(frames * 2);
          filled = 0;
        }
      }
    };
    processor.connect(context.destination);
    node = processor;
  }
  source.connect(node);
  return {
    sampleRate: context.sampleRate,
    stop() {
      source.disconnect();
      node.disconnect();
      if (context !== shared) void context.close().catch(() => {});
    },
  };
}

// Through an image element: this web view settles createImageBitmap only at
// its next rendering update, which a window it does not repaint may not get,
// and the preview's acknowledgements would stall after the first frames.
async function drawJpeg(canvas: HTMLCanvasElement, jpeg: ArrayBuffer) {
  const url = URL.createObjectURL(new Blob([jpeg], { type: "image/jpeg" }));
  try {
    const image = new Image();
    await new Promise<void>((resolve, reject) => {
      image.onload = () => resolve();
      image.onerror = () => reject(new Error("The preview frame could not be decoded"));
      image.src = url;
    });
    const g = canvas.getContext("2d");
    if (!g) return;
    if (canvas.width !== image.naturalWidth || canvas.height !== image.naturalHeight) {
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
    }
    g.drawImage(image, 0, 0);
  } finally {
    URL.revokeObjectURL(url);
  }
}

NativeWebmRecorder.deps = { invoke, invokeWithBytes, listen, tapAudio: tapWithWorklet, drawPreview: drawJpeg };

/** The picker's display request: one video track of the picked source. */
export async function pickDisplayStream(): Promise<MediaStream> {
  let sources: CaptureSource[];
  try {
    sources = await invoke<CaptureSource[]>("list_capture_sources");
  } catch (error) {
    const text = errorText(error);
    if (/display|connect/i.test(text)) throw new DOMException(text, "NotSupportedError");
    throw new DOMException(text || "Screens and windows could not be listed", "AbortError");
  }
  let picked = await requestCaptureSource(sources);
  if (!picked) throw new DOMException("Permission denied by user", "NotAllowedError");
  if (picked.sourceType === "portal") picked = await choosePortalSource();
  return new NativeCaptureStream([new NativeDisplayTrack(picked)]) as unknown as MediaStream;
}

export function nativeCapturePlatform(): CapturePlatform {
  return {
    getDisplayMedia: () => pickDisplayStream(),
    makeStream: (tracks) => new NativeCaptureStream(tracks) as unknown as MediaStream,
    Recorder: NativeWebmRecorder,
    createAudioContext: createMixContext,
  };
}
