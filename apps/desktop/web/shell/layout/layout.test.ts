import { describe, expect, it } from "vitest";
import {
  contentMaxWidth,
  documentTitleFor,
  isFullWidthPath,
  isNoteTakerPath,
  mainRegionLabel,
  routeTitleKey,
} from "./paths";
import { recordEntry, type NavigationHistoryState } from "@shell/stores/navigationHistoryStore";
import { clampDragWidth } from "./Sidebar";
import { detectDownloadPlatform } from "./download";

type H = Pick<NavigationHistoryState, "entries" | "currentIndex">;
const empty: H = { entries: [], currentIndex: -1 };
const paths = (h: H) => h.entries.map((e) => e.pathname);

describe("path rules", () => {
  it.each([
    ["/session/abc", true],
    ["/record", true],
    ["/screen-record", true],
    ["/upload", true],
    ["/instructorkestrum", true],
    ["/captioner/x/review", true],
    ["/recovery", false],
    ["/folders", false],
    ["/dashboard", false],
    ["/sessions", false],
  ])("full width %s: %s", (path, expected) => {
    expect(isFullWidthPath(path)).toBe(expected);
  });

  it.each([
    ["/notetaker-dashboard", true],
    ["/session/abc", true],
    ["/captioner/abc/review", true],
    ["/session", true],
    ["/sessions", false],
    ["/dashboard", false],
    ["/captioners", false],
  ])("note-taker may open %s: %s", (path, expected) => {
    expect(isNoteTakerPath(path)).toBe(expected);
  });

  it.each([
    [false, 320, 1600],
    [false, 600, 1320],
    [true, 600, 1848],
  ])("content maximum with collapsed=%s and width %i is %i", (collapsed, width, max) => {
    expect(contentMaxWidth(collapsed, width)).toBe(max);
  });

  it.each([
    ["/dashboard", "routeTitle.dashboard", "nav.dashboard"],
    ["/notetaker-dashboard", "routeTitle.assignedSessions", "noteTaker.assignedSessions"],
    ["/session/x", "routeTitle.session", "nav.session"],
    ["/folder/x", "routeTitle.folder", "nav.folder"],
    ["/folders", "routeTitle.app", "nav.brandName"],
    ["/record", "routeTitle.record", "nav.audioRecording"],
  ])("titles of %s", (path, title, region) => {
    expect([routeTitleKey(path), mainRegionLabel(path)]).toEqual([title, region]);
  });

  it("the document title is the product name alone when the page has none of its own", () => {
    expect(documentTitleFor("Dashboard", "Corvane")).toBe("Dashboard - Corvane");
    expect(documentTitleFor("Corvane", "Corvane")).toBe("Corvane");
  });

  it.each([
    [700, 560],
    [100, 260],
    [400, 400],
  ])("a drag to %i px gives %i", (px, width) => {
    expect(clampDragWidth(px)).toBe(width);
  });

  it.each([
    ["Mozilla/5.0 (Windows NT 10.0)", "Win32", 0, "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X)", "MacIntel", 0, "macos"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X)", "MacIntel", 5, null],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS)", "iPhone", 5, null],
    ["Mozilla/5.0 (Linux; Android 14)", "Linux armv8l", 5, null],
    ["Mozilla/5.0 (X11; Linux x86_64)", "Linux x86_64", 0, null],
  ])("download platform of %s / %s / %i", (ua, platform, touch, expected) => {
    expect(detectDownloadPlatform(ua, platform, touch)).toBe(expected);
  });
});

describe("navigation history", () => {
  it("starting on /a, opening /b and /c, going back twice, then opening /d", () => {
    let h = recordEntry(empty, "/a", 0, "PUSH");
    h = recordEntry(h, "/b", 1, "PUSH");
    h = recordEntry(h, "/c", 2, "PUSH");
    h = recordEntry(h, "/b", 1, "BACK");
    h = recordEntry(h, "/a", 0, "BACK");
    expect(paths(h)).toEqual(["/a", "/b", "/c"]);
    expect(h.currentIndex).toBe(0);
    h = recordEntry(h, "/d", 1, "PUSH");
    expect(paths(h)).toEqual(["/a", "/d"]);
    expect(h.currentIndex).toBe(1);
  });

  it("keeps the last 50 of 51 pushes", () => {
    let h = empty;
    for (let i = 0; i < 51; i++) h = recordEntry(h, `/p${i}`, i, "PUSH");
    expect(h.entries).toHaveLength(50);
    expect(h.entries[0]!.pathname).toBe("/p1");
    expect(h.currentIndex).toBe(49);
  });

  it.each([
    ["a replace swaps the current entry", "REPLACE", "/x", 1, ["/a", "/x", "/c"], 1],
    ["a move to a known index only moves the cursor", "GO", "/c", 2, ["/a", "/b", "/c"], 2],
    ["a move before the first entry puts it first", "BACK", "/z", -1, ["/z", "/a", "/b", "/c"], 0],
    ["a move past the known entries appends", "FORWARD", "/e", 7, ["/a", "/b", "/c", "/e"], 3],
  ])("%s", (_name, action, path, index, expected, current) => {
    let h = recordEntry(empty, "/a", 0, "PUSH");
    h = recordEntry(h, "/b", 1, "PUSH");
    h = recordEntry(h, "/c", 2, "PUSH");
    h = recordEntry(h, "/b", 1, "BACK");
    h = recordEntry(h, path, index, action);
    expect(paths(h)).toEqual(expected);
    expect(h.currentIndex).toBe(current);
  });
});
