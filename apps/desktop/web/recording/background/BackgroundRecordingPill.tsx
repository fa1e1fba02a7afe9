// The signed-in frame's pill for a recording held off its page: it shows the
// title and running time, pauses and resumes the held recorder, leads back.
import { useEffect } from "react";
import { useNavigate, useRouterState } from "@tanstack/react-router";
import { RecordingPill } from "@shell/feedback/RecordingPill";
import { useNoteTakerMode } from "@shell/layout/frameHooks";
import { useRecordingActivityStore } from "../stores/recordingActivityStore";
import { recordingStopwatch } from "../../media/recorder/stopwatch";
import {
  backgroundRecordingRuns,
  startBackgroundTicker,
  stopBackgroundTicker,
  toggleHeldRecording,
} from "./backgroundRecording";

export const RECORDING_PATHS: ReadonlySet<string> = new Set(["/record", "/screen-record"]);

/** Copies the shared stopwatch into the store, the held recording's ticker. */
export const copyStopwatchToStore = () =>
  useRecordingActivityStore.getState().setElapsedSeconds(recordingStopwatch.elapsedSeconds);

/** Pauses or resumes the held recording and keeps the store and its ticker in step. */
export function toggleHeldRecordingFromPill(): void {
  const state = toggleHeldRecording();
  useRecordingActivityStore.getState().updateState(state);
  if (state === "recording") startBackgroundTicker(copyStopwatchToStore);
  else {
    stopBackgroundTicker();
    copyStopwatchToStore();
  }
}

export function BackgroundRecordingPill() {
  const navigate = useNavigate();
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const noteTakerMode = useNoteTakerMode();
  const { isActive, state, elapsedSeconds, title } = useRecordingActivityStore();
  const held = backgroundRecordingRuns(isActive);
  const onRecordingPage = RECORDING_PATHS.has(pathname);

  // A flag left without a held recorder would refuse updates for nothing.
  useEffect(() => {
    if (!onRecordingPage && isActive && !held) useRecordingActivityStore.getState().deactivate();
  }, [onRecordingPage, isActive, held]);

  if (!held || onRecordingPage || noteTakerMode) return null;
  return (
    <RecordingPill
      recordingState={state}
      elapsedSeconds={elapsedSeconds}
      title={title}
      onNavigateToRecording={() => void navigate({ to: "/record", search: {} })}
      onTogglePause={toggleHeldRecordingFromPill}
    />
  );
}
