import { describe, expect, it, beforeEach, vi } from "vitest";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { buildTranscriptHtml, flattenTimings, sanitiseSpeakerColour } from "./buildTranscriptHtml";
import { findWordAt, followScrollDelta, TranscriptFollower, visibleBand, wordIndexOfSpan } from "./follow";
import { useTranscriptCacheStore, withEntry, writeBounded } from "../caches/persistedCaches";

const LABEL = "Speaker {{num}}";
const words = (n: number, at: (i: number) => Partial<TranscriptWord> = () => ({})): TranscriptWord[] =>
  Array.from({ length: n }, (_, i) => ({ text: `w${i}`, start: i, end: i + 0.5, speaker_id: "spk_0", ...at(i) }));
const blockSizes = (html: string) =>
  [...new DOMParser().parseFromString(html, "text/html").querySelectorAll(".transcript-block")].map(
    (b) => b.children.length,
  );
const headers = (html: string) =>
  [...new DOMParser().parseFromString(html, "text/html").querySelectorAll(".transcript-header")].map(
    (h) => h.textContent,
  );

describe("buildTranscriptHtml", () => {
  it("cuts a speaker's run at sentence ends once 20 words are held, a header per block", () => {
    const list = words(50, (i) => (i === 21 || i === 44 ? { text: `end${i}.` } : {}));
    const out = buildTranscriptHtml(list, true, true, LABEL, {}, {});
    expect(blockSizes(out.html)).toEqual([22, 23, 5]);
    expect(headers(out.html).map((h) => h!.split("\u00a0")[0])).toEqual(["Speaker 1", "Speaker 1", "Speaker 1"]);
    expect(out.detectedSpeakers).toEqual(["spk_0"]);
    expect(out.wordToBlock.get(22)).toBe(1);
    expect(flattenTimings(out.blocks).map((w) => w.globalIndex)).toEqual(list.map((_, i) => i));
    const bare = buildTranscriptHtml(list, false, false, LABEL, {}, {});
    expect(bare.html).not.toContain("transcript-header");
  });

  it.each([
    ["a word ending in three full stops does not close a block", "and...", [30]],
    ["etc. does", "etc.", [26, 4]],
    ["a lone full stop does", ".", [26, 4]],
  ])("%s", (_name, text, sizes) => {
    const list = words(30, (i) => (i === 25 ? { text } : {}));
    expect(blockSizes(buildTranscriptHtml(list, true, false, LABEL, {}, {}).html)).toEqual(sizes);
  });

  it("compares speaker ids strictly and labels text ids as they are", () => {
    const mixed = buildTranscriptHtml(
      words(2, (i) => ({ speaker_id: i === 0 ? 1 : "1" })),
      true,
      false,
      LABEL,
      {},
      {},
    );
    expect(blockSizes(mixed.html)).toEqual([1, 1]);
    expect(headers(mixed.html)).toEqual(["Speaker 2", "Speaker 2"]);
    const named = buildTranscriptHtml(
      words(2, (i) => ({ speaker_id: i === 0 ? "A" : "B" })),
      true,
      false,
      LABEL,
      {},
      {},
    );
    expect(headers(named.html)).toEqual(["Speaker A", "Speaker B"]);
    expect(named.detectedSpeakers).toEqual(["A", "B"]);
  });

  it("writes the timestamp alone, and names and words only as text", () => {
    const list: TranscriptWord[] = [
      { text: `<img src=x onerror="alert(1)">`, start: 65, end: 66, speaker_id: 0 },
      { text: "it's & <b>", start: 66, end: 67 },
    ];
    const timeOnly = buildTranscriptHtml(list, false, true, LABEL, {}, {});
    expect(headers(timeOnly.html)).toEqual(["1:05"]);
    const long = "<script>".repeat(1250);
    const out = buildTranscriptHtml(list, true, true, LABEL, { "0": long }, {});
    const doc = new DOMParser().parseFromString(out.html, "text/html");
    expect(doc.querySelector("img, script, b")).toBeNull();
    expect(doc.querySelector(".transcript-header span")!.textContent).toBe(long);
    expect(doc.getElementById("0-0")!.textContent).toBe(`<img src=x onerror="alert(1)"> `);
    expect(doc.getElementById("0-1")!.textContent).toBe("it's & <b> ");
  });

  it("uses a custom colour only in an accepted form", () => {
    const style = (colour: string) =>
      new DOMParser()
        .parseFromString(buildTranscriptHtml(words(1), true, false, LABEL, {}, { spk_0: colour }).html, "text/html")
        .querySelector(".transcript-header span")!
        .getAttribute("style");
    expect(style("#abc")).toBe("color: #abc; font-weight: 600");
    expect(style("red; background: url(x)")).toBe("font-weight: 600");
  });
});

describe("sanitiseSpeakerColour", () => {
  it.each([
    ["#abc", "#abc"],
    [" #A1B2C3D4 ", "#A1B2C3D4"],
    ["var(--color-speaker-3)", "var(--color-speaker-3)"],
    ["rgb(1, 2, 3)", "rgb(1, 2, 3)"],
    ["HSLA(10 20% 30% / 0.5)", "HSLA(10 20% 30% / 0.5)"],
    ["red", null],
    ["url(https://x/y.png)", null],
    ["#ab", null],
    ["#abcdefabc", null],
    ["var(--x);color:red", null],
    ["rgb(1,2,3) ; x", null],
    ["expression(alert(1))", null],
  ])("%s → %s", (input, expected) => {
    expect(sanitiseSpeakerColour(input)).toBe(expected);
  });
});

describe("following", () => {
  const setup = (list: TranscriptWord[]) => {
    const built = buildTranscriptHtml(list, true, false, LABEL, {}, {});
    const root = document.createElement("div");
    root.innerHTML = built.html;
    const timings = flattenTimings(built.blocks);
    return { root, timings, follower: new TranscriptFollower(root, timings) };
  };
  const spoken = (root: HTMLElement) =>
    [...root.querySelectorAll("p.transcript-block > span[data-spoken]")].map((s) => Number(s.id.split("-")[1]));

  it("keeps the word in a gap, and a seek back unmarks the words and emptied headers", () => {
    // Five speakers' blocks of 30 words; each word lasts 0.5 s of its 1 s slot.
    const list = words(150, (i) => ({ speaker_id: Math.floor(i / 30) }));
    const { root, follower } = setup(list);
    follower.follow(100_200);
    expect(root.querySelector("[data-active-word]")!.id).toBe("3-100");
    follower.follow(100_700); // between words 100 and 101
    expect(root.querySelector("[data-active-word]")!.id).toBe("3-100");
    expect(spoken(root)).toHaveLength(101);
    expect(root.querySelectorAll(".transcript-header[data-spoken]")).toHaveLength(4);
    follower.follow(10_100);
    expect(spoken(root)).toEqual(Array.from({ length: 11 }, (_, i) => i));
    expect([...root.querySelectorAll(".transcript-header[data-spoken]")].map((h) => h.id)).toEqual(["0-header"]);
    expect(root.querySelectorAll("[data-active-word]")).toHaveLength(1);
  });

  it("never throws on words out of order or overlapping", () => {
    const list = words(40, (i) => ({ start: (i * 7919) % 40, end: ((i * 7919) % 40) + 3 }));
    const { follower, timings } = setup(list);
    for (const t of [-5, 0, 3_000, 39_000, 1e9, Number.NaN]) expect(() => follower.follow(t)).not.toThrow();
    expect(findWordAt([], 5)).toBe(-1);
    expect(findWordAt(timings, -1)).toBe(-1);
  });

  it("reads the word index of a clicked span, not of a header", () => {
    const { root } = setup(words(3));
    expect(wordIndexOfSpan(root.querySelector('[id="0-2"]'))).toBe(2);
    expect(wordIndexOfSpan(root.querySelector(".transcript-header span"))).toBeNull();
    const odd = document.createElement("span");
    odd.id = "a-b-c";
    expect(wordIndexOfSpan(odd)).toBeNull();
  });
});

describe("transcript cache", () => {
  beforeEach(() => {
    localStorage.clear();
    useTranscriptCacheStore.getState().clear();
  });
  const timing = [{ globalIndex: 0, startMs: 0, endMs: 10, blockIndex: 0 }];

  it("keeps five sessions, replacing a session's entry and evicting the oldest", () => {
    vi.useFakeTimers();
    try {
      const store = useTranscriptCacheStore.getState();
      for (let i = 1; i <= 6; i++) {
        vi.setSystemTime(1000 * i);
        store.set(`s${i}`, "k", `<p>${i}</p>`, timing, []);
      }
      vi.setSystemTime(9000);
      store.set("s3", "k2", "<p>again</p>", timing, ["0"]);
      const ids = useTranscriptCacheStore.getState().cache.map((e) => e.sessionId);
      expect(ids.sort()).toEqual(["s2", "s3", "s4", "s5", "s6"]);
      expect(store.get("s3", "k")).toBeNull();
      expect(store.get("s3", "k2")).toEqual({ html: "<p>again</p>", wordTimestamps: timing, detectedSpeakers: ["0"] });
      const stored = JSON.parse(localStorage.getItem("cv-transcript-cache")!);
      expect(stored.state.cache).toHaveLength(5);
    } finally {
      vi.useRealTimers();
    }
  });

  it("treats timings that do not parse as a miss", () => {
    useTranscriptCacheStore.setState({
      cache: [
        {
          sessionId: "a",
          html: "<p/>",
          wordTimestampsJson: "{oops",
          detectedSpeakers: [],
          inputHash: "k",
          cachedAt: 1,
        },
        {
          sessionId: "b",
          html: "<p/>",
          wordTimestampsJson: '[{"x":1}]',
          detectedSpeakers: [],
          inputHash: "k",
          cachedAt: 1,
        },
      ],
    });
    expect(useTranscriptCacheStore.getState().get("a", "k")).toBeNull();
    expect(useTranscriptCacheStore.getState().get("b", "k")).toBeNull();
  });

  it("drops the oldest on a refused write, retries once, then keeps memory only; never stores 1 MB", () => {
    const entries = [1, 2, 3].map((n) => ({ sessionId: `s${n}`, cachedAt: n }));
    const writes: string[] = [];
    const refusing = (times: number) => ({
      getItem: () => null,
      removeItem: () => undefined,
      setItem: (_k: string, v: string) => {
        writes.push(v);
        if (writes.length <= times) throw new DOMException("full", "QuotaExceededError");
      },
    });
    const log = { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
    writeBounded(refusing(1), "k", entries, () => true, log);
    expect(JSON.parse(writes[1]!).state.cache.map((e: { sessionId: string }) => e.sessionId)).toEqual(["s2", "s3"]);
    writes.length = 0;
    writeBounded(refusing(5), "k", entries, () => true, log);
    expect(writes).toHaveLength(2);
    expect(log.warn).toHaveBeenCalledTimes(1);

    const store = useTranscriptCacheStore.getState();
    store.set("big", "k", "x".repeat(1_000_001), timing, []);
    expect(store.get("big", "k")?.html).toHaveLength(1_000_001);
    expect(JSON.parse(localStorage.getItem("cv-transcript-cache")!).state.cache).toEqual([]);
    expect(withEntry(entries, { sessionId: "s1", cachedAt: 9 }).map((e) => e.cachedAt)).toEqual([2, 3, 9]);
  });
});

describe("the part of the transcript a reader sees", () => {
  const box = (top: number, bottom: number, left = 0, right = 600) => ({ top, bottom, left, right });
  it.each<[string, ReturnType<typeof box>[], { top: number; bottom: number }]>([
    ["no bar", [], { top: 0, bottom: 400 }],
    ["a bar over the lowest quarter", [box(300, 400, 30, 570)], { top: 0, bottom: 300 }],
    ["a bar over the top edge", [box(-20, 60)], { top: 60, bottom: 400 }],
    ["a bar beside the tile", [box(300, 400, 700, 900)], { top: 0, bottom: 400 }],
    ["a bar below the tile", [box(420, 480)], { top: 0, bottom: 400 }],
  ])("%s", (_case, covers, band) => expect(visibleBand(box(0, 400), covers)).toEqual(band));

  it.each<[string, { top: number; bottom: number }, number]>([
    ["in the middle 60 % of what is visible", { top: 140, bottom: 160 }, 0],
    ["below it, under where the bar begins", { top: 290, bottom: 310 }, 150],
    ["above it", { top: 10, bottom: 30 }, -130],
  ])("a word %s scrolls by %i", (_case, word, delta) =>
    expect(followScrollDelta(word, { top: 0, bottom: 300 })).toBe(delta),
  );
});
