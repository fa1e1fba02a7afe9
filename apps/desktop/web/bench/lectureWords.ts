// A long lecture's words for the transcript benchmarks: two speakers taking
// turns every 300 words, a sentence end every 23 words, 0.4 s a word.
import type { TranscriptWord } from "../data/sessionDetail/sessionMedia";

const VOCAB = "today we look at motion forces act on bodies does friction count as a force yes".split(" ");

export const lectureWords = (count: number): TranscriptWord[] =>
  Array.from({ length: count }, (_, i) => ({
    text: i % 23 === 22 ? `${VOCAB[i % VOCAB.length]}.` : VOCAB[i % VOCAB.length]!,
    start: i * 0.4,
    end: i * 0.4 + 0.3,
    speaker_id: Math.floor(i / 300) % 2,
  }));
