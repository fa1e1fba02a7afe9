// The microphone recording of one view: opening the microphone with its meter
// chain, the recorder cutting one-second slices, pause and resume on the shared
// stopwatch, and the hand-over to the background holder when the view closes.
import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "@shell/lib/logger";
import { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import type { AudioInputDevice } from "../../media/devices/inputDevices";
import {
  getBackgroundRecording,
  stopBackgroundTicker,
  updateBackgroundRecording,
} from "../background/backgroundRecording";
import { recordingStopwatch } from "../../media/recorder/stopwatch";
import { chooseRecorderType, sliceType } from "../../media/recorder/recorderType";
import { buildLevelChain, releaseStream } from "../../media/meters/levelChain";
import { createLevelFeed, type LevelFeed, type LevelSource } from "../../media/meters/levelFeed";
import type { RecordingMedia } from "../../data/uploads/multipartUpload";
import { NativeRecordingFile } from "../../data/recovery/nativeRecordingFile";
import {
  NativeSoundRecorder,
  type NativeSlice,
  type NativeSoundEnd,
  type SoundRecorder,
} from "../../media/recorder/nativeSoundRecorder";

const log = createLogger("AudioRecording");

export type RecordingState = "idle" | "recording" | "paused";

export interface RestoredRecording {
  blob: RecordingMedia;
  title: string;
  durationSeconds: number;
}

export interface FinalisedRecording {
  /** A blob of the web view's recorder, or the native recorder's file. */
  audioBlob: RecordingMedia;
  durationMs: number;
  mimeType: string;
}

export interface AudioRecordingOptions {
  recoveredSession?: RestoredRecording | null;
  getBackgroundElapsedSeconds?: () => number | null | undefined;
  onRecordingChunkAvailable?: (index: number, blob: Blob, mimeType: string, title: string) => void;
  onRecordingStateChange?: (state: RecordingState, elapsedSeconds: number, title: string) => void;
  /** The native recorder wrote a slice into its file. */
  onRecordingFileSlice?: (recordingId: string, slice: NativeSlice, mimeType: string, title: string) => void;
  /** The microphone went away mid-recording (what was recorded is kept), or recording could not start. */
  onRecorderProblem?: (problem: { kind: "device-lost" | "start-failed"; message: string }) => void;
}

export interface AudioRecording {
  recordingState: RecordingState;
  elapsedSeconds: number;
  devices: AudioInputDevice[];
  selectedDeviceId: string;
  /** The web view's id of the chosen microphone, for what listens through the web view (live captions). */
  captureDeviceId: string;
  /** The meter's source: the web view's analyser while idle, the native recorder's levels while it records. */
  analyserNode: LevelSource | null;
  isActive: boolean;
  hasBackgroundRecording: boolean;
  syncTitle(title: string): void;
  handleToggleRecording(): void;
  handleDeviceChange(deviceId: string): void;
  handleDiscard(): void;
  finaliseRecording(): Promise<FinalisedRecording>;
  cleanup(): void;
}

// The native recorder's own levels feed the meter and the silence check, so
// the page holds no capture of the microphone while it records.
function feedFrom(recorder: NativeSoundRecorder): { feed: LevelFeed; detach(): void } {
  const feed = createLevelFeed();
  const onLevel = (event: Event) => feed.push((event as CustomEvent<{ rms: number }>).detail.rms);
  recorder.addEventListener("level", onLevel);
  return { feed, detach: () => recorder.removeEventListener("level", onLevel) };
}

// The title slices and reports carry. A recorder keeps the chunk callback it
// was started with, so a view that takes it back updates the title here.
const liveTitle = { current: "" };

export function useAudioRecording(options: AudioRecordingOptions = {}): AudioRecording {
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const recovered = options.recoveredSession ?? null;

  // Decided once, when the view opens: a held recorder is taken back.
  const [opening] = useState(() => {
    const held = getBackgroundRecording().mediaRecorder;
    if (held) {
      return {
        tookOver: true,
        state: (held.state === "recording" ? "recording" : "paused") as RecordingState,
        elapsed: options.getBackgroundElapsedSeconds?.() ?? 0,
      };
    }
    if (recovered) return { tookOver: false, state: "paused" as RecordingState, elapsed: recovered.durationSeconds };
    return { tookOver: false, state: "idle" as RecordingState, elapsed: 0 };
  });

  const [recordingState, setRecordingState] = useState<RecordingState>(opening.state);
  const [elapsedSeconds, setElapsedSeconds] = useState(opening.elapsed);
  const [analyserNode, setAnalyserNode] = useState<LevelSource | null>(null);
  const [tookOver, setTookOver] = useState(opening.tookOver);
  const [micGeneration, setMicGeneration] = useState(0);

  const stateRef = useRef<RecordingState>(opening.state);
  const elapsedRef = useRef(opening.elapsed);
  elapsedRef.current = elapsedSeconds;
  const recorderRef = useRef<SoundRecorder | null>(null);
  const streamRef = useRef<MediaStream | null>(null);
  const contextRef = useRef<AudioContext | null>(null);
  // A restored recording is finalised as it was cached; only the web view's recorder fills this.
  const chunksRef = useRef<Blob[]>([]);
  const sliceTypeRef = useRef<string | null>(null);
  const tickRef = useRef<ReturnType<typeof setInterval> | null>(null);
  const detachFeedRef = useRef<(() => void) | null>(null);

  const deviceList = useAudioInputDevices({ enabled: !tookOver });

  const report = useCallback((state: RecordingState, elapsed: number) => {
    optionsRef.current.onRecordingStateChange?.(state, elapsed, state === "idle" ? "" : liveTitle.current);
  }, []);

  const transition = useCallback(
    (state: RecordingState, elapsed: number) => {
      stateRef.current = state;
      elapsedRef.current = elapsed;
      setRecordingState(state);
      setElapsedSeconds(elapsed);
      report(state, elapsed);
    },
    [report],
  );

  const stopTick = useCallback(() => {
    if (tickRef.current !== null) clearInterval(tickRef.current);
    tickRef.current = null;
  }, []);
  const startTick = useCallback(() => {
    stopTick();
    tickRef.current = setInterval(() => setElapsedSeconds(recordingStopwatch.elapsedSeconds), 1000);
  }, [stopTick]);

  const releaseMicrophone = useCallback(() => {
    releaseStream(streamRef.current, contextRef.current);
    streamRef.current = null;
    contextRef.current = null;
    detachFeedRef.current?.();
    detachFeedRef.current = null;
    setAnalyserNode(null);
  }, []);

  const listenToRecorder = useCallback((recorder: NativeSoundRecorder) => {
    const { feed, detach } = feedFrom(recorder);
    detachFeedRef.current = detach;
    setAnalyserNode(feed);
  }, []);

  // Take-back when opening, hand-over when closing.
  useEffect(() => {
    const held = getBackgroundRecording();
    if (held.mediaRecorder) {
      stopBackgroundTicker();
      recorderRef.current = held.mediaRecorder;
      streamRef.current = held.audioStream;
      chunksRef.current = held.chunks;
      sliceTypeRef.current = held.mimeType;
      contextRef.current = held.audioContext;
      if (held.mediaRecorder instanceof NativeSoundRecorder) {
        listenToRecorder(held.mediaRecorder);
      } else if (held.audioStream) {
        try {
          const context = held.audioContext ?? new AudioContext();
          contextRef.current = context;
          setAnalyserNode(buildLevelChain(context, held.audioStream));
        } catch (error) {
          log.warn("Failed to restore audio analyser from background recording", error);
          contextRef.current = held.audioContext;
        }
      }
      const state: RecordingState = held.mediaRecorder.state === "recording" ? "recording" : "paused";
      if (state === "recording") startTick();
      updateBackgroundRecording({
        mediaRecorder: null,
        audioStream: null,
        audioContext: null,
        analyserNode: null,
        chunks: [],
      });
      stateRef.current = state;
      setRecordingState(state);
    }
    report(stateRef.current, elapsedRef.current);

    return () => {
      stopTick();
      const state = stateRef.current;
      const recorder = recorderRef.current;
      if (state !== "idle" && recorder && recorder.state !== "inactive") {
        detachFeedRef.current?.();
        detachFeedRef.current = null;
        updateBackgroundRecording({
          mediaRecorder: recorder,
          audioStream: streamRef.current,
          audioContext: contextRef.current,
          analyserNode: null,
          chunks: chunksRef.current,
          mimeType: recorder.mimeType || sliceTypeRef.current || "audio/webm",
        });
        const elapsed = recordingStopwatch.isRunning ? recordingStopwatch.elapsedSeconds : elapsedRef.current;
        recorderRef.current = null;
        streamRef.current = null;
        contextRef.current = null;
        optionsRef.current.onRecordingStateChange?.(state, elapsed, liveTitle.current);
      } else {
        releaseMicrophone();
        optionsRef.current.onRecordingStateChange?.("idle", 0, "");
      }
    };
  }, [report, releaseMicrophone, listenToRecorder, startTick, stopTick]);

  // Opening the chosen microphone, while nothing records.
  const { status, captureDeviceId } = deviceList;
  useEffect(() => {
    if (status !== "ready" || tookOver || recorderRef.current) return;
    const media = navigator.mediaDevices;
    if (!media?.getUserMedia) return;
    let overtaken = false;
    releaseMicrophone();
    void (async () => {
      try {
        const stream = await media.getUserMedia({
          audio: {
            ...(captureDeviceId ? { deviceId: { exact: captureDeviceId } } : {}),
            noiseSuppression: true,
            echoCancellation: true,
            autoGainControl: true,
          },
        });
        // Overtaken, or a recording started meanwhile (the native one needs no capture here).
        if (overtaken || recorderRef.current) {
          stream.getTracks().forEach((track) => track.stop());
          return;
        }
        streamRef.current = stream;
        const context = new AudioContext();
        contextRef.current = context;
        setAnalyserNode(buildLevelChain(context, stream));
      } catch (error) {
        if (!overtaken) log.warn("Failed to access microphone", error);
      }
    })();
    return () => {
      overtaken = true;
    };
  }, [status, captureDeviceId, tookOver, micGeneration, releaseMicrophone]);

  const selectedRef = useRef(deviceList.selectedDeviceId);
  selectedRef.current = deviceList.selectedDeviceId;
  // In the desktop program the native side records: the web view's recorder hears nothing there.
  const nativeRef = useRef(deviceList.nativeSources);
  nativeRef.current = deviceList.nativeSources;

  // The native recorder: it opens the chosen source itself and writes the file;
  // the page hears of each slice and keeps the file's id and whole length.
  const startNative = useCallback(() => {
    // The web view's capture of the microphone (the idle meter's) closes first.
    releaseMicrophone();
    const recorder = new NativeSoundRecorder({ sourceId: selectedRef.current || null });
    listenToRecorder(recorder);
    const { onRecordingFileSlice: onSlice, onRecorderProblem } = optionsRef.current;
    recorder.addEventListener("slice", (event) => {
      const slice = (event as CustomEvent<NativeSlice>).detail;
      onSlice?.(recorder.recordingId, slice, recorder.mimeType, liveTitle.current);
    });
    recorder.addEventListener(
      "start",
      () => {
        if (recorder.state === "inactive") return;
        recordingStopwatch.begin();
        if (recorderRef.current !== recorder) return;
        setElapsedSeconds(recordingStopwatch.elapsedSeconds);
        if (stateRef.current === "recording") startTick();
      },
      { once: true },
    );
    recorder.addEventListener("ended", (event) => {
      const { message } = (event as CustomEvent<NativeSoundEnd>).detail;
      // What was recorded is kept: the recording stays paused for the save.
      recorder.state = "paused";
      recordingStopwatch.pause();
      if (recorderRef.current === recorder) {
        stopTick();
        transition("paused", recordingStopwatch.elapsedSeconds);
      } else {
        // Held in the background: the store hears of it through the page's handler.
        optionsRef.current.onRecordingStateChange?.("paused", recordingStopwatch.elapsedSeconds, liveTitle.current);
      }
      onRecorderProblem?.({ kind: "device-lost", message });
    });
    recorder.addEventListener("error", (event) => {
      if (recorderRef.current !== recorder) return;
      recorderRef.current = null;
      recordingStopwatch.reset();
      stopTick();
      transition("idle", 0);
      // The idle meter listens again.
      releaseMicrophone();
      setMicGeneration((g) => g + 1);
      onRecorderProblem?.({ kind: "start-failed", message: String((event as CustomEvent).detail ?? "") });
    });
    recordingStopwatch.arm();
    recorderRef.current = recorder;
    sliceTypeRef.current = recorder.mimeType;
    chunksRef.current = [];
    recorder.start(1000);
    transition("recording", 0);
  }, [listenToRecorder, releaseMicrophone, startTick, stopTick, transition]);

  const handleToggleRecording = useCallback(() => {
    if (optionsRef.current.recoveredSession) return;
    const state = stateRef.current;
    if (state === "idle") {
      if (nativeRef.current) {
        startNative();
        return;
      }
      const stream = streamRef.current;
      if (!stream) return;
      const chunks: Blob[] = [];
      let recorder: MediaRecorder;
      let type: string | null;
      try {
        type = chooseRecorderType(
          typeof MediaRecorder.isTypeSupported === "function" ? (t) => MediaRecorder.isTypeSupported(t) : undefined,
        );
        recorder = type ? new MediaRecorder(stream, { mimeType: type }) : new MediaRecorder(stream);
        const sliceMime = sliceType(type, recorder.mimeType);
        const onChunk = optionsRef.current.onRecordingChunkAvailable;
        recorder.addEventListener("dataavailable", (event: BlobEvent) => {
          if (!event.data || event.data.size === 0) return;
          chunks.push(event.data);
          onChunk?.(chunks.length - 1, event.data, sliceMime, liveTitle.current);
        });
        // The view answers the click at once; the time counts from when the recorder really starts.
        const begun = recorder;
        recorder.addEventListener(
          "start",
          () => {
            if (begun.state === "inactive") return;
            recordingStopwatch.begin();
            if (recorderRef.current !== begun) return;
            setElapsedSeconds(recordingStopwatch.elapsedSeconds);
            // Whole seconds tick from the real start.
            if (stateRef.current === "recording") startTick();
          },
          { once: true },
        );
        recordingStopwatch.arm();
        recorderRef.current = recorder;
        recorder.start(1000);
        sliceTypeRef.current = sliceMime;
      } catch (error) {
        log.warn("Failed to start recording", error);
        recordingStopwatch.reset();
        recorderRef.current = null;
        return;
      }
      chunksRef.current = chunks;
      transition("recording", 0);
      startTick();
      return;
    }
    const recorder = recorderRef.current;
    if (!recorder) return;
    // A recording whose microphone went away stays paused: it can only be saved or discarded.
    if (recorder instanceof NativeSoundRecorder && recorder.ended) return;
    if (state === "recording") {
      try {
        recorder.pause();
      } catch (error) {
        log.warn("Failed to pause recording", error);
      }
      recordingStopwatch.pause();
      stopTick();
      transition("paused", recordingStopwatch.elapsedSeconds);
    } else {
      if (recorder.state === "inactive") return;
      try {
        recorder.resume();
      } catch (error) {
        log.warn("Failed to resume recording", error);
        return;
      }
      recordingStopwatch.resume();
      transition("recording", recordingStopwatch.elapsedSeconds);
      startTick();
    }
  }, [startNative, startTick, stopTick, transition]);

  const toggleRef = useRef(handleToggleRecording);
  toggleRef.current = handleToggleRecording;

  // Space on the page body toggles; Space in a field types.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.code !== "Space" || event.target !== document.body) return;
      event.preventDefault();
      toggleRef.current();
    };
    const onVisible = () => {
      if (document.visibilityState !== "visible") return;
      if (stateRef.current !== "idle" && recordingStopwatch.isRunning) {
        setElapsedSeconds(recordingStopwatch.elapsedSeconds);
      }
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, []);

  const finaliseRecording = useCallback(async (): Promise<FinalisedRecording> => {
    const recorder = recorderRef.current;
    let mimeType: string;
    if (recorder instanceof NativeSoundRecorder) {
      recorder.stop();
      await recorder.stopped();
      recorderRef.current = null;
      stopTick();
      // The file's own length when the native side told it: the page's clock
      // starts and pauses a message later than the pipeline does.
      const durationMs =
        recorder.durationMs > 0
          ? recorder.durationMs
          : recordingStopwatch.isRunning
            ? recordingStopwatch.elapsedMs
            : elapsedRef.current * 1000;
      const file = new NativeRecordingFile(recorder.recordingId, recorder.wholeBytes, recorder.mimeType);
      return { audioBlob: file, durationMs, mimeType: recorder.mimeType };
    }
    if (recorder) {
      if (recorder.state !== "inactive") {
        await new Promise<void>((resolve) => {
          recorder.addEventListener("stop", () => resolve(), { once: true });
          try {
            recorder.stop();
          } catch (error) {
            log.warn("Failed to stop recording", error);
            resolve();
          }
        });
      }
      mimeType = recorder.mimeType || sliceTypeRef.current || "audio/webm";
      recorderRef.current = null;
    } else {
      mimeType = (recovered ? recovered.blob.type : chunksRef.current[0]?.type) || "audio/webm";
    }
    stopTick();
    const chunks = chunksRef.current;
    const audioBlob = !recorder && recovered ? recovered.blob : new Blob(chunks, { type: mimeType });
    const durationMs = recordingStopwatch.isRunning ? recordingStopwatch.elapsedMs : elapsedRef.current * 1000;
    return { audioBlob, durationMs, mimeType };
  }, [recovered, stopTick]);

  const reset = useCallback(
    (stopRecorder: boolean) => {
      recordingStopwatch.reset();
      const recorder = recorderRef.current;
      if (stopRecorder && recorder instanceof NativeSoundRecorder) {
        recorder.cancel();
      } else if (stopRecorder && recorder && recorder.state !== "inactive") {
        try {
          recorder.stop();
        } catch (error) {
          log.warn("Failed to stop recording", error);
        }
      }
      recorderRef.current = null;
      chunksRef.current = [];
      releaseMicrophone();
      stopTick();
      transition("idle", 0);
      // The microphone opens again for a next recording.
      setTookOver(false);
      setMicGeneration((g) => g + 1);
    },
    [releaseMicrophone, stopTick, transition],
  );

  const handleDiscard = useCallback(() => reset(true), [reset]);
  const cleanup = useCallback(() => reset(false), [reset]);
  const syncTitle = useCallback((title: string) => {
    liveTitle.current = title;
  }, []);

  return {
    recordingState,
    elapsedSeconds,
    devices: deviceList.devices,
    selectedDeviceId: deviceList.selectedDeviceId,
    captureDeviceId: deviceList.captureDeviceId,
    analyserNode,
    isActive: recordingState === "recording" || recordingState === "paused",
    hasBackgroundRecording: opening.tookOver,
    syncTitle,
    handleToggleRecording,
    handleDeviceChange: deviceList.selectDevice,
    handleDiscard,
    finaliseRecording,
    cleanup,
  };
}
