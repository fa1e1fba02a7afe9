import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cn } from "@shell/lib/cn";
import {
  DEFAULT_DATE_FORMAT,
  formatDate,
  formatDateTime,
  formatDurationMs,
  formatDurationSeconds,
  getActiveDateFormat,
  setActiveDateFormat,
  useDateFormat,
} from "@shell/lib/format";
import { getInitials, isValidEmail, normaliseEmail, parsePersonQuery } from "@shell/lib/people";
import { getViewportFlags, matchesMediaQuery, maxOpenPanels, panelsOverLimit } from "@shell/lib/viewport";
import { useDebouncedValue } from "@shell/lib/useDebouncedValue";

describe("formatDurationMs", () => {
  it.each([
    [0, "0:00"],
    [999, "0:00"],
    [65_000, "1:05"],
    [3_599_999, "59:59"],
    [3_600_000, "01:00:00"],
    [3_725_000, "01:02:05"],
    [36_000_000 * 10, "100:00:00"],
    [-5_000, "0:00"],
    [Number.NaN, "0:00"],
  ])("%d ms reads %s", (ms, text) => {
    expect(formatDurationMs(ms)).toBe(text);
  });

  it("takes seconds too", () => {
    expect(formatDurationSeconds(3600)).toBe("01:00:00");
  });
});

describe("formatDate", () => {
  const date = new Date(2026, 3, 6, 23, 30);
  it.each([
    ["DD/MM/YYYY", "06/04/2026"],
    ["MM/DD/YYYY", "04/06/2026"],
    ["YYYY/MM/DD", "2026/04/06"],
    ["DD-MM-YYYY", "06-04-2026"],
    ["MM-DD-YYYY", "04-06-2026"],
    ["YYYY-MM-DD", "2026-04-06"],
    ["DD MMM YYYY", "06 Apr 2026"],
    ["MMM DD, YYYY", "Apr 06, 2026"],
    ["DD MMMM YYYY", "06 April 2026"],
    ["MMMM DD, YYYY", "April 06, 2026"],
    ["dd/mm/yyyy", "06/04/2026"],
    ["", "06/04/2026"],
  ])("%j gives %s", (format, text) => {
    expect(formatDate(date, format)).toBe(text);
  });

  it.each([[""], ["not a date"], ["2026-13-45T99:00:00Z"]])("formatDateTime of %j is a dash", (value) => {
    expect(formatDateTime(value)).toBe("—");
  });

  it("formatDateTime joins the date in the active format and the time", () => {
    const iso = new Date(2026, 3, 6, 9, 5).toISOString();
    expect(formatDateTime(iso, "YYYY-MM-DD")).toMatch(/^2026-04-06, .*0?9.05/);
  });
});

describe("active date format", () => {
  afterEach(() => setActiveDateFormat(DEFAULT_DATE_FORMAT));

  it("starts as DD/MM/YYYY and re-renders its readers on change", () => {
    expect(getActiveDateFormat()).toBe("DD/MM/YYYY");
    function Reader() {
      return <span data-testid="f">{useDateFormat()}</span>;
    }
    render(<Reader />);
    act(() => setActiveDateFormat("MMMM DD, YYYY"));
    expect(screen.getByTestId("f").textContent).toBe("MMMM DD, YYYY");
    const iso = new Date(2026, 3, 6, 12, 0).toISOString();
    expect(formatDateTime(iso)).toMatch(/^April 06, 2026, /);
  });
});

describe("people helpers", () => {
  it.each([
    ["   ", "?"],
    ["", "?"],
    ["single", "S"],
    ["alpha beta gamma", "AG"],
    ["  ada   lovelace ", "AL"],
    ["élodie durand", "ÉD"],
  ])("getInitials(%j) is %s", (name, initials) => {
    expect(getInitials(name)).toBe(initials);
  });

  it.each([
    ["", { firstName: "", lastName: "", email: "" }],
    ["   ", { firstName: "", lastName: "", email: "" }],
    ["ada", { firstName: "ada", lastName: "", email: "" }],
    ["ada lovelace", { firstName: "ada", lastName: "lovelace", email: "" }],
    ["ada king lovelace", { firstName: "", lastName: "", email: "" }],
    ["  ada@example.com  ", { firstName: "", lastName: "", email: "ada@example.com" }],
    ["Ada Lovelace <ada@example.com>", { firstName: "", lastName: "", email: "Ada Lovelace <ada@example.com>" }],
  ])("parsePersonQuery(%j)", (text, expected) => {
    expect(parsePersonQuery(text)).toEqual(expected);
  });

  it.each([
    ["a@b.co", true],
    ["first.last@school.example.org", true],
    ["a@b", false],
    ["a b@c.d", false],
    ["@b.c", false],
    ["a@@b.c", false],
    ["a@b.", false],
    ["a@.b", false],
    ["a@b..c", true],
    ["a@b.c.", true],
    ["a@b@c.d", false],
    ["a@b.c\n", false],
  ])("isValidEmail(%j) is %s", (email, valid) => {
    expect(isValidEmail(email)).toBe(valid);
  });

  it("isValidEmail agrees with the pattern it replaces and stays linear on long cells", () => {
    const pattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
    const alphabet = ["a", "@", ".", " "];
    for (let n = 1; n <= 6; n++) {
      for (let code = 0; code < alphabet.length ** n; code++) {
        let text = "";
        for (let i = 0, c = code; i < n; i++, c = Math.floor(c / alphabet.length))
          text += alphabet[c % alphabet.length];
        expect(isValidEmail(text), JSON.stringify(text)).toBe(pattern.test(text));
      }
    }
    // The shape that makes the pattern backtrack: an "@" then many characters without a dot.
    const long = `a@${"b".repeat(32_765)}`;
    expect(isValidEmail(long)).toBe(false);
    expect(isValidEmail(`${long}.c`)).toBe(true);
  });

  it("normaliseEmail drops white space and lower-cases", () => {
    expect(normaliseEmail(" Ada.L @Example.COM\t")).toBe("ada.l@example.com");
  });
});

describe("panels and viewport", () => {
  const order = ["transcript", "notes", "bookmarks", "video"] as const;
  it.each([
    [["transcript", "notes", "bookmarks", "video"], 2, ["video", "bookmarks"]],
    [["notes", "video"], 1, ["video"]],
    [["transcript", "video"], 2, []],
    [["transcript", "notes", "video"], null, []],
    [["video", "transcript"], 1, ["video"]],
  ] as const)("panelsOverLimit(%j, %j)", (open, limit, closing) => {
    expect(panelsOverLimit([...open], limit, order)).toEqual(closing);
  });

  it.each([
    [false, false, null],
    [true, false, 2],
    [true, true, 1],
    [false, true, 1],
  ])("maxOpenPanels(narrow %s, extra small %s) is %j", (narrow, small, limit) => {
    expect(maxOpenPanels(narrow, small)).toBe(limit);
  });

  it("reports false where media queries cannot be evaluated", () => {
    const original = window.matchMedia;
    // jsdom has no matchMedia by default; make sure a missing one is handled.
    Object.defineProperty(window, "matchMedia", { value: undefined, configurable: true });
    expect(matchesMediaQuery("(max-width: 640px)")).toBe(false);
    expect(getViewportFlags()).toEqual({ isNarrow: false, isExtraSmall: false });
    Object.defineProperty(window, "matchMedia", { value: original, configurable: true });
  });
});

describe("cn", () => {
  it("drops empty parts and lets the later utility win", () => {
    expect(cn("px-2", false, null, "", "px-4")).toBe("px-4");
    expect(cn("h-10", "text-micro text-primary")).toBe("h-10 text-micro text-primary");
    expect(cn("text-xs", "text-micro")).toBe("text-micro");
  });
});

describe("useDebouncedValue", () => {
  afterEach(() => vi.useRealTimers());
  it("answers the first value at once and later values once they rest", () => {
    vi.useFakeTimers();
    function Echo({ value }: { value: string }) {
      return <span data-testid="v">{useDebouncedValue(value, 400)}</span>;
    }
    const { rerender } = render(<Echo value="a" />);
    expect(screen.getByTestId("v").textContent).toBe("a");
    rerender(<Echo value="ab" />);
    act(() => vi.advanceTimersByTime(300));
    rerender(<Echo value="abc" />);
    act(() => vi.advanceTimersByTime(300));
    expect(screen.getByTestId("v").textContent).toBe("a");
    act(() => vi.advanceTimersByTime(100));
    expect(screen.getByTestId("v").textContent).toBe("abc");
  });
});
