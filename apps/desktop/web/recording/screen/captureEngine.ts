// The screen capture engine: asks for a display stream, mixes system audio
// and the microphone into one track, and records picture and mix as WebM in
// one-second slices. The media it uses sits behind CapturePlatform, so the
// desktop program can put its native recorder and source picker in place of
// the web view's own, and tests a fake. The native recorder mixes the sound
// itself and writes its file: the engine then only passes on where the file
// is whole and the levels for the meters.
import { useEffect, useRef } from "react";
import { createLogger } from "@shell/lib/logger";
import { Stopwatch } from "../../media/recorder/stopwatch";
import { createMeterAnalyser } from "../../media/meters/levelChain";
import { createLevelFeed, type MeterSource } from "../../media/meters/levelFeed";
import type { NativeSlice } from "../../media/recorder/nativeSoundRecorder";
import { NativeRecordingFile } from "../../data/recovery/nativeRecordingFile";
import type { RecordingMedia } from "../../data/uploads/multipartUpload";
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
  /** The recording file's id, for a recorder that writes a file (required there). */
  recordingId?: string;
  /** The sound server's source of the microphone, or null for its default. */
  micSourceId?: string | null;
  onChunk(index: number, blob: Blob, mimeType: string): void;
  /** A recorder that writes a file wrote a slice into it. */
  onFileSlice?(slice: NativeSlice, mimeType: string): void;
  onEnded(): void;
  onMicLost(reason: "disconnected"): void;
  onSystemAudioUnavailable(granted: boolean): void;
}

export type CaptureStartResult =
  | {
      ok: true;
      preview: { kind: "stream"; stream: MediaStream };
      systemLevels: MeterSource | null;
      /** The recorded microphone's levels, when the recorder reports them. */
      micLevels?: MeterSource | null;
    }
  | { ok: false; failure: CaptureFailure };

export interface CaptureResult {
  /** The joined slices, or the file the native recorder wrote. */
  media: RecordingMedia;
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

/** What a recorder that mixes the sound itself and writes a file offers besides. */
export interface FileCaptureRecorder extends CaptureRecorder {
  readonly recordingId: string;
  readonly wholeBytes: number;
  readonly durationMs: number;
}

export interface CaptureRecorderOptions {
  mimeType: string;
  videoBitsPerSecond: number;
  /** For a recorder that mixes the sound itself: the file and what to mix. */
  recordingId?: string;
  sound?: { systemAudio: boolean; microphone: boolean; micSourceId: string | null };
}

export interface CaptureRecorderClass {
  new (stream: MediaStream, options: CaptureRecorderOptions): CaptureRecorder;
  isTypeSupported(type: string): boolean;
}

export interface CapturePlatform {
  getDisplayMedia?: (constraints: DisplayMediaStreamOptions) => Promise<MediaStream>;
  makeStream(tracks: MediaStreamTrack[]): MediaStream;
  Recorder: CaptureRecorderClass;
  createAudioContext(): AudioContext;
  /**
   * The recorder mixes system sound and microphone itself and writes a file:
   * it is given only the picture, reports "slice", "level" and "miclost".
   */
  nativeSound?: boolean;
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

const isFileRecorder = (r: CaptureRecorder): r is FileCaptureRecorder =>
  typeof (r as Partial<FileCaptureRecorder>).recordingId === "string";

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
  // Set once the view is gone: a source picked after that is let go at once.
  let disposed = false;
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
      if (disposed) {
        stream.getTracks().forEach((t) => t.stop());
        return { ok: false, failure: { kind: "cancelled" } };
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
        let systemLevels: MeterSource | null = null;
        let micLevels: MeterSource | null = null;
        if (media.nativeSound) {
          if (!options.recordingId) throw new Error("No recording id for the recording file");
        } else if (options.systemAudio || options.micEnabled) {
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
        const created = media.nativeSound
          ? new media.Recorder(recorded, {
              mimeType,
              videoBitsPerSecond,
              recordingId: options.recordingId,
              sound: {
                systemAudio: options.systemAudio,
                microphone: options.micEnabled,
                micSourceId: options.micSourceId ?? null,
              },
            })
          : new media.Recorder(recorded, { mimeType, videoBitsPerSecond });
        if (media.nativeSound) {
          const system = options.systemAudio ? createLevelFeed() : null;
          const mic = options.micEnabled ? createLevelFeed() : null;
          systemLevels = system;
          micLevels = mic;
          created.addEventListener("slice", (event) =>
            options.onFileSlice?.((event as CustomEvent<NativeSlice>).detail, created.mimeType),
          );
          created.addEventListener("level", (event) => {
            const { source, rms } = (event as CustomEvent<{ source: string; rms: number }>).detail;
            (source === "mic" ? mic : system)?.push(rms);
          });
          created.addEventListener("miclost", () => options.onMicLost("disconnected"));
        } else {
          onData = (event: Event) => {
            const data = (event as BlobEvent).data;
            if (!data || data.size <= 0) return;
            slices.push(data);
            options.onChunk(slices.length - 1, data, mimeType);
          };
          created.addEventListener("dataavailable", onData);
        }
        created.start(1000);
        recorder = created;
        if (created.ready) await created.ready;
        stopwatch.start();
        return { ok: true, preview: { kind: "stream", stream }, systemLevels, micLevels };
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
      release();
      if (isFileRecorder(r)) {
        // The file's own length, paused time left out; the stopwatch when it reported none.
        const durationMs = r.durationMs > 0 ? r.durationMs : stopwatch.elapsedMs;
        const file = new NativeRecordingFile(r.recordingId, r.wholeBytes, r.mimeType);
        return { media: file, mimeType: r.mimeType, durationMs };
      }
      const blob = new Blob(slices, { type: r.mimeType });
      return { media: blob, mimeType: r.mimeType, durationMs: stopwatch.elapsedMs };
    },

    discard() {
      detachAndStop();
      release();
      stopwatch.reset();
    },

    getElapsedMs: () => Promise.resolve(stopwatch.elapsedMs),

    dispose() {
      disposed = true;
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
