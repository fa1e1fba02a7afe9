// The microphone recording kept alive while its page is not shown. The
// recording view hands its recorder here when it closes and takes it back
// when it opens again; the signed-in frame's pill pauses and resumes it.
import { togglePauseBackgroundRecording } from "@shell/feedback/recordingToggle";
import { recordingStopwatch } from "../../media/recorder/stopwatch";
import { heldRecording } from "./heldRecording";
import type { SoundRecorder } from "../../media/recorder/nativeSoundRecorder";

export interface BackgroundRecording {
  mediaRecorder: SoundRecorder | null;
  audioStream: MediaStream | null;
  audioContext: AudioContext | null;
  /** Always none while held: the meter is rebuilt on take-back. */
  analyserNode: AnalyserNode | null;
  chunks: Blob[];
  mimeType: string;
  timerInterval: ReturnType<typeof setInterval> | null;
}

const holder: BackgroundRecording = {
  mediaRecorder: null,
  audioStream: null,
  audioContext: null,
  analyserNode: null,
  chunks: [],
  mimeType: "audio/webm",
  timerInterval: null,
};

let visibilityListener: (() => void) | null = null;

export function getBackgroundRecording(): BackgroundRecording {
  return holder;
}

export function updateBackgroundRecording(fields: Partial<BackgroundRecording>): void {
  Object.assign(holder, fields);
}

export function stopBackgroundTicker(): void {
  if (holder.timerInterval !== null) clearInterval(holder.timerInterval);
  holder.timerInterval = null;
  if (visibilityListener && typeof document !== "undefined") {
    document.removeEventListener("visibilitychange", visibilityListener);
  }
  visibilityListener = null;
}

/** Runs tick every second and whenever the document becomes visible again. */
export function startBackgroundTicker(tick: () => void): void {
  stopBackgroundTicker();
  holder.timerInterval = setInterval(tick, 1000);
  if (typeof document === "undefined") return;
  visibilityListener = () => {
    if (document.visibilityState === "visible") tick();
  };
  document.addEventListener("visibilitychange", visibilityListener);
}

export function resetBackgroundRecording(): void {
  recordingStopwatch.reset();
  stopBackgroundTicker();
  Object.assign(holder, {
    mediaRecorder: null,
    audioStream: null,
    audioContext: null,
    analyserNode: null,
    chunks: [],
    mimeType: "audio/webm",
  });
}

/** Pauses or resumes the held recorder with the shared stopwatch; answers the new state. */
export function toggleHeldRecording(): "paused" | "recording" {
  return togglePauseBackgroundRecording(holder, recordingStopwatch);
}

/** A background recording runs while the activity store says so and a recorder is held. */
export function backgroundRecordingRuns(activityIsActive: boolean): boolean {
  return activityIsActive && holder.mediaRecorder !== null;
}

heldRecording.runs = backgroundRecordingRuns;
heldRecording.reset = resetBackgroundRecording;
