// Caption cues made on the device from the transcript words: an overlay text
// per time and a WebVTT track for fullscreen.
import { useEffect, useMemo, useState } from "react";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { splitSentences, toMilliseconds } from "../words/words";

export interface CaptionCue {
  text: string;
  startMs: number;
  endMs: number;
}

/** How long a caption stays up after its last word. */
export const CAPTION_LINGER_MS = 200;

export function buildCaptionCues(words: readonly TranscriptWord[]): CaptionCue[] {
  return splitSentences(words, { maxWords: 10, breakOnExclamation: true, breakOnQuestion: true }).map((s) => ({
    text: s.words
      .map((w) => w.text)
      .join(" ")
      .trim(),
    startMs: toMilliseconds(s.startTime),
    endMs: toMilliseconds(s.endTime),
  }));
}

const pad = (n: number, width: number) => String(n).padStart(width, "0");

export function formatVttTime(ms: number): string {
  const t = Math.max(0, Math.round(Number.isFinite(ms) ? ms : 0));
  const hours = Math.floor(t / 3_600_000);
  const seconds = Math.floor(t / 1000) % 3600;
  return `${pad(hours, 2)}:${pad(Math.floor(seconds / 60), 2)}:${pad(seconds % 60, 2)}.${pad(t % 1000, 3)}`;
}

// A cue's text is payload, never markup: entities for the three characters
// WebVTT reads as tags, and line breaks folded so a word cannot end the cue.
const cueText = (text: string) =>
  text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/\s*[\r\n]+\s*/g, " ");

export function buildWebVttText(cues: readonly CaptionCue[]): string {
  return (
    "WEBVTT\n\n" +
    cues.map((c) => `${formatVttTime(c.startMs)} --> ${formatVttTime(c.endMs)}\n${cueText(c.text)}`).join("\n\n")
  );
}

export function buildWebVtt(cues: readonly CaptionCue[]): string {
  return URL.createObjectURL(new Blob([buildWebVttText(cues)], { type: "text/vtt" }));
}

/** The track URL of the words' cues; the previous one is revoked on change and at the end. */
export function useCaptionTrackUrl(words: readonly TranscriptWord[]): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    const cues = buildCaptionCues(words);
    if (cues.length === 0) {
      setUrl(null);
      return;
    }
    const made = buildWebVtt(cues);
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [words]);
  return url;
}

/** The text of the last cue started at the time, while within 200 ms of its end. */
export function activeCaptionText(cues: readonly CaptionCue[], timeMs: number): string {
  let lo = 0;
  let hi = cues.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cues[mid]!.startMs <= timeMs) {
      found = mid;
      lo = mid + 1;
    } else hi = mid - 1;
  }
  if (found < 0) return "";
  const cue = cues[found]!;
  return timeMs - cue.endMs > CAPTION_LINGER_MS ? "" : cue.text;
}

export function useActiveCaption(words: readonly TranscriptWord[], timeMs: number): string {
  const cues = useMemo(() => buildCaptionCues(words), [words]);
  return activeCaptionText(cues, timeMs);
}

export const captionOverlaySizes = [
  { value: "small", text: "S", label: "session.captionSizeSmallAriaLabel", size: "1rem" },
  { value: "medium", text: "M", label: "session.captionSizeMediumAriaLabel", size: "1.25rem" },
  { value: "large", text: "L", label: "session.captionSizeLargeAriaLabel", size: "1.5rem" },
  { value: "xl", text: "XL", label: "session.captionSizeXlAriaLabel", size: "1.875rem" },
] as const;

export const captionPositions = [
  { value: "bottom", text: "session.captionPositionBottom", label: "session.captionPositionBottomAriaLabel" },
  { value: "top", text: "session.captionPositionTop", label: "session.captionPositionTopAriaLabel" },
] as const;

export type CaptionSize = (typeof captionOverlaySizes)[number]["value"];
export type CaptionPlace = (typeof captionPositions)[number]["value"];

/** Captions over the video: the user's choice, else on while the transcript panel is closed. */
export function captionsShown(isVideo: boolean, override: boolean | null, transcriptOpen: boolean): boolean {
  return isVideo && (override ?? !transcriptOpen);
}

/** The override stored when the user flips captions: null when the flip matches the default. */
export function toggledOverride(shown: boolean, transcriptOpen: boolean): boolean | null {
  const next = !shown;
  return next === !transcriptOpen ? null : next;
}
