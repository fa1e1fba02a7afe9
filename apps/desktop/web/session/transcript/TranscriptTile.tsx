// What the viewer keeps for its transcript tile: the display switches, the
// cache lookup under the current key, and the panel fed by the playback time.
import { useCallback, useMemo, useState } from "react";
import { useCurrentTimeMs } from "../playback/CurrentTimeContext";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { useTranscriptCacheStore } from "../caches/persistedCaches";
import type { WordTiming } from "./buildTranscriptHtml";
import { TranscriptPanel, type TranscriptPanelProps } from "./TranscriptPanel";

/**
 * The cache key: voice, word count, names and colours, then both switches and
 * the display language, so each of these takes effect while an entry exists.
 */
export function transcriptCacheKey(
  voiceId: string,
  words: readonly TranscriptWord[],
  names: Readonly<Record<string, string>>,
  colours: Readonly<Record<string, string>>,
  showSpeakers: boolean,
  showTimestamps: boolean,
  language: string,
): string {
  return `${voiceId}-${words.length}-${JSON.stringify(names)}-${JSON.stringify(colours)}-s${showSpeakers ? 1 : 0}-t${showTimestamps ? 1 : 0}-${language}`;
}

export function useTranscriptSettings() {
  const [showSpeakers, setShowSpeakers] = useState(true);
  const [showTimestamps, setShowTimestamps] = useState(true);
  const [autoScroll, setAutoScroll] = useState(true);
  return {
    showSpeakers,
    setShowSpeakers,
    showTimestamps,
    setShowTimestamps,
    autoScroll,
    setAutoScroll,
  };
}

/** The cached markup of the session under the key, looked up again after each store. */
export function useTranscriptCache(sessionId: string, key: string) {
  const [stored, setStored] = useState(0);
  const cached = useMemo(
    () => useTranscriptCacheStore.getState().get(sessionId, key),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `stored` makes the lookup run again once newly built markup is in the cache.
    [sessionId, key, stored],
  );
  const onTranscriptBuilt = useCallback(
    (html: string, timings: WordTiming[], detected: string[]) => {
      useTranscriptCacheStore.getState().set(sessionId, key, html, timings, detected);
      setStored((n) => n + 1);
    },
    [sessionId, key],
  );
  return { cached, onTranscriptBuilt };
}

/** The panel in the main window, following the viewer's playback time. */
export function LiveTranscriptPanel(props: Omit<TranscriptPanelProps, "currentTimeMs">) {
  const currentTimeMs = useCurrentTimeMs();
  return <TranscriptPanel {...props} currentTimeMs={currentTimeMs} />;
}
