// The video tile in the main window: captions follow the playback time.
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { useCurrentTimeMs } from "../playback/CurrentTimeContext";
import { useActiveCaption, type CaptionPlace, type CaptionSize } from "./captions";
import { VideoPanel } from "./VideoPanel";

const NO_WORDS: TranscriptWord[] = [];

export function LiveVideoPanel(p: {
  mediaElement: HTMLMediaElement | null;
  words: readonly TranscriptWord[];
  showCaptions: boolean;
  fontSize: CaptionSize;
  position: CaptionPlace;
  captionTrackUrl: string | null;
}) {
  const time = useCurrentTimeMs();
  const text = useActiveCaption(p.showCaptions ? p.words : NO_WORDS, time);
  return (
    <VideoPanel
      mediaElement={p.mediaElement}
      captionTrackUrl={p.captionTrackUrl}
      captionOverlay={{ activeSentence: text, fontSize: p.fontSize, position: p.position, visible: p.showCaptions }}
    />
  );
}
