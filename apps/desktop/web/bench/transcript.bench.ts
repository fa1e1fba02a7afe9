// The session transcript and waveform, each beside its floor:
// - building the markup of 30,000 words of two speakers (target < 150 ms)
//   against escaping the words and joining them into one string;
// - a follow step per 150 ms tick (target < 2 ms) and a seek back over all
//   words, against a binary search that moves one attribute;
// - the peak loop over three hours at 3 kHz (32.4 million samples) against
//   one summing pass over the same array.
import { bench, describe } from "vitest";
import { buildTranscriptHtml, flattenTimings } from "../session/transcript/buildTranscriptHtml";
import { findWordAt, TranscriptFollower } from "../session/transcript/follow";
import { escapeHtml } from "../shell/lib/escapeHtml";
import { computePeaks } from "../session/waveform/peaks";
import { lectureWords } from "./lectureWords";

const WORDS = 30_000;
const words = lectureWords(WORDS);

describe("transcript markup of 30,000 words", () => {
  bench("buildTranscriptHtml", () => {
    buildTranscriptHtml(words, true, true, "Speaker {{num}}", {}, {});
  });
  bench("floor: escape and join the words", () => {
    const out: string[] = [];
    for (const w of words) out.push(escapeHtml(w.text));
    out.join(" ");
  });
});

const built = buildTranscriptHtml(words, true, true, "Speaker {{num}}", {}, {});
const timings = flattenTimings(built.blocks);
const root = document.createElement("div");
root.innerHTML = built.html;
const follower = new TranscriptFollower(root, timings);
const spans = Array.from(root.querySelectorAll<HTMLElement>("p.transcript-block > span"));
let tick = 0;
let floorTick = 0;
let floorActive: HTMLElement | null = null;

describe("following playback", () => {
  bench("follow step per 150 ms tick", () => {
    tick = (tick + 150) % (WORDS * 400);
    follower.follow(tick);
  });
  bench("floor: binary search moving one attribute", () => {
    floorTick = (floorTick + 150) % (WORDS * 400);
    const i = findWordAt(timings, floorTick);
    if (i < 0) return;
    floorActive?.removeAttribute("data-active-word");
    floorActive = spans[i]!;
    floorActive.setAttribute("data-active-word", "true");
  });
  bench(
    "seek back over all words",
    () => {
      follower.follow(WORDS * 400 - 200);
      follower.follow(50);
    },
    { iterations: 20 },
  );
});

// Three hours at 3 kHz, filled once.
const samples = new Float32Array(3 * 3600 * 3000);
for (let i = 0; i < samples.length; i++) samples[i] = Math.sin(i / 7) * ((i % 3000) / 3000);

describe("waveform peaks over 32.4 million samples", () => {
  bench("computePeaks", () => void computePeaks(samples), { iterations: 5 });
  bench(
    "floor: one summing pass",
    () => {
      let sum = 0;
      for (let i = 0; i < samples.length; i++) sum += samples[i]!;
      if (sum === 42) console.log(sum);
    },
    { iterations: 5 },
  );
});
