// The viewer's transcript: the words shown with their speakers, the markup
// cached per display, the caption track and the downloads made from them.
import { useMemo } from "react";
import { useTranslation } from "@shell/i18n";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import type { useSessionLayout } from "../layout/useSessionLayout";
import { transcriptCacheKey, useTranscriptCache } from "../transcript/TranscriptTile";
import { captionsShown, useCaptionTrackUrl } from "../video/captions";
import { speakerCount } from "../words/words";
import { useViewerExports } from "./exports";
import { useViewerPage } from "./viewerPageStore";
import type { SessionViewerProps } from "./viewerTypes";

export const NO_WORDS: TranscriptWord[] = [];

export interface ViewerTranscriptInput {
  words: TranscriptWord[];
  activeVoiceId: string;
  layout: ReturnType<typeof useSessionLayout>;
}

export function useViewerTranscript(
  props: SessionViewerProps,
  { words, activeVoiceId, layout }: ViewerTranscriptInput,
) {
  const { i18n } = useTranslation();
  const { session: s } = props;
  const showSpeakers = useViewerPage((p) => p.showSpeakers);
  const showTimestamps = useViewerPage((p) => p.showTimestamps);
  const { names: speakerNames, colours: speakerColours } = props.speakers;
  const cacheKey = transcriptCacheKey(
    activeVoiceId,
    words,
    speakerNames,
    speakerColours,
    showSpeakers,
    showTimestamps,
    i18n.language,
  );
  const cache = useTranscriptCache(s.sessionId, cacheKey);
  const speakerIds = useMemo(() => {
    const seen = new Set<string>();
    for (const w of words) if (w.speaker_id !== undefined && w.speaker_id !== null) seen.add(String(w.speaker_id));
    return [...seen];
  }, [words]);
  const transcriptOpen = layout.activePanelIds.includes("transcript");
  const showCaptions = captionsShown(s.isVideo, layout.captionOverlayOverride, transcriptOpen);
  const captionTrackUrl = useCaptionTrackUrl(s.isVideo ? words : NO_WORDS);
  const exports = useViewerExports(s.title);
  const html = cache.cached?.html ?? null;
  const pending = exports.pendingKey?.startsWith("transcript-")
    ? (exports.pendingKey.slice("transcript-".length) as "text" | "pdf" | "docx")
    : null;
  const speakers = useMemo(() => speakerCount(s.transcript), [s.transcript]);
  return {
    speakerNames,
    speakerColours,
    cache,
    speakerIds,
    transcriptOpen,
    showCaptions,
    captionTrackUrl,
    exports,
    html,
    pending,
    speakers,
  };
}
