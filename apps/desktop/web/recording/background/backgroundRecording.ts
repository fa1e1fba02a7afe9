// The microphone recording kept alive while its page is not shown. The
// recording views fill it; the signed-in frame only asks whether it holds one.

export interface BackgroundRecording {
  mediaRecorder: MediaRecorder | null;
  stream: MediaStream | null;
  audioContext: AudioContext | null;
  analyser: AnalyserNode | null;
  chunks: Blob[];
  mimeType: string;
  elapsedTicker: ReturnType<typeof setInterval> | null;
}

const holder: BackgroundRecording = {
  mediaRecorder: null,
  stream: null,
  audioContext: null,
  analyser: null,
  chunks: [],
  mimeType: "audio/webm",
  elapsedTicker: null,
};

export function getBackgroundRecording(): BackgroundRecording {
  return holder;
}

export function resetBackgroundRecording(): void {
  if (holder.elapsedTicker !== null) clearInterval(holder.elapsedTicker);
  Object.assign(holder, {
    mediaRecorder: null,
    stream: null,
    audioContext: null,
    analyser: null,
    chunks: [],
    mimeType: "audio/webm",
    elapsedTicker: null,
  });
}

/** A background recording runs while the activity store says so and a recorder is held. */
export function backgroundRecordingRuns(activityIsActive: boolean): boolean {
  return activityIsActive && holder.mediaRecorder !== null;
}
