// The length limit and the silence warning of a recording.
import { useEffect, useRef } from "react";
import type { RecordingState } from "../engine/useAudioRecording";
import { MAX_RECORDING_SECONDS } from "../../media/recorder/limits";
import { isLevelFeed, type LevelSource } from "../../media/meters/levelFeed";

export { MAX_RECORDING_SECONDS };
export const LENGTH_WARNING_SECONDS = MAX_RECORDING_SECONDS - 300;
export const SILENCE_RMS = 0.01;
export const SILENCE_WARN_MS = 15_000;

export type LengthVerdict = "none" | "warn" | "limit";

/** What the length guard does now; `warned` is whether the five-minute warning was shown. */
export function lengthVerdict(state: RecordingState, elapsedSeconds: number, warned: boolean): LengthVerdict {
  if (state !== "recording") return "none";
  if (elapsedSeconds >= MAX_RECORDING_SECONDS) return "limit";
  if (elapsedSeconds >= LENGTH_WARNING_SECONDS && !warned) return "warn";
  return "none";
}

/** Root mean square of time-domain bytes around 128. */
export function timeDomainRms(bytes: ArrayLike<number>): number {
  if (bytes.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < bytes.length; i++) {
    const v = ((bytes[i] ?? 128) - 128) / 128;
    sum += v * v;
  }
  return Math.sqrt(sum / bytes.length);
}

export interface SilenceState {
  since: number | null;
  warned: boolean;
}

export const NO_SILENCE: SilenceState = { since: null, warned: false };

/** One second's check: the next state and whether to warn now. */
export function silenceStep(
  state: SilenceState,
  rms: number,
  now: number,
  hidden: boolean,
): { state: SilenceState; warn: boolean } {
  if (hidden) return { state: { ...state, since: null }, warn: false };
  if (rms >= SILENCE_RMS) return { state: NO_SILENCE, warn: false };
  if (state.since === null) return { state: { ...state, since: now }, warn: false };
  if (!state.warned && now - state.since >= SILENCE_WARN_MS) return { state: { ...state, warned: true }, warn: true };
  return { state, warn: false };
}

/**
 * Checks the level once a second while recording and calls onSilence once per
 * silent stretch: an analyser's time-domain signal, or the last level a native
 * recorder reported.
 */
export function useSilenceCheck(
  recordingState: RecordingState,
  source: LevelSource | null,
  onSilence: () => void,
): void {
  const warn = useRef(onSilence);
  warn.current = onSilence;
  useEffect(() => {
    if (recordingState !== "recording" || !source) return;
    let state = NO_SILENCE;
    let readRms: () => number;
    if (isLevelFeed(source)) {
      readRms = () => source.rms;
    } else {
      const bytes = new Uint8Array(source.frequencyBinCount);
      readRms = () => {
        source.getByteTimeDomainData(bytes);
        return timeDomainRms(bytes);
      };
    }
    const timer = setInterval(() => {
      const step = silenceStep(state, readRms(), Date.now(), document.visibilityState === "hidden");
      state = step.state;
      if (step.warn) warn.current();
    }, 1000);
    return () => clearInterval(timer);
  }, [recordingState, source]);
}

/** "01 hrs 02 mins 05 secs" */
export function formatSaveDuration(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(s / 3600))} hrs ${two(Math.floor((s % 3600) / 60))} mins ${two(s % 60)} secs`;
}
