// A caption view's size and auto-scroll, remembered under the caller's keys.
// Storage that fails never fails the view: reads give the defaults, writes
// are dropped and the choice still applies in memory.
import { useCallback, useState } from "react";
import {
  readCaptionAutoScroll,
  readCaptionSizeClass,
  type CaptionSizeClass,
} from "../../../media/captions/captionVocabulary";

function readKey(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeKey(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Dropped: the in-memory choice still applies.
  }
}

export interface CaptionDisplayPrefs {
  fontSize: CaptionSizeClass;
  setFontSize: (size: CaptionSizeClass) => void;
  autoScroll: boolean;
  toggleAutoScroll: () => void;
}

export function useCaptionDisplayPrefs(sizeKey: string, autoScrollKey: string): CaptionDisplayPrefs {
  const [fontSize, setSize] = useState<CaptionSizeClass>(() => readCaptionSizeClass(readKey(sizeKey)));
  const [autoScroll, setAutoScroll] = useState(() => readCaptionAutoScroll(readKey(autoScrollKey)));
  const setFontSize = useCallback(
    (size: CaptionSizeClass) => {
      setSize(size);
      writeKey(sizeKey, size);
    },
    [sizeKey],
  );
  const toggleAutoScroll = useCallback(() => {
    setAutoScroll((on) => {
      writeKey(autoScrollKey, on ? "false" : "true");
      return !on;
    });
  }, [autoScrollKey]);
  return { fontSize, setFontSize, autoScroll, toggleAutoScroll };
}
