// Pausing and resuming the recording that runs off its page.
export interface PausableRecorder {
  readonly state: string;
  pause(): void;
  resume(): void;
}

export interface BackgroundRecordingHolder {
  readonly mediaRecorder: PausableRecorder | null;
}

export interface PausableStopwatch {
  pause(): void;
  resume(): void;
}

/** Pauses or resumes the background recording; answers the new state. */
export function togglePauseBackgroundRecording(
  holder: BackgroundRecordingHolder,
  stopwatch: PausableStopwatch,
): "paused" | "recording" {
  const recorder = holder.mediaRecorder;
  if (!recorder) return "paused";
  if (recorder.state === "recording") {
    recorder.pause();
    stopwatch.pause();
    return "paused";
  }
  if (recorder.state === "paused") {
    recorder.resume();
    stopwatch.resume();
    return "recording";
  }
  // A recorder that has already stopped cannot be resumed.
  return "paused";
}
