// The desktop program's stand-in for the web view's screen recording, which
// records no video here: our own source picker answers the display request
// with a track naming the picked source, and NativeWebmRecorder, shaped like
// MediaRecorder, has the native side record the picture and its own mix of
// the system sound and the microphone into a WebM file of the recordings
// folder. No recorded sound passes through the page: it hears of each slice
// written (where the file is whole), of the levels for its meters and of a
// microphone that went away.
import * as z from "zod/mini";
import { createLogger } from "@shell/lib/logger";
import { errorText, invoke, listen, type UnlistenFn } from "@shell/platform/invoke";
import {
  discardNativeRecording,
  type NativeSlice,
  type SoundProcessing,
} from "../../../media/recorder/nativeSoundRecorder";
import type { CapturePlatform, CaptureRecorder } from "../captureEngine";
import { requestCaptureSource, type CaptureSource } from "./sourcePickerStore";
import { choosePortalSource } from "./portalChoice";
import { createPreviewPainter, imageElementDecoder } from "./previewPainter";
import { screenDrawingClock } from "../drawingClock";
import { releasePortalChoice } from "./portalRelease";

const log = createLogger("NativeWebmRecorder");

const SLICE_EVENT = "cv:screen-capture-slice";
const ENDED_EVENT = "cv:screen-capture-ended";
const LEVEL_EVENT = "cv:screen-capture-level";
const MIC_LOST_EVENT = "cv:screen-capture-mic-lost";
const PREVIEW_EVENT = "cv:screen-capture-preview";
const PREVIEW_WIDTH = 640;
export const PREVIEW_ACK_AFTER_MS = 2000;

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
  private onStop: (() => void) | null;

  /** `onStop` runs once, when the page stops the track (recorded or not). */
  constructor(source: Pick<CaptureSource, "id" | "name" | "width" | "height">, onStop?: () => void) {
    super();
    this.onStop = onStop ?? null;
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
    const onStop = this.onStop;
    this.onStop = null;
    onStop?.();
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

/** What the native side mixes into the recording's one sound track. */
export interface NativeSoundOptions {
  systemAudio: boolean;
  microphone: boolean;
  /** A source from list_audio_sources, or null for the sound server's default. */
  micSourceId: string | null;
  processing?: SoundProcessing;
}

export interface NativeRecorderOptions {
  mimeType: string;
  videoBitsPerSecond: number;
  /** The recording file's id in the recordings folder (required). */
  recordingId?: string;
  /** What to mix; nothing when not given. */
  sound?: NativeSoundOptions;
}

export interface NativeLevel {
  source: "system" | "mic";
  rms: number;
  peak: number;
}

const startSchema = z.object({
  handle: z.number(),
  width: z.number(),
  height: z.number(),
  mimeType: z.optional(z.string()),
});
const sliceSchema = z.object({
  handle: z.number(),
  index: z.number(),
  offset: z.number(),
  size: z.number(),
  wholeBytes: z.number(),
  durationMs: z.number(),
});
const levelSchema = z.object({
  handle: z.number(),
  source: z.enum(["system", "mic"]),
  rms: z.number(),
  peak: z.number(),
});
const micLostSchema = z.object({ handle: z.number(), message: z.optional(z.nullable(z.string())) });
const figuresSchema = z.object({ bytes: z.number(), durationMs: z.number() });
const endedSchema = z.object({
  handle: z.number(),
  reason: z.optional(z.nullable(z.string())),
  bytes: z.optional(z.number()),
  durationMs: z.optional(z.number()),
});

export interface NativeRecorderDeps {
  invoke: typeof invoke;
  listen: typeof listen;
  drawPreview(canvas: HTMLCanvasElement, jpeg: ArrayBuffer): Promise<void>;
}

const ALL_ON: SoundProcessing = { noiseSuppression: true, echoCancellation: true, autoGainControl: true };

/**
 * Events: "slice" (detail `NativeSlice`) for each slice written to the file;
 * "level" (detail `NativeLevel`) five times a second per sound; "miclost"
 * (detail {message}) when the microphone went away and the recording goes on
 * with the system sound; "stop" once the file is closed.
 */
export class NativeWebmRecorder extends EventTarget implements CaptureRecorder {
  static isTypeSupported(type: string): boolean {
    return SUPPORTED.has(type.replace(/\s+/g, ""));
  }
  static deps: NativeRecorderDeps;

  state: "inactive" | "recording" | "paused" = "inactive";
  mimeType: string;
  readonly recordingId: string;
  /** Settles when the native recorder runs; rejects with a clear reason. */
  ready: Promise<void> = Promise.resolve();
  /** How much of the file is whole, and the time recorded up to there. */
  wholeBytes = 0;
  durationMs = 0;
  private readonly deps: NativeRecorderDeps;
  private readonly video: NativeDisplayTrack | null;
  private handle: number | null = null;
  private unlisten: UnlistenFn[] = [];
  private cancelled = false;
  private stopping = false;

  constructor(
    stream: MediaStream,
    private readonly options: NativeRecorderOptions,
    deps: NativeRecorderDeps = NativeWebmRecorder.deps,
  ) {
    super();
    this.deps = deps;
    this.mimeType = options.mimeType || "video/webm";
    this.recordingId = options.recordingId ?? "";
    const tracks = stream.getTracks() as unknown as (MediaStreamTrack | NativeDisplayTrack)[];
    this.video = (tracks.find((t) => t instanceof NativeDisplayTrack) as NativeDisplayTrack | undefined) ?? null;
  }

  start(timeslice = 1000): void {
    if (this.state !== "inactive") throw new DOMException("The recorder has started", "InvalidStateError");
    if (!this.video) throw new DOMException("No picked source to record", "NotSupportedError");
    if (!this.recordingId) throw new DOMException("No recording file to write", "NotSupportedError");
    this.state = "recording";
    this.ready = this.begin(timeslice);
    this.ready.catch(() => {
      this.state = "inactive";
    });
  }

  private own(payload: unknown) {
    return typeof payload === "object" && payload !== null && (payload as { handle?: unknown }).handle === this.handle;
  }

  private keep(figures: { bytes?: number; wholeBytes?: number; durationMs?: number }) {
    const whole = figures.wholeBytes ?? figures.bytes;
    if (whole !== undefined) this.wholeBytes = Math.max(this.wholeBytes, whole);
    if (figures.durationMs !== undefined) this.durationMs = Math.max(this.durationMs, figures.durationMs);
  }

  private async begin(timeslice: number) {
    const video = this.video!;
    const d = this.deps;
    this.unlisten.push(
      await d.listen<unknown>(SLICE_EVENT, ({ payload }) => {
        if (!this.own(payload) || this.cancelled) return;
        const slice = sliceSchema.safeParse(payload);
        if (!slice.success) return log.warn("A slice report did not parse");
        const { handle: _h, ...info } = slice.data;
        this.keep(info);
        this.dispatchEvent(new CustomEvent<NativeSlice>("slice", { detail: info }));
      }),
      await d.listen<unknown>(LEVEL_EVENT, ({ payload }) => {
        if (!this.own(payload)) return;
        const level = levelSchema.safeParse(payload);
        if (level.success) {
          const { handle: _h, ...detail } = level.data;
          this.dispatchEvent(new CustomEvent<NativeLevel>("level", { detail }));
        }
      }),
      await d.listen<unknown>(MIC_LOST_EVENT, ({ payload }) => {
        if (!this.own(payload)) return;
        const lost = micLostSchema.safeParse(payload);
        const message = lost.success ? (lost.data.message ?? "") : "";
        log.warn("The microphone went away; recording goes on", message);
        this.dispatchEvent(new CustomEvent("miclost", { detail: { message } }));
      }),
      await d.listen<unknown>(ENDED_EVENT, ({ payload }) => {
        if (!this.own(payload)) return;
        const ended = endedSchema.safeParse(payload);
        if (ended.success) this.keep(ended.data);
        log.warn("The native capture ended", ended.success ? (ended.data.reason ?? "") : "");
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
    let answer: z.infer<typeof startSchema>;
    try {
      answer = startSchema.parse(
        await d.invoke("screen_capture_start", {
          sourceId: video.sourceId,
          videoBitsPerSecond: this.options.videoBitsPerSecond,
          timesliceMs: timeslice,
          audio: null,
          recordingId: this.recordingId,
          sound: {
            systemAudio: false,
            microphone: false,
            micSourceId: null,
            processing: ALL_ON,
            ...this.options.sound,
          },
        }),
      );
    } catch (error) {
      this.release();
      throw new Error(errorText(error) || "The screen capture failed to start");
    }
    this.handle = answer.handle;
    if (answer.mimeType) this.mimeType = answer.mimeType;
    video.setSize(answer.width, answer.height);
    if (this.cancelled) return this.cancelNative();
    // Asked to pause before the native side answered.
    if (this.state === "paused") void this.command("screen_capture_pause");
  }

  private command(name: string) {
    return this.deps.invoke(name, { handle: this.handle }).catch((e: unknown) => log.warn(name, errorText(e)));
  }

  pause(): void {
    if (this.state !== "recording") return;
    this.state = "paused";
    if (this.handle !== null) void this.command("screen_capture_pause");
  }

  resume(): void {
    if (this.state === "inactive") throw new DOMException("The recorder is not running", "InvalidStateError");
    if (this.state !== "paused") return;
    this.state = "recording";
    if (this.handle !== null) void this.command("screen_capture_resume");
  }

  /** Ends the recording; the file is then whole and closed. "stop" follows. */
  stop(): void {
    if (this.stopping || this.cancelled) return;
    this.stopping = true;
    this.state = "inactive";
    void (async () => {
      try {
        await this.ready;
        this.keep(figuresSchema.parse(await this.deps.invoke("screen_capture_stop", { handle: this.handle })));
      } catch (error) {
        log.error("The screen capture did not stop cleanly", errorText(error));
      } finally {
        this.release();
        this.dispatchEvent(new Event("stop"));
      }
    })();
  }

  /** Discards: the native side stops and deletes the file; nothing more is delivered. */
  cancel(): void {
    if (this.cancelled) return;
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
    if (handle === null) return;
    await discardNativeRecording(this.deps.invoke, "screen_capture_cancel", handle, this.recordingId, log);
  }

  private release() {
    this.unlisten.splice(0).forEach((u) => u());
  }
}

NativeWebmRecorder.deps = {
  invoke,
  listen,
  drawPreview: createPreviewPainter(screenDrawingClock, imageElementDecoder()).draw,
};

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
  const picked = await requestCaptureSource(sources);
  if (!picked) throw new DOMException("Permission denied by user", "NotAllowedError");
  if (picked.sourceType !== "portal")
    return new NativeCaptureStream([new NativeDisplayTrack(picked)]) as unknown as MediaStream;
  const chosen = await choosePortalSource();
  // The desktop shares it until let go: a recording takes it over, and a
  // choice stopped unrecorded (a failed start, the view gone) closes.
  const track = new NativeDisplayTrack(chosen, () => releasePortalChoice(chosen.id));
  return new NativeCaptureStream([track]) as unknown as MediaStream;
}

export function nativeCapturePlatform(): CapturePlatform {
  return {
    getDisplayMedia: () => pickDisplayStream(),
    makeStream: (tracks) => new NativeCaptureStream(tracks) as unknown as MediaStream,
    Recorder: NativeWebmRecorder,
    createAudioContext: () => new AudioContext(),
    nativeSound: true,
  };
}
