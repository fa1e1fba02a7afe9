import { describe, expect, it } from "vitest";
import {
  guardLayoutResize,
  insertPane,
  layoutPaneIds,
  maxPanesForWidth,
  MIN_PANE_SIZE_PX,
  normaliseLayout,
  panesOverLimit,
  removePane,
  sameLayoutShape,
  smallestPaneHeight,
  smallestPaneWidth,
} from "./layoutTree";
import { toTilingTree } from "./tilingTree";

/** Deep-freezes a fixture so that any mutation by a function under test throws. */
function frozen<T>(value: T): T {
  if (value && typeof value === "object") {
    for (const v of Object.values(value)) frozen(v);
    Object.freeze(value);
  }
  return value;
}

const multi = (children: unknown[], splitPercentages?: number[]) =>
  frozen({ type: "split", direction: "row", children, ...(splitPercentages ? { splitPercentages } : {}) });
const two = (first: unknown, second: unknown, splitPercentage?: number, direction = "row") =>
  frozen({ direction, first, second, ...(splitPercentage === undefined ? {} : { splitPercentage }) });

describe("removePane", () => {
  it.each([
    ["the only pane", "a", "a", null],
    ["a pane that is not there", "a", "b", "a"],
    ["one of three shared children", multi(["a", "b", "c"], [60, 30, 10]), "c", multi(["a", "b"], [50, 50])],
    [
      "nothing, from a split with shares",
      multi(["a", "b", "c"], [60, 30, 10]),
      "z",
      multi(["a", "b", "c"], [100 / 3, 100 / 3, 100 / 3]),
    ],
    ["a child of a split without shares", multi(["a", "b", "c"]), "a", multi(["b", "c"])],
    ["a child whose share is missing", multi(["a", "b", "c"], [60, 40]), "a", multi(["b", "c"])],
    ["all but one child", multi(["a", "b"], [50, 50]), "b", "a"],
    [
      "the active last tab",
      frozen({ type: "tabs", tabs: ["a", "b", "c"], activeTabIndex: 2 }),
      "c",
      { type: "tabs", tabs: ["a", "b"], activeTabIndex: 1 },
    ],
    ["b of two tabs", frozen({ type: "tabs", tabs: ["a", "b"], activeTabIndex: 0 }), "b", "a"],
    ["the last tab", frozen({ type: "tabs", tabs: ["a"], activeTabIndex: 0 }), "a", null],
    ["tabs without an index", frozen({ tabs: ["a", "b", "c"] }), "a", { tabs: ["b", "c"], activeTabIndex: 0 }],
    ["one side of a two-way split", two("a", "b", 70), "a", "b"],
    ["nothing, from a two-way split", two("a", "b", 70), "z", two("a", "b", 70)],
    ["deep inside a two-way split", two(two("a", "b", 30), "c", 70), "a", two("b", "c", 70)],
    ["from a split without second", frozen({ direction: "row", first: "a" }), "b", "a"],
  ])("%s", (_name, tree, id, expected) => {
    expect(removePane(tree, id)).toEqual(expected);
  });

  it.each([null, undefined, 42, true, { unrelated: 1 }, [1, 2]])("passes %j through without throwing", (value) => {
    const out = removePane(value, "a");
    expect(out === null || (out as unknown) === value).toBe(true);
  });

  it("tolerates null members inside a stored tree", () => {
    expect(removePane(frozen({ type: "split", direction: "row", children: [null, "a", "b"] }), "b")).toBe("a");
    expect(removePane(two(null, "a"), "z")).toBe("a");
  });
});

describe("normaliseLayout", () => {
  it.each([
    ["share 97 becomes 50", two("a", "b", 97), two("a", "b", 50)],
    ["share 3 becomes 50", two("a", "b", 3), two("a", "b", 50)],
    ["share 95 is kept", two("a", "b", 95), two("a", "b", 95)],
    ["share 5 is kept", two("a", "b", 5), two("a", "b", 5)],
    ["no share stays absent", two("a", "b"), two("a", "b")],
    ["multi-way [3, 97] becomes equal", multi(["a", "b"], [3, 97]), multi(["a", "b"], [50, 50])],
    ["mismatched share count is untouched", multi(["a", "b"], [3, 50, 47]), multi(["a", "b"], [3, 50, 47])],
    ["empty tabs vanish", frozen({ type: "tabs", tabs: [], activeTabIndex: 0 }), null],
    ["one tab becomes its pane", frozen({ type: "tabs", tabs: ["x"], activeTabIndex: 0 }), "x"],
    ["null children are dropped", frozen({ type: "split", direction: "row", children: [null, "a", null] }), "a"],
    ["a missing second collapses", frozen({ direction: "column", first: "a" }), "a"],
    ["non-numeric shares are left alone", two("a", "b", "wide" as never), two("a", "b", "wide" as never)],
  ])("%s", (_name, tree, expected) => {
    expect(normaliseLayout(tree)).toEqual(expected);
  });

  it.each([null, undefined, 7, "pane", { splitPercentage: 3 }])("takes %j without throwing", (value) => {
    expect(() => normaliseLayout(value)).not.toThrow();
  });
});

describe("measuring and guarding resizes", () => {
  const at = (p: number) => two("a", "b", p);

  it("measures every kind", () => {
    expect(smallestPaneWidth(at(74), 1000)).toBe(260);
    expect(smallestPaneWidth(two("a", "b", 74, "column"), 1000)).toBe(1000);
    expect(smallestPaneHeight(two("a", "b", 25, "column"), 600)).toBe(150);
    expect(smallestPaneWidth(multi(["a", "b", "c"], [50, 30, 20]), 1000)).toBe(200);
    expect(smallestPaneWidth(multi(["a", "b"]), 1000)).toBe(500);
    expect(smallestPaneWidth(multi(["a", "b", "c"], [60, 40]), 1000)).toBe(0);
    expect(smallestPaneWidth(frozen({ tabs: ["a", "b"] }), 1000)).toBe(1000);
    expect(smallestPaneWidth(at(74), 0)).toBe(0);
    expect(smallestPaneWidth(frozen({ direction: "row", first: "a" }), 1000)).toBe(500);
  });

  it.each([
    ["a 260 px pane against 258", at(74), at(70), "next"],
    ["75 against a shown 260", at(75), at(74), "previous"],
    ["75 against a shown 240", at(75), at(76), "next"],
    ["a rearrangement", two("b", "a", 99), at(74), "next"],
    ["closing everything", null, at(74), "next"],
  ])("1000 × 600 {row}: %s", (_name, next, previous, keep) => {
    const out = guardLayoutResize(next, previous, 1000, 600, MIN_PANE_SIZE_PX, MIN_PANE_SIZE_PX);
    expect(out).toBe(keep === "next" ? next : previous);
  });

  it("guards heights as well", () => {
    const prev = two("a", "b", 50, "column");
    const next = two("a", "b", 80, "column");
    expect(guardLayoutResize(next, prev, 1000, 600, 258, 258)).toBe(prev);
  });

  it.each([
    ["opens on the right when wide enough", 1200, 900, "row"],
    ["goes below at 700 × 900", 700, 900, "column"],
    ["stays on the right when below is too low as well", 700, 500, "row"],
    ["stays on the right without a measured width", 0, 0, "row"],
  ])("insertPane %s", (_name, width, height, direction) => {
    const tree = frozen("a");
    expect(insertPane(tree, "b", width, height, 258, 258)).toEqual({
      direction,
      first: "a",
      second: "b",
      splitPercentage: 70,
    });
  });
});

describe("shapes and pane lists", () => {
  it.each([
    [two("a", "b", 30), two("a", "b", 70), true],
    [two("a", "b"), two("b", "a"), false],
    [two("a", "b", 50, "row"), two("a", "b", 50, "column"), false],
    [two("a", "b"), multi(["a", "b"], [50, 50]), false],
    [multi(["a", "b"], [20, 80]), multi(["a", "b"]), true],
    [frozen({ tabs: ["a", "b"], activeTabIndex: 0 }), frozen({ tabs: ["a", "b"], activeTabIndex: 1 }), true],
    [frozen({ tabs: ["a", "b"] }), frozen({ tabs: ["b", "a"] }), false],
    [null, "a", false],
    [null, undefined, true],
  ])("sameLayoutShape(%j, %j) is %s", (a, b, expected) => {
    expect(sameLayoutShape(a, b)).toBe(expected);
  });

  it("lists every pane once across all four kinds", () => {
    const tree = frozen({
      direction: "row",
      first: {
        type: "split",
        direction: "column",
        children: ["a", { type: "tabs", tabs: ["b", "c"], activeTabIndex: 0 }],
      },
      second: { direction: "row", first: "d", second: "a" },
    });
    expect([...layoutPaneIds(tree)]).toEqual(["a", "b", "c", "d"]);
    expect(layoutPaneIds(null).size).toBe(0);
    expect(layoutPaneIds({ children: [null, 3, "x"] } as never)).toEqual(new Set(["x"]));
  });

  it.each([
    ["600 px window", true, false, 2],
    ["400 px window", true, true, 1],
    ["wide window", false, false, Infinity],
  ])("%s allows %s panes", (_name, narrow, extraSmall, max) => {
    expect(maxPanesForWidth(narrow, extraSmall)).toBe(max);
  });

  it("closes the least wanted open panes first", () => {
    const order = ["transcript", "notes", "slides", "waveform"];
    expect(panesOverLimit(["notes", "transcript", "waveform"], 1, order)).toEqual(["waveform", "notes"]);
    expect(panesOverLimit(["notes", "transcript"], 2, order)).toEqual([]);
    expect(panesOverLimit(["notes", "transcript", "slides"], Infinity, order)).toEqual([]);
  });
});

describe("the tree handed to the tiling component", () => {
  it.each([
    [
      "a two-way split with a share",
      two("a", "b", 70),
      { type: "split", direction: "row", children: ["a", "b"], splitPercentages: [70, 30] },
    ],
    ["a two-way split without a share", two("a", "b"), { type: "split", direction: "row", children: ["a", "b"] }],
    [
      "nested kinds",
      two(multi(["a", frozen({ tabs: ["b", "c"], activeTabIndex: 9 })], [40, 60]), "d", 50, "column"),
      {
        type: "split",
        direction: "column",
        children: [
          {
            type: "split",
            direction: "row",
            children: ["a", { type: "tabs", tabs: ["b", "c"], activeTabIndex: 1 }],
            splitPercentages: [40, 60],
          },
          "d",
        ],
        splitPercentages: [50, 50],
      },
    ],
    ["a damaged tree", frozen({ direction: "row", first: null, second: { children: [null, "x"] } }), "x"],
    ["shares that do not fit", multi(["a", "b"], [50]), { type: "split", direction: "row", children: ["a", "b"] }],
    ["nothing usable", frozen({ unrelated: true }), null],
  ])("%s", (_name, tree, expected) => {
    expect(toTilingTree(tree)).toEqual(expected);
  });
});
