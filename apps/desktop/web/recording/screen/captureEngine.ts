// The screen capture engine: asks for a display stream, mixes system audio
// and the microphone into one track, and records picture and mix as WebM in
// one-second slices. The media it uses sits behind CapturePlatform, so the
// desktop program can put its native recorder and source picker in place of
// the web view's own, and tests a fake.
import { useEffect, useRef } from "react";
import { createLogger } from "@shell/lib/logger";
import { Stopwatch } from "../../media/recorder/stopwatch";
import { createMeterAnalyser } from "../../media/meters/levelChain";
import {
  CAPTURE_FRAME_RATE,
  classifyDisplayMediaError,
  computeVideoBitrate,
  describeError,
  type CaptureFailure,
  type RecordingQuality,
} from "./capturePresets";

const log = createLogger("WebviewScreenCapture");

export type SystemAudioStartResult =
  { ok: true; stream: MediaStream; analyserNode: AnalyserNode } | { ok: false; message: string };

export interface CaptureCallbacks {
  onStartSystemAudio?: () => Promise<SystemAudioStartResult>;
  onStopSystemAudio?: () => void;
  checkSystemAudioPermission?: () => Promise<boolean>;
}

export interface CaptureStartOptions {
  systemAudio: boolean;
  micEnabled: boolean;
  micStream: MediaStream | null;
  quality: RecordingQuality;
  onChunk(index: number, blob: Blob, mimeType: string): void;
  onEnded(): void;
  onMicLost(reason: "disconnected"): void;
  onSystemAudioUnavailable(granted: boolean): void;
}

export type CaptureStartResult =
  | { ok: true; preview: { kind: "stream"; stream: MediaStream }; systemLevels: AnalyserNode | null }
  | { ok: false; failure: CaptureFailure };

export interface CaptureResult {
  kind: "blob";
  blob: Blob;
  mimeType: string;
  durationMs: number;
}

/** What a recorder must offer: the shape of MediaRecorder. */
export interface CaptureRecorder extends EventTarget {
  readonly state: "inactive" | "recording" | "paused";
  readonly mimeType: string;
  start(timeslice?: number): void;
  pause(): void;
  resume(): void;
  stop(): void;
  /** A recorder that starts elsewhere settles this once it runs. */
  readonly ready?: Promise<void>;
  /** Stops without delivering anything more. */
  cancel?(): void;
}

export interface CaptureRecorderClass {
  new (stream: MediaStream, options: { mimeType: string; videoBitsPerSecond: number }): CaptureRecorder;
  isTypeSupported(type: string): boolean;
}

export interface CapturePlatform {
  getDisplayMedia?: (constraints: DisplayMediaStreamOptions) => Promise<MediaStream>;
  makeStream(tracks: MediaStreamTrack[]): MediaStream;
  Recorder: CaptureRecorderClass;
  createAudioContext(): AudioContext;
}

/** The web view's own media. */
export function webCapturePlatform(): CapturePlatform {
  const devices = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  return {
    getDisplayMedia:
      devices && typeof devices.getDisplayMedia === "function" ? (c) => devices.getDisplayMedia(c) : undefined,
    makeStream: (tracks) => new MediaStream(tracks),
    Recorder: MediaRecorder as unknown as CaptureRecorderClass,
    createAudioContext: () => new AudioContext(),
  };
}

export interface CaptureEngine {
  start(options: CaptureStartOptions): Promise<CaptureStartResult>;
  pause(): void;
  resume(): void;
  finish(): Promise<CaptureResult>;
  discard(): void;
  getElapsedMs(): Promise<number>;
  dispose(): void;
}

const MIME_TYPES = ["video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus"];

export function createWebviewCaptureEngine(
  callbacks: { current: CaptureCallbacks },
  platform: () => CapturePlatform = webCapturePlatform,
  now: () => number = () => Date.now(),
): CaptureEngine {
  let display: MediaStream | null = null;
  let recorder: CaptureRecorder | null = null;
  let onData: ((event: Event) => void) | null = null;
  let slices: Blob[] = [];
  let context: AudioContext | null = null;
  let removeEndListener: (() => void) | null = null;
  const stopwatch = new Stopwatch(now);

  const release = () => {
    removeEndListener?.();
    removeEndListener = null;
    display?.getTracks().forEach((t) => t.stop());
    display = null;
    callbacks.current.onStopSystemAudio?.();
    if (context && context.state !== "closed") void context.close().catch(() => {});
    context = null;
  };

  const detachAndStop = () => {
    if (recorder && recorder.state !== "inactive") {
      if (onData) recorder.removeEventListener("dataavailable", onData);
      onData = null;
      try {
        if (recorder.cancel) recorder.cancel();
        else recorder.stop();
      } catch {
        // already stopping
      }
    }
  };

  return {
    async start(options) {
      slices = [];
      const media = platform();
      if (!media.getDisplayMedia) return { ok: false, failure: { kind: "unsupported" } };
      const askedAt = now();
      let stream: MediaStream;
      try {
        stream = await media.getDisplayMedia({ video: { frameRate: CAPTURE_FRAME_RATE }, audio: options.systemAudio });
      } catch (error) {
        return { ok: false, failure: classifyDisplayMediaError(error, now() - askedAt) };
      }
      try {
        display = stream;
        const video = stream.getVideoTracks()[0];
        if (video) {
          const ended = () => {
            if (recorder && recorder.state !== "inactive") options.onEnded();
          };
          video.addEventListener("ended", ended);
          removeEndListener = () => video.removeEventListener("ended", ended);
        }
        const tracks: MediaStreamTrack[] = [...stream.getVideoTracks()];
        let systemLevels: AnalyserNode | null = null;
        if (options.systemAudio || options.micEnabled) {
          context = media.createAudioContext();
          const destination = context.createMediaStreamDestination();
          if (options.systemAudio) {
            const started = callbacks.current.onStartSystemAudio
              ? await callbacks.current.onStartSystemAudio()
              : ({ ok: false, message: "System audio is not available" } as const);
            if (started.ok) {
              const source = context.createMediaStreamSource(started.stream);
              const analyser = createMeterAnalyser(context);
              source.connect(analyser);
              analyser.connect(destination);
              systemLevels = analyser;
            } else {
              log.error("System audio capture failed to start", started.message);
              callbacks.current.onStopSystemAudio?.();
              const check = callbacks.current.checkSystemAudioPermission;
              const granted = check ? await check().catch(() => true) : true;
              options.onSystemAudioUnavailable(granted);
            }
          }
          if (options.micEnabled && options.micStream) {
            context.createMediaStreamSource(options.micStream).connect(destination);
            for (const track of options.micStream.getAudioTracks()) {
              track.addEventListener("ended", () => options.onMicLost("disconnected"), { once: true });
            }
          }
          // Added whatever was connected: a silent track rather than none.
          const mixed = destination.stream.getAudioTracks()[0];
          if (mixed) tracks.push(mixed);
        }
        const recorded = media.makeStream(tracks);
        const mimeType = MIME_TYPES.find((type) => media.Recorder.isTypeSupported(type)) ?? "video/webm";
        const settings = video?.getSettings() ?? {};
        const videoBitsPerSecond = computeVideoBitrate({
          dimensions: { width: settings.width ?? 0, height: settings.height ?? 0 },
          quality: options.quality,
        });
        const created = new media.Recorder(recorded, { mimeType, videoBitsPerSecond });
        onData = (event: Event) => {
          const data = (event as BlobEvent).data;
          if (!data || data.size <= 0) return;
          slices.push(data);
          options.onChunk(slices.length - 1, data, mimeType);
        };
        created.addEventListener("dataavailable", onData);
        created.start(1000);
        recorder = created;
        if (created.ready) await created.ready;
        stopwatch.start();
        return { ok: true, preview: { kind: "stream", stream }, systemLevels };
      } catch (error) {
        if (recorder && onData) recorder.removeEventListener("dataavailable", onData);
        recorder = null;
        release();
        return { ok: false, failure: { kind: "failed", message: describeError(error) } };
      }
    },

    pause() {
      if (recorder?.state !== "recording") return;
      recorder.pause();
      stopwatch.pause();
    },

    resume() {
      if (recorder?.state !== "paused") return;
      recorder.resume();
      stopwatch.resume();
    },

    async finish() {
      const r = recorder;
      if (!r) throw new Error("No recording to finish");
      if (r.state !== "inactive") {
        await new Promise<void>((resolve) => {
          r.addEventListener("stop", () => resolve(), { once: true });
          r.stop();
        });
      }
      stopwatch.pause();
      const durationMs = stopwatch.elapsedMs;
      const blob = new Blob(slices, { type: r.mimeType });
      release();
      return { kind: "blob", blob, mimeType: r.mimeType, durationMs };
    },

    discard() {
      detachAndStop();
      release();
      stopwatch.reset();
    },

    getElapsedMs: () => Promise.resolve(stopwatch.elapsedMs),

    dispose() {
      detachAndStop();
      release();
      stopwatch.reset();
      recorder = null;
    },
  };
}

/** One engine for the mounted view's lifetime; disposed when it unmounts. */
export function useWebviewCaptureEngine(callbacks: CaptureCallbacks, platform?: () => CapturePlatform): CaptureEngine {
  const latest = useRef(callbacks);
  latest.current = callbacks;
  const engine = useRef<CaptureEngine | null>(null);
  engine.current ??= createWebviewCaptureEngine(latest, platform);
  useEffect(() => {
    engine.current ??= createWebviewCaptureEngine(latest, platform);
    const mine = engine.current;
    return () => {
      mine.dispose();
      engine.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- The engine lives as long as the view.
  }, []);
  return engine.current;
}
