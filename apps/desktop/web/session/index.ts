// The session viewer's entry: what other areas may use (the declaration for the shell is in area.ts).
import { lazy } from "react";

export { sessionArea } from "./area";
export { nearestWordIndex, sentenceAtWord, splitSentences, toMilliseconds } from "./words/words";
export { useSpeakerCustomisationStore, type SpeakerCustomisation } from "./words/speakerStore";
// Playback of one media address and its waveform, for the live area's review.
export { usePlaybackMedia, type PlaybackMedia } from "./playback/usePlaybackMedia";
export type { WaveformScrubberProps } from "./waveform/WaveformScrubber";
export const WaveformScrubber = lazy(() =>
  import("./waveform/WaveformScrubber").then((m) => ({ default: m.WaveformScrubber })),
);
