import { beforeEach, describe, expect, it } from "vitest";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { nearestWordIndex, sentenceAtWord, speakerCount, splitSentences, toMilliseconds } from "./words";
import { speakerMaps, useSpeakerCustomisationStore } from "./speakerStore";

const w = (text: string, start = 0, speaker_id?: string | number): TranscriptWord => ({
  text,
  start,
  end: start + 0.4,
  speaker_id,
});

describe("word helpers", () => {
  it.each([
    [12.5, 12_500],
    [1_500_000, 1_500_000],
    [999_999, 999_999_000],
  ])("%d reads as %d ms", (v, ms) => expect(toMilliseconds(v)).toBe(ms));

  it("a three-character word with a full stop does not end a sentence", () => {
    const words = [w("Mr."), w("Smith"), w("arrived."), w("Then")];
    expect(sentenceAtWord(words, 1, null)).toEqual({ text: "Mr. Smith arrived.", displayTimeMs: 0 });
    expect(splitSentences(words).map((s) => [s.startIndex, s.endIndex])).toEqual([
      [0, 2],
      [3, 3],
    ]);
  });

  it.each([
    [{}, [[0, 2]]],
    [
      { breakOnQuestion: true },
      [
        [0, 0],
        [1, 2],
      ],
    ],
    [
      { breakOnExclamation: true },
      [
        [0, 1],
        [2, 2],
      ],
    ],
    [
      { maxWords: 2 },
      [
        [0, 1],
        [2, 2],
      ],
    ],
  ])("options %j split as %j", (options, ranges) => {
    const words = [w("Why?"), w("Stop!"), w("ok..")];
    expect(splitSentences(words, options).map((s) => [s.startIndex, s.endIndex])).toEqual(ranges);
  });

  it("picks the earlier of two equally near words; none for no words", () => {
    expect(nearestWordIndex([w("a", 64), w("b", 66)], 65_000)).toBe(0);
    expect(nearestWordIndex([], 10)).toBeNull();
    expect(sentenceAtWord([w("a", 1), w("b", 2)], null, 1900)).toMatchObject({ displayTimeMs: 2000 });
    expect(sentenceAtWord([w("a")], 4, null)).toBeNull();
    expect(sentenceAtWord([w("a")], null, null)).toBeNull();
  });

  it("counts speakers as text and none without words", () => {
    expect(speakerCount([])).toBeNull();
    expect(speakerCount([w("a"), w("b")])).toBe(0);
    expect(speakerCount([w("a", 0, 0), w("b", 1, "0")])).toBe(1);
    expect(speakerCount([w("a", 0, 0), w("b", 1, 1), w("c", 2)])).toBe(2);
  });
});

describe("speaker customisations", () => {
  beforeEach(() => useSpeakerCustomisationStore.setState({ customisations: {} }));

  it("a rename then a recolour keeps both; an emptied name counts as not set", () => {
    const s = useSpeakerCustomisationStore.getState();
    s.setSpeakerName("s1", "0", "Ada");
    s.setSpeakerColour("s1", "0", "blue");
    expect(useSpeakerCustomisationStore.getState().customisations.s1!["0"]).toEqual({ name: "Ada", colour: "blue" });
    s.setSpeakerName("s1", "0", "");
    const after = useSpeakerCustomisationStore.getState();
    expect(after.getSpeakerName("s1", "0", "Speaker 1")).toBe("Speaker 1");
    expect(after.getSpeakerColour("s1", "0")).toBe("blue");
    expect(speakerMaps(after.customisations, "s1")).toEqual({ names: {}, colours: { "0": "blue" } });
    expect(JSON.parse(localStorage.getItem("cv-speakers")!).state.customisations.s1["0"].colour).toBe("blue");
  });
});
