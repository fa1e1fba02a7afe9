// The transcript as one HTML text of speaker blocks: building it as a string
// and inserting it once keeps a long transcript cheap (no element per word
// is made by script).
import { formatDurationMs } from "@shell/lib/format";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { escapeHtml } from "@shell/lib/escapeHtml";
import { toMilliseconds } from "../words/words";

export interface WordTimestamp {
  globalIndex: number;
  startMs: number;
  endMs: number;
}

export interface WordTiming extends WordTimestamp {
  blockIndex: number;
}

export interface SpeakerBlock {
  speakerId?: string | number;
  speakerNum: number | string;
  speakerTime: string;
  speakerColourIndex: number;
  blockIndex: number;
  wordTimestamps: WordTimestamp[];
}

export interface BuiltTranscript {
  html: string;
  blocks: SpeakerBlock[];
  wordToBlock: Map<number, number>;
  detectedSpeakers: string[];
}

/** The speaker name's class by speaker number modulo 10; shown in the dark theme only. */
export const speakerLabelClasses: readonly string[] = Array.from({ length: 10 }, () => "text-surface-white");

export const speakerColourOptions: readonly string[] = [
  "var(--color-surface-white)",
  ...Array.from({ length: 10 }, (_, i) => `var(--color-speaker-${i + 1})`),
];

const HEX = /^#[0-9a-fA-F]{3,8}$/;
const VAR = /^var\(--[A-Za-z0-9-]+\)$/;
const FUNC = /^(rgb|hsl)a?\([0-9\s.,%/]*\)$/i;

/** The colour when it is a hex, var(--…), rgb()/hsl() form; anything else (names, url()) is refused. */
export function sanitiseSpeakerColour(colour: string | null | undefined): string | null {
  if (typeof colour !== "string") return null;
  const c = colour.trim();
  return HEX.test(c) || VAR.test(c) || FUNC.test(c) ? c : null;
}

const TRAILING_DIGITS = /(\d+)$/;
const NEEDS_ESCAPE = /[&<>"']/;
// Most words hold nothing to escape: skip the five replacements for them.
const escapeWord = (text: string) => (NEEDS_ESCAPE.test(text) ? escapeHtml(text) : text);
const NBSP4 = "\u00a0\u00a0\u00a0\u00a0";

function speakerNumbers(s: string | number | undefined): { colour: number; num: number | string } {
  if (typeof s === "number") return { colour: s, num: s + 1 };
  if (typeof s === "string") {
    const m = TRAILING_DIGITS.exec(s);
    if (m) return { colour: Number(m[1]), num: Number(m[1]) + 1 };
    return { colour: 0, num: s };
  }
  return { colour: 0, num: "" };
}

// A run closes at a sentence end once it holds 20 words ("..." does not end a sentence).
const endsRun = (text: string) => text.endsWith(".") && !text.endsWith("..");
const RUN_WORDS = 20;

export function buildTranscriptHtml(
  words: readonly TranscriptWord[],
  showSpeakers: boolean,
  showTimestamps: boolean,
  labelTemplate: string,
  names: Readonly<Record<string, string>>,
  colours: Readonly<Record<string, string>>,
): BuiltTranscript {
  const parts: string[] = [];
  const blocks: SpeakerBlock[] = [];
  const wordToBlock = new Map<number, number>();
  const detected: string[] = [];
  const seen = new Set<string>();
  let speaker: string | number | undefined;
  let run: WordTimestamp[] = [];

  const close = () => {
    if (run.length === 0) return;
    const b = blocks.length;
    const key = speaker === undefined ? "" : String(speaker);
    if (key !== "" && !seen.has(key)) {
      seen.add(key);
      detected.push(key);
    }
    const { colour, num } = speakerNumbers(speaker);
    const named = key !== "" && Object.hasOwn(names, key) ? names[key] : "";
    const name = named ? named : labelTemplate.replace("{{num}}", String(num));
    const time = formatDurationMs(run[0]!.startMs);
    if ((showSpeakers || showTimestamps) && speaker !== undefined) {
      let header = `<p id="${b}-header" class="transcript-header">`;
      if (showSpeakers) {
        const custom = key !== "" && Object.hasOwn(colours, key) ? sanitiseSpeakerColour(colours[key]) : null;
        header += custom
          ? `<span style="color: ${custom}; font-weight: 600">${escapeHtml(name)}</span>`
          : `<span class="${speakerLabelClasses[((colour % 10) + 10) % 10]}" style="font-weight: 600">${escapeHtml(name)}</span>`;
        if (showTimestamps) header += `${NBSP4}-${NBSP4}${time}`;
      } else header += time;
      parts.push(header, "</p>");
    }
    parts.push(`<p id="${b}" class="transcript-block">`);
    for (let i = 0; i < run.length; i++) {
      const w = run[i]!;
      wordToBlock.set(w.globalIndex, b);
      parts.push(`<span id="${b}-${w.globalIndex}">${escapeWord(words[w.globalIndex]!.text)} </span>`);
    }
    parts.push("</p>");
    blocks.push({
      ...(speaker === undefined ? {} : { speakerId: speaker }),
      speakerNum: num,
      speakerTime: time,
      speakerColourIndex: ((colour % 10) + 10) % 10,
      blockIndex: b,
      wordTimestamps: run,
    });
    run = [];
  };

  for (let i = 0; i < words.length; i++) {
    const word = words[i]!;
    const id = word.speaker_id ?? undefined;
    if (id !== undefined && id !== speaker && run.length > 0) close();
    if (id !== undefined) speaker = id;
    run.push({ globalIndex: i, startMs: toMilliseconds(word.start), endMs: toMilliseconds(word.end) });
    if (endsRun(word.text) && run.length >= RUN_WORDS) close();
  }
  close();
  return { html: parts.join(""), blocks, wordToBlock, detectedSpeakers: detected };
}

/** The timings of all blocks in word order, each with its block. */
export function flattenTimings(blocks: readonly SpeakerBlock[]): WordTiming[] {
  const out: WordTiming[] = [];
  for (const b of blocks) for (const w of b.wordTimestamps) out.push({ ...w, blockIndex: b.blockIndex });
  return out;
}
