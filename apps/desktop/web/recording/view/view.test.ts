import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_RECORDING_LAYOUT,
  RECORDING_LAYOUT_KEY,
  fitRecordingLayout,
  openRecordingPanes,
  readRecordingLayout,
  toggleRecordingPane,
} from "./recordingLayout";
import { renderHook } from "@testing-library/react";
import {
  formatSaveDuration,
  lengthVerdict,
  NO_SILENCE,
  silenceStep,
  timeDomainRms,
  useSilenceCheck,
  type SilenceState,
} from "./guards";
import { createLevelFeed } from "../../media/meters/levelFeed";
import type { RecordingState } from "../engine/useAudioRecording";
import {
  clearStagedBookmarks,
  readStagedBookmarks,
  stageBookmark,
  stagedBookmarksKey,
  stagedBookmarkTimestamps,
  writeStagedBookmarks,
} from "./stagedBookmarks";
import { saveProgressPercent } from "./RecordingDialogs";

const warnings = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({
    debug: () => {},
    info: () => {},
    warn: (message: string) => void warnings.push(message),
    error: () => {},
  }),
}));

const all = { captions: true, slides: true };

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("stored recording layout", () => {
  const nested = (depth: number): unknown =>
    depth <= 1 ? "notes" : { direction: "row", first: nested(depth - 1), second: "captions" };

  it.each<[string, string, { captions: boolean; slides: boolean }, unknown]>([
    [
      "slides while slides are unavailable",
      JSON.stringify({ direction: "row", first: "notes", second: "slides" }),
      { captions: true, slides: false },
      "notes",
    ],
    ["a lone captions pane without captions", JSON.stringify("captions"), { captions: false, slides: true }, null],
    [
      "pane ids that are not recording panes",
      JSON.stringify({ direction: "column", first: "transcript", second: "slides" }),
      all,
      "slides",
    ],
    ["32 levels", JSON.stringify(nested(32)), all, nested(32)],
  ])("%s", (_name, stored, available, expected) => {
    localStorage.setItem(RECORDING_LAYOUT_KEY, stored);
    expect(readRecordingLayout(available)).toEqual(expected);
  });

  it.each([
    ["not JSON", "{direction: row"],
    ["deeper than 32 levels", JSON.stringify(nested(33))],
    ["a leaf that is not text", JSON.stringify({ direction: "row", first: 7, second: "notes" })],
    [
      "a share that is not a number",
      JSON.stringify({ direction: "row", first: "captions", second: "notes", splitPercentage: "65" }),
    ],
    [
      "shares of a multi-split that are not numbers",
      JSON.stringify({ type: "split", direction: "row", children: ["notes", "captions"], splitPercentages: ["a", 50] }),
    ],
  ])("%s: the warning and the default", (_name, stored) => {
    warnings.length = 0;
    localStorage.setItem(RECORDING_LAYOUT_KEY, stored);
    expect(readRecordingLayout(all)).toEqual(DEFAULT_RECORDING_LAYOUT);
    expect(warnings).toEqual(["Failed to read saved recording layout"]);
  });

  it("toggling at 600 px closes the last open pane other than the one asked for; 1200 → 420 px keeps notes", () => {
    const twoOpen = DEFAULT_RECORDING_LAYOUT;
    const withSlides = toggleRecordingPane(twoOpen, "slides", all, 2, 600, 800);
    expect(openRecordingPanes(withSlides)).toEqual(["notes", "slides"]);
    const three = toggleRecordingPane(twoOpen, "slides", all, Infinity, 1200, 800);
    expect(openRecordingPanes(three)).toEqual(["notes", "captions", "slides"]);
    expect(fitRecordingLayout(three, 1)).toBe("notes");
    expect(toggleRecordingPane("notes", "captions", { captions: false, slides: true }, 3, 1200, 800)).toBe("notes");
    expect(toggleRecordingPane("notes", "notes", all, 3, 1200, 800)).toBeNull();
    expect(toggleRecordingPane(null, "slides", all, 1, 400, 800)).toBe("slides");
    expect(toggleRecordingPane("notes", "captions", all, 1, 400, 800)).toBe("captions");
  });
});

describe("length and silence guards", () => {
  it.each<[string, number, boolean, string]>([
    ["recording", 10_499, false, "none"],
    ["recording", 10_500, false, "warn"],
    ["recording", 10_600, true, "none"],
    ["recording", 10_800, true, "limit"],
    ["recording", 10_900, true, "limit"],
    ["paused", 10_800, true, "none"],
  ])("%s at %d s (warned %s): %s", (state, seconds, warned, verdict) => {
    expect(lengthVerdict(state as "recording", seconds, warned)).toBe(verdict);
  });

  function run(seconds: ("quiet" | "word" | "hidden")[]): number[] {
    let state: SilenceState = NO_SILENCE;
    const warnings: number[] = [];
    seconds.forEach((kind, i) => {
      const step = silenceStep(state, kind === "word" ? 0.2 : 0.001, i * 1000, kind === "hidden");
      state = step.state;
      if (step.warn) warnings.push(i);
    });
    return warnings;
  }
  const quiet = (n: number) => Array<"quiet">(n).fill("quiet");

  it.each<[string, ("quiet" | "word" | "hidden")[], number[]]>([
    // The first quiet second starts the stretch; 15 s later it warns.
    ["14 s of silence, a word, 14 s", [...quiet(15), "word", ...quiet(15)], []],
    ["15 s of silence warns once", [...quiet(40)], [15]],
    ["a word in between is needed for the next warning", [...quiet(16), "word", ...quiet(16)], [15, 32]],
    ["hidden seconds never count", [...quiet(10), ...Array<"hidden">(20).fill("hidden"), ...quiet(15)], []],
  ])("%s", (_name, seconds, warnings) => {
    expect(run(seconds)).toEqual(warnings);
  });

  it("on a native recorder's levels: 15 s of quiet reports warn once on the clock, a loud one starts over, a pause stops the check", () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    const feed = createLevelFeed();
    const onSilence = vi.fn();
    const hook = renderHook(({ state }: { state: RecordingState }) => useSilenceCheck(state, feed, onSilence), {
      initialProps: { state: "recording" },
    });
    // Ten reports a second of a quiet room, read once a second.
    const reportFor = (ms: number, rms: number) => {
      for (let t = 0; t < ms; t += 100) {
        feed.push(rms);
        vi.advanceTimersByTime(100);
      }
    };
    reportFor(15_000, 0.004);
    expect(onSilence).not.toHaveBeenCalled();
    reportFor(1_000, 0.004);
    expect(onSilence).toHaveBeenCalledTimes(1);
    reportFor(30_000, 0.004);
    expect(onSilence).toHaveBeenCalledTimes(1);
    reportFor(1_000, 0.2);
    reportFor(16_000, 0);
    expect(onSilence).toHaveBeenCalledTimes(2);
    hook.rerender({ state: "paused" });
    reportFor(60_000, 0);
    expect(onSilence).toHaveBeenCalledTimes(2);
    hook.unmount();
  });

  it("time-domain RMS of bytes around 128", () => {
    expect(timeDomainRms(new Uint8Array(128).fill(128))).toBe(0);
    expect(timeDomainRms(new Uint8Array(128).fill(192))).toBeCloseTo(0.5);
  });

  it.each([
    [3725, "01 hrs 02 mins 05 secs"],
    [3909, "01 hrs 05 mins 09 secs"],
    [0, "00 hrs 00 mins 00 secs"],
  ])("%d s in the save dialog reads %s", (seconds, text) => {
    expect(formatSaveDuration(seconds)).toBe(text);
  });

  it("save progress", () => {
    expect([saveProgressPercent({ current: 0, total: 0 }), saveProgressPercent({ current: 1, total: 3 })]).toEqual([
      0, 33,
    ]);
  });
});

describe("staged bookmarks", () => {
  it("600 staged: the first 500 timestamps go to the save step", () => {
    const list = Array.from({ length: 600 }, (_, i) => ({
      id: `bm-${i}`,
      timestamp: i * 1000,
      wordIndex: null,
      colour: "blue" as const,
      updatedAt: "2026-01-01T00:00:00.000Z",
    }));
    writeStagedBookmarks("s1", list);
    const sent = stagedBookmarkTimestamps("s1");
    expect(sent).toHaveLength(500);
    expect(sent.at(-1)).toBe(499_000);
  });

  it("stages a blue bookmark at the rounded elapsed time and clears the key", () => {
    const bookmark = stageBookmark("s2", 12.3456);
    expect(bookmark).toMatchObject({ timestamp: 12_346, wordIndex: null, colour: "blue" });
    expect(bookmark.id).toMatch(/^bm-\d+-[0-9a-z]{1,6}$/);
    expect(new Date(bookmark.updatedAt).toISOString()).toBe(bookmark.updatedAt);
    stageBookmark("s2", 20);
    expect(readStagedBookmarks("s2").map((b) => b.timestamp)).toEqual([12_346, 20_000]);
    clearStagedBookmarks("s2");
    expect(localStorage.getItem(stagedBookmarksKey("s2"))).toBeNull();
  });

  it.each([
    ["not JSON", "[{"],
    ["not an array", '{"0": 1}'],
    ["null", "null"],
  ])("corrupt storage (%s) reads as []", (_name, stored) => {
    localStorage.setItem(stagedBookmarksKey("s3"), stored);
    expect(readStagedBookmarks("s3")).toEqual([]);
  });

  it("drops invalid elements; negative or non-finite timestamps never reach the save step", () => {
    const good = { id: "a", timestamp: 5, wordIndex: null, colour: "blue", updatedAt: "x" };
    localStorage.setItem(
      stagedBookmarksKey("s4"),
      `[${JSON.stringify(good)}, ${JSON.stringify({ ...good, timestamp: -1 })}, {"id": 3}, ${JSON.stringify(good).replace(":5,", ":1e400,")}, ${JSON.stringify({ ...good, colour: "plaid" })}]`,
    );
    expect(readStagedBookmarks("s4").map((b) => b.timestamp)).toEqual([5, -1]);
    expect(stagedBookmarkTimestamps("s4")).toEqual([5]);
  });
});
