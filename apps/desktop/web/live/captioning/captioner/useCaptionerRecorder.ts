// The captioner's own recording of the microphone, in one-second slices,
// with a level meter and the time actually recorded (pauses excluded).
// It runs beside the speech-to-text stream, with its own processing. In the
// desktop program the native side records and its levels feed the meter, so
// the page opens no capture of its own for it.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import type { TFunction } from "i18next";
import { buildLevelChain } from "../../../media/meters/levelChain";
import { createLevelFeed, type LevelSource } from "../../../media/meters/levelFeed";
import { chooseRecorderType } from "../../../media/recorder/recorderType";
import { useAudioInputDevices, type AudioInputDevicesState } from "../../../media/devices/useAudioInputDevices";
import { NativeSoundRecorder } from "../../../media/recorder/nativeSoundRecorder";
import type { RecordingMedia } from "../../../data/uploads/multipartUpload";
import { NativeRecordingFile } from "../../../data/recovery/nativeRecordingFile";

export const SLICE_MS = 1000;

export interface CaptionerRecording {
  /** A blob of the web view's recorder, or the native recorder's file. */
  audioBlob: RecordingMedia;
  durationMs: number;
  mimeType: string;
}

/** No recorder type this web view can write: its own toast, not a permission one. */
export class RecorderTypeUnsupportedError extends Error {
  override name = "RecorderTypeUnsupportedError";
  constructor() {
    super("No supported audio recording format");
  }
}

/** What the recorder needs of the platform; tests hand in fakes. */
export interface RecorderPlatform {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  isTypeSupported(type: string): boolean;
  createRecorder(stream: MediaStream, mimeType: string): MediaRecorder;
  /** The desktop program's recorder of a sound-server source (null: its default). */
  createNativeRecorder?(sourceId: string | null): NativeSoundRecorder;
  createAudioContext(): AudioContext;
  now(): number;
}

export const browserRecorderPlatform: RecorderPlatform = {
  getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
  isTypeSupported: (type) => typeof MediaRecorder !== "undefined" && MediaRecorder.isTypeSupported(type),
  createRecorder: (stream, mimeType) => new MediaRecorder(stream, { mimeType }),
  createNativeRecorder: (sourceId) => new NativeSoundRecorder({ sourceId }),
  createAudioContext: () => new AudioContext(),
  now: () => Date.now(),
};

interface RecorderRun {
  recorder: MediaRecorder | NativeSoundRecorder;
  /** The web view's capture, when the web view records. */
  stream: MediaStream | null;
  context: AudioContext | null;
  /** Settles when the recorder has stopped, on request or by itself. */
  stopped: Promise<void>;
}

function closeContext(context: AudioContext | null) {
  if (context && context.state !== "closed") void context.close().catch(() => {});
}

export function useCaptionerRecorder(platform: RecorderPlatform = browserRecorderPlatform) {
  const [analyserNode, setAnalyser] = useState<LevelSource | null>(null);
  const run = useRef<RecorderRun | null>(null);
  const chunks = useRef<Blob[]>([]);
  const clock = useRef({ startedAt: 0, pausedTotal: 0, pausedAt: 0 });
  const mimeType = useRef("audio/webm");
  const mounted = useRef(true);
  const platformRef = useRef(platform);
  platformRef.current = platform;

  const publishAnalyser = (node: LevelSource | null) => {
    if (mounted.current) setAnalyser(node);
  };

  /**
   * `deviceId` is the web view's microphone, recorded there; `nativeSourceId`,
   * when given, has the native side record that source (null: the sound
   * server's default) into a file, and the meter follow its levels.
   */
  const start = useCallback(async (deviceId?: string, nativeSourceId?: string | null) => {
    const current = run.current;
    if (current && current.recorder.state !== "inactive") return;
    const p = platformRef.current;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    try {
      const native =
        nativeSourceId !== undefined && p.createNativeRecorder ? p.createNativeRecorder(nativeSourceId) : null;
      let recorder: MediaRecorder | NativeSoundRecorder;
      if (native) {
        recorder = native;
        mimeType.current = native.mimeType;
        const feed = createLevelFeed();
        native.addEventListener("level", (e) => feed.push((e as CustomEvent<{ rms: number }>).detail.rms));
        publishAnalyser(feed);
      } else {
        stream = await p.getUserMedia({
          audio: {
            ...(deviceId ? { deviceId: { exact: deviceId } } : {}),
            noiseSuppression: true,
            echoCancellation: true,
            autoGainControl: true,
          },
        });
        const type = chooseRecorderType((t) => p.isTypeSupported(t));
        if (!type) throw new RecorderTypeUnsupportedError();
        const web = p.createRecorder(stream, type);
        mimeType.current = type;
        web.ondataavailable = (e: BlobEvent) => {
          if (e.data && e.data.size > 0) chunks.current.push(e.data);
        };
        recorder = web;
        try {
          context = p.createAudioContext();
          publishAnalyser(buildLevelChain(context, stream));
        } catch {
          closeContext(context);
          context = null;
        }
      }
      const stopped = new Promise<void>((resolve) =>
        recorder.addEventListener("stop", () => resolve(), { once: true }),
      );
      if (chunks.current.length === 0) clock.current = { startedAt: p.now(), pausedTotal: 0, pausedAt: 0 };
      recorder.start(SLICE_MS);
      if (native) {
        // A source that cannot be opened is the microphone's failure, shown as such.
        await native.ready.catch((error: unknown) => {
          throw Object.assign(new Error(error instanceof Error ? error.message : String(error)), {
            name: "NotReadableError",
          });
        });
        mimeType.current = native.mimeType;
      }
      run.current = { recorder, stream, context, stopped };
    } catch (err) {
      stream?.getTracks().forEach((t) => t.stop());
      closeContext(context);
      publishAnalyser(null);
      throw err;
    }
  }, []);

  const pause = useCallback(() => {
    const r = run.current?.recorder;
    if (!r || r.state !== "recording") return;
    clock.current.pausedAt = platformRef.current.now();
    r.pause();
  }, []);

  const resume = useCallback(() => {
    const r = run.current?.recorder;
    if (!r || r.state !== "paused") return;
    const c = clock.current;
    if (c.pausedAt > 0) {
      c.pausedTotal += platformRef.current.now() - c.pausedAt;
      c.pausedAt = 0;
    }
    r.resume();
  }, []);

  const stop = useCallback(async (): Promise<CaptionerRecording | null> => {
    const current = run.current;
    // A recorder that stopped by itself (microphone unplugged) still hands back what it recorded.
    const nativeRun = current?.recorder instanceof NativeSoundRecorder ? current.recorder : null;
    if (!current) return null;
    if (!nativeRun && current.recorder.state === "inactive" && chunks.current.length === 0) return null;
    run.current = null;
    if (current.recorder.state !== "inactive") {
      try {
        current.recorder.stop();
      } catch {
        // Already stopping.
      }
    }
    await current.stopped;
    const now = platformRef.current.now();
    const c = clock.current;
    let paused = c.pausedTotal;
    if (c.pausedAt > 0) {
      paused += now - c.pausedAt;
      c.pausedAt = 0;
    }
    const audioBlob = nativeRun
      ? new NativeRecordingFile(nativeRun.recordingId, nativeRun.wholeBytes, nativeRun.mimeType)
      : new Blob(chunks.current, { type: mimeType.current });
    chunks.current = [];
    current.stream?.getTracks().forEach((t) => t.stop());
    closeContext(current.context);
    publishAnalyser(null);
    // The native recorder knows how much sound its file holds; the page's
    // clock also counts its pipeline starting and stopping, seconds of it on
    // a loaded machine, which the session's length must not claim.
    const durationMs =
      nativeRun && nativeRun.durationMs > 0 ? nativeRun.durationMs : Math.max(0, now - c.startedAt - paused);
    return { audioBlob, durationMs, mimeType: mimeType.current };
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      // Closing the page discards what is being recorded.
      const current = run.current;
      run.current = null;
      chunks.current = [];
      if (!current) return;
      current.stream?.getTracks().forEach((t) => t.stop());
      if (current.recorder instanceof NativeSoundRecorder) {
        current.recorder.cancel();
        closeContext(current.context);
        return;
      }
      current.recorder.ondataavailable = null;
      try {
        if (current.recorder.state !== "inactive") current.recorder.stop();
      } catch {
        // Ignored: the audio is discarded anyway.
      }
      closeContext(current.context);
    };
  }, []);

  return { start, stop, pause, resume, analyserNode };
}

export type CaptionerRecorder = ReturnType<typeof useCaptionerRecorder>;

/** The error's name when it is an object with a text name, else the empty text. */
export function errorName(error: unknown): string {
  if (typeof error === "object" && error !== null && typeof (error as { name?: unknown }).name === "string")
    return (error as { name: string }).name;
  return "";
}

const MIC_ERROR_KEYS: Record<string, string> = {
  NotFoundError: "toast.micNotFound",
  OverconstrainedError: "toast.micUnavailable",
  NotReadableError: "toast.micUnavailable",
  RecorderTypeUnsupportedError: "toast.recorderTypeUnsupported",
};

export function microphoneErrorKey(error: unknown): string {
  return MIC_ERROR_KEYS[errorName(error)] ?? "toast.micPermissionDenied";
}

export function showMicrophoneError(error: unknown, translate: TFunction): void {
  toast.error(translate(microphoneErrorKey(error)));
}

/** The microphone list, refreshed only while the page could start. */
export function useCaptionerInputDevices(o: {
  sessionChecked: boolean;
  captionState: string;
  isSubmitting: boolean;
  uploadError: boolean;
}): AudioInputDevicesState {
  return useAudioInputDevices({
    enabled: o.sessionChecked && o.captionState === "idle" && !o.isSubmitting && !o.uploadError,
  });
}
