import { describe, expect, it } from "vitest";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { buildTranscriptHtml, flattenTimings } from "./buildTranscriptHtml";
import { TranscriptFollower } from "./follow";
import { insertTranscript, splitTranscriptBlocks } from "./insertTranscript";

// Two speakers taking turns every 60 words, a sentence end every 23: 40 blocks or so.
const lecture = (n: number): TranscriptWord[] =>
  Array.from({ length: n }, (_, i) => ({
    text: i % 23 === 22 ? `w${i}.` : `w${i}`,
    start: i,
    end: i + 0.5,
    speaker_id: Math.floor(i / 60) % 2,
  }));

const build = (n = 600, speakers = true) => {
  const built = buildTranscriptHtml(lecture(n), speakers, speakers, "Speaker {{num}}", {}, {});
  return { html: built.html, timings: flattenTimings(built.blocks), blocks: built.blocks.length };
};

// Slices run when the test says so.
const manual = () => {
  const queue: (() => void)[] = [];
  return {
    schedule: (run: () => void) => {
      queue.push(run);
      return () => {
        const i = queue.indexOf(run);
        if (i >= 0) queue.splice(i, 1);
      };
    },
    step: () => queue.shift()?.(),
    drain: () => {
      while (queue.length > 0) queue.shift()!();
    },
    get waiting() {
      return queue.length;
    },
  };
};

const blockIds = (root: HTMLElement) => [...root.querySelectorAll("p.transcript-block")].map((p) => Number(p.id));
const spoken = (root: HTMLElement) =>
  [...root.querySelectorAll("p.transcript-block > span[data-spoken]")].map((s) => Number(s.id.split("-")[1]));
// The markup as one assignment gives it (the parser writes no-break spaces as entities).
const parsed = (html: string) => Object.assign(document.createElement("div"), { innerHTML: html }).innerHTML;
const range = (n: number) => Array.from({ length: n }, (_, i) => i);

describe("splitTranscriptBlocks", () => {
  it.each([
    ["with headers", true],
    ["without headers", false],
  ])("gives back the markup exactly, one block paragraph a chunk (%s)", (_, speakers) => {
    const { html, blocks } = build(600, speakers);
    const chunks = splitTranscriptBlocks(html);
    expect(chunks.map((c) => c.html).join("")).toBe(html);
    expect(chunks.map((c) => c.block)).toEqual(range(blocks));
    for (const c of chunks) {
      expect(c.html.match(/class="transcript-block"/g)).toHaveLength(1);
      expect(c.html.includes(`id="${c.block}-header"`)).toBe(speakers);
    }
  });

  it("keeps markup it does not know as one chunk", () => {
    expect(splitTranscriptBlocks("<b>plain</b>")).toEqual([{ block: 0, html: "<b>plain</b>" }]);
    expect(splitTranscriptBlocks("")).toEqual([]);
  });
});

describe("insertTranscript", () => {
  it.each([
    ["the start", 0],
    ["the middle", 300],
    ["the end", 599],
  ])("from %s: the block at the time is in the first frame, and the end holds the markup exactly", (_, word) => {
    const { html, timings, blocks } = build();
    const root = document.createElement("div");
    const clock = manual();
    const anchor = timings[word]!.blockIndex;
    let done = 0;
    const insertion = insertTranscript(root, html, {
      anchorBlock: anchor,
      firstChars: 2000,
      sliceChars: 2000,
      schedule: clock.schedule,
      onDone: () => done++,
    });
    const first = blockIds(root);
    expect(first).toContain(anchor);
    expect(first.length).toBeLessThan(blocks / 2);
    // Contiguous around the anchor, in markup order.
    expect(first).toEqual(range(first.length).map((i) => first[0]! + i));
    expect(insertion.done).toBe(false);
    clock.drain();
    expect(root.innerHTML === parsed(html)).toBe(true);
    expect(insertion.done).toBe(true);
    expect(done).toBe(1);
  });

  it("a seek to a block not inserted yet inserts it at once and marks every word up to it, none twice", () => {
    const { html, timings } = build();
    const root = document.createElement("div");
    const clock = manual();
    const insertion = insertTranscript(root, html, {
      anchorBlock: 0,
      firstChars: 2000,
      sliceChars: 2000,
      schedule: clock.schedule,
      onInserted: (blocks) => follower.adopt(blocks),
    });
    const follower = new TranscriptFollower(root, timings, { ensureBlock: (b) => insertion.ensureBlock(b) });
    follower.follow(0, true);
    expect(root.querySelector(`[id="${timings[500]!.blockIndex}"]`)).toBeNull();

    const active = follower.follow(500_100);
    expect(active?.id).toBe(`${timings[500]!.blockIndex}-500`);
    expect(active?.hasAttribute("data-active-word")).toBe(true);
    expect(insertion.done).toBe(false);

    clock.drain();
    expect(spoken(root)).toEqual(range(501));
    expect(root.querySelectorAll("[data-active-word]")).toHaveLength(1);
    const headers = [...root.querySelectorAll(".transcript-header")];
    const spokenHeaders = headers.filter((h) => h.hasAttribute("data-spoken")).length;
    expect(spokenHeaders).toBe(timings[500]!.blockIndex + 1);
    // No word lost or doubled once every block is in.
    expect(root.querySelectorAll("p.transcript-block > span")).toHaveLength(600);
  });

  it("follow ticks before completion mark words in blocks that arrive later", () => {
    const { html, timings } = build();
    const root = document.createElement("div");
    const clock = manual();
    // Start in the middle: the blocks before it come later.
    const insertion = insertTranscript(root, html, {
      anchorBlock: timings[300]!.blockIndex,
      firstChars: 2000,
      sliceChars: 2000,
      schedule: clock.schedule,
      onInserted: (blocks) => follower.adopt(blocks),
    });
    const follower = new TranscriptFollower(root, timings, { ensureBlock: (b) => insertion.ensureBlock(b) });
    follower.follow(300_000, true);
    clock.step();
    follower.follow(301_000);
    // A seek back while the start is still pending.
    follower.follow(5_100);
    expect(insertion.done).toBe(false);
    clock.drain();
    expect(spoken(root)).toEqual(range(6));
    expect(root.querySelector("[data-active-word]")!.id).toBe("0-5");
    expect([...root.querySelectorAll(".transcript-header[data-spoken]")].map((h) => h.id)).toEqual(["0-header"]);
  });

  it("a new markup replaces a half-inserted one: the old slices never run into it", () => {
    const a = build(600);
    const b = build(120, false);
    const root = document.createElement("div");
    const clock = manual();
    const first = insertTranscript(root, a.html, { firstChars: 2000, sliceChars: 2000, schedule: clock.schedule });
    clock.step();
    first.cancel();
    first.ensureBlock(20);
    first.finish();
    const second = insertTranscript(root, b.html, { firstChars: 500, sliceChars: 500, schedule: clock.schedule });
    clock.drain();
    expect(root.innerHTML === parsed(b.html)).toBe(true);
    expect(second.done).toBe(true);
    expect(first.done).toBe(false);
  });
});
