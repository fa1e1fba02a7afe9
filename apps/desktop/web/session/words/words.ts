// Word times and sentences shared by the transcript, captions and bookmarks.
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";

/** Times under 1,000,000 are seconds, larger ones milliseconds. */
export const toMilliseconds = (value: number): number => (value < 1_000_000 ? value * 1000 : value);

export interface SentenceOptions {
  maxWords?: number;
  breakOnExclamation?: boolean;
  breakOnQuestion?: boolean;
}

export interface Sentence {
  startIndex: number;
  endIndex: number;
  startTime: number;
  endTime: number;
  words: TranscriptWord[];
}

// "Dr." and "Mr." are taken for abbreviations; "etc.." is not a full stop.
const endsSentence = (text: string) => text.length > 3 && text.endsWith(".") && !text.endsWith("..");

export function splitSentences(words: readonly TranscriptWord[], options: SentenceOptions = {}): Sentence[] {
  const sentences: Sentence[] = [];
  let start = 0;
  words.forEach((word, i) => {
    const text = word.text;
    const count = i - start + 1;
    const closes =
      (text !== "" && endsSentence(text)) ||
      (options.breakOnExclamation === true && text.endsWith("!")) ||
      (options.breakOnQuestion === true && text.endsWith("?")) ||
      (options.maxWords !== undefined && count >= options.maxWords) ||
      i === words.length - 1;
    if (!closes) return;
    const part = words.slice(start, i + 1);
    sentences.push({ startIndex: start, endIndex: i, startTime: part[0]!.start, endTime: word.end, words: part });
    start = i + 1;
  });
  return sentences;
}

/** The word whose start is nearest the time; the earlier one on a tie. */
export function nearestWordIndex(words: readonly TranscriptWord[], timeMs: number): number | null {
  let best: number | null = null;
  let bestDistance = Infinity;
  words.forEach((w, i) => {
    const d = Math.abs(toMilliseconds(w.start) - timeMs);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  });
  return best;
}

export function sentenceAtWord(
  words: readonly TranscriptWord[],
  wordIndex: number | null | undefined,
  timeMs: number | null | undefined,
): { text: string; displayTimeMs: number } | null {
  if (words.length === 0) return null;
  const index =
    wordIndex !== null && wordIndex !== undefined
      ? wordIndex
      : timeMs !== null && timeMs !== undefined
        ? nearestWordIndex(words, timeMs)
        : null;
  if (index === null || index < 0 || index >= words.length || !Number.isInteger(index)) return null;
  const word = words[index]!;
  const sentence = splitSentences(words).find((s) => s.startIndex <= index && index <= s.endIndex);
  const text = sentence
    ? sentence.words
        .map((w) => w.text)
        .join(" ")
        .trim()
    : word.text;
  return { text, displayTimeMs: toMilliseconds(word.start) };
}

/** Distinct speakers among the words that name one, compared as text; none without words. */
export function speakerCount(words: readonly TranscriptWord[]): number | null {
  if (words.length === 0) return null;
  const ids = new Set<string>();
  for (const w of words) if (w.speaker_id !== undefined && w.speaker_id !== null) ids.add(String(w.speaker_id));
  return ids.size;
}
