import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { guardLayoutResize, type LayoutTree } from "@shell/ui/panes/layoutTree";
import {
  LEGACY_LAYOUT_KEY,
  layoutKey,
  offeredPanelIds,
  openPanelWithinLimit,
  readSavedLayout,
  type PanelAvailability,
  type SessionType,
} from "./sessionLayout";
import { useSessionLayout, type SessionLayoutOptions } from "./useSessionLayout";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

const base: SessionLayoutOptions = {
  sessionType: "audio",
  isVideo: false,
  isPdf: false,
  hasProNotes: false,
  showNotes: true,
  showStudyAssistant: true,
  isKestrum: false,
  containerWidth: 1200,
  containerHeight: 800,
};
const mount = (over: Partial<SessionLayoutOptions> = {}) =>
  renderHook((p: SessionLayoutOptions) => useSessionLayout(p), { initialProps: { ...base, ...over } });

const audioPreset: LayoutTree = { direction: "row", first: "transcript", second: "notes", splitPercentage: 50 };

beforeEach(() => {
  localStorage.clear();
  toast.success.mockReset();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("default layouts", () => {
  it.each<[string, Partial<SessionLayoutOptions>, LayoutTree]>([
    ["audio", {}, audioPreset],
    [
      "video",
      { sessionType: "video", isVideo: true },
      {
        direction: "row",
        first: { direction: "column", first: "video", second: "transcript", splitPercentage: 25 },
        second: "notes",
        splitPercentage: 50,
      },
    ],
    [
      "pdf",
      { sessionType: "pdf", isPdf: true },
      { direction: "row", first: "document", second: "notes", splitPercentage: 50 },
    ],
    [
      "Kestrum audio",
      { isKestrum: true },
      { direction: "row", first: audioPreset, second: "aiNotes", splitPercentage: 66 },
    ],
    [
      "professional notes, wide",
      { hasProNotes: true },
      { direction: "row", first: audioPreset, second: "proNotes", splitPercentage: 70 },
    ],
    [
      "professional notes, narrow area",
      { hasProNotes: true, containerWidth: 700, containerHeight: 900 },
      { direction: "column", first: audioPreset, second: "proNotes", splitPercentage: 70 },
    ],
    [
      "note-taker",
      { hasProNotes: true, showNotes: false, showStudyAssistant: false },
      { direction: "row", first: "transcript", second: "proNotes", splitPercentage: 70 },
    ],
  ])("%s", (_name, over, tree) => {
    const { result } = mount(over);
    expect(result.current.panelLayout).toEqual(tree);
    expect(result.current.hasSavedLayout).toBe(false);
  });
});

describe("saved layouts", () => {
  it.each<[string, string | null, string | null, SessionType, Partial<SessionLayoutOptions>, LayoutTree, boolean]>([
    ["only details", JSON.stringify({ layout: "details" }), null, "audio", {}, audioPreset, true],
    ["the text null", "null", null, "audio", {}, audioPreset, true],
    [
      "a legacy bare tree for any type",
      null,
      JSON.stringify({ direction: "row", first: "bookmarks", second: "notes" }),
      "audio",
      {},
      { direction: "row", first: "bookmarks", second: "notes" },
      true,
    ],
    [
      "pdf without transcript and bookmarks",
      JSON.stringify({
        layout: {
          direction: "row",
          first: { direction: "column", first: "transcript", second: "document" },
          second: "bookmarks",
        },
      }),
      null,
      "pdf",
      { isPdf: true },
      "document",
      true,
    ],
    [
      "video panel in an audio session",
      JSON.stringify({ layout: { direction: "row", first: "video", second: "notes" } }),
      null,
      "audio",
      {},
      "notes",
      true,
    ],
    ["not JSON", "{oops", null, "audio", {}, audioPreset, false],
    [
      "an unknown panel",
      JSON.stringify({ layout: { direction: "row", first: "evil", second: "notes" } }),
      null,
      "audio",
      {},
      audioPreset,
      false,
    ],
    [
      "too deep",
      JSON.stringify({
        layout: Array.from({ length: 20 }).reduce<unknown>(
          (t) => ({ direction: "row", first: t, second: "notes" }),
          "transcript",
        ),
      }),
      null,
      "audio",
      {},
      audioPreset,
      false,
    ],
  ])("%s", (_name, typed, legacy, type, over, tree, hasSaved) => {
    if (typed !== null) localStorage.setItem(layoutKey(type), typed);
    if (legacy !== null) localStorage.setItem(LEGACY_LAYOUT_KEY, legacy);
    const { result } = mount({ sessionType: type, ...over });
    expect(result.current.panelLayout).toEqual(tree);
    expect(result.current.hasSavedLayout).toBe(hasSaved);
    if (typed !== null) expect(localStorage.getItem(layoutKey(type))).toBe(typed);
  });

  it("saves the whole record under the type's key, leaves the old key, and restores it", () => {
    localStorage.setItem(LEGACY_LAYOUT_KEY, JSON.stringify("transcript"));
    const { result } = mount();
    act(() => {
      result.current.handleTogglePanel("bookmarks");
      result.current.setDockPosition("top");
    });
    act(() => result.current.saveLayout());
    expect(toast.success).toHaveBeenCalledWith("Layout saved");
    const saved = JSON.parse(localStorage.getItem(layoutKey("audio"))!);
    expect(Object.keys(saved)).toEqual([
      "layout",
      "dock",
      "showWaveform",
      "abstractOpen",
      "captionFontSize",
      "captionPosition",
      "captionOverlayOverride",
      "proNotesChoiceSaved",
    ]);
    expect(saved).toMatchObject({
      layout: { direction: "row", first: "transcript", second: "bookmarks", splitPercentage: 70 },
      dock: "top",
      proNotesChoiceSaved: false,
    });
    expect(localStorage.getItem(LEGACY_LAYOUT_KEY)).toBe(JSON.stringify("transcript"));
    act(() => {
      result.current.setPanelLayout("notes");
      result.current.setDockPosition("bottom");
    });
    act(() => result.current.loadSaved());
    expect(result.current.panelLayout).toEqual(saved.layout);
    expect(result.current.dockPosition).toBe("top");
  });

  it("saving with every panel closed writes nothing and shows no toast", () => {
    const { result } = mount();
    act(() => result.current.setPanelLayout(null));
    act(() => result.current.saveLayout());
    expect(localStorage.getItem(layoutKey("audio"))).toBeNull();
    expect(toast.success).not.toHaveBeenCalled();
  });

  it("a failed write warns and keeps hasSavedLayout", () => {
    const { result } = mount();
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    act(() => result.current.saveLayout());
    setItem.mockRestore();
    expect(result.current.hasSavedLayout).toBe(false);
    expect(toast.success).not.toHaveBeenCalled();
  });

  it.each<[string, boolean, LayoutTree]>([
    ["made while professional notes existed keeps them closed", true, audioPreset],
    [
      "made before professional notes existed gets them added",
      false,
      { direction: "row", first: audioPreset, second: "proNotes", splitPercentage: 70 },
    ],
  ])("a layout %s", (_name, choiceSaved, tree) => {
    localStorage.setItem(layoutKey("audio"), JSON.stringify({ layout: audioPreset, proNotesChoiceSaved: choiceSaved }));
    const { result, rerender } = mount();
    rerender({ ...base, hasProNotes: true });
    expect(result.current.panelLayout).toEqual(tree);
  });

  it("a session type that becomes known reads that type's layout", () => {
    localStorage.setItem(layoutKey("video"), JSON.stringify({ layout: "video", dock: "bottom" }));
    const { result, rerender } = mount();
    expect(result.current.panelLayout).toEqual(audioPreset);
    rerender({ ...base, sessionType: "video", isVideo: true });
    expect(result.current.panelLayout).toBe("video");
    expect(result.current.dockPosition).toBe("bottom");
    expect(result.current.hasSavedLayout).toBe(true);
  });
});

describe("window limit and opening panels", () => {
  const offered = offeredPanelIds({
    ...(base as PanelAvailability),
    noteTakerMode: false,
    quizCount: 0,
    readingVoiceActive: false,
  });

  it("offers panels in the viewer's order", () => {
    expect(offered).toEqual(["transcript", "notes", "bookmarks", "assistant"]);
    expect(
      offeredPanelIds({
        ...(base as PanelAvailability),
        isVideo: true,
        hasProNotes: true,
        isKestrum: true,
        noteTakerMode: true,
        quizCount: 2,
        readingVoiceActive: false,
      }),
    ).toEqual(["video", "transcript", "proNotes", "aiNotes"]);
  });

  it("at 600 px with transcript and notes open, opening bookmarks replaces notes at 70 %", () => {
    expect(openPanelWithinLimit(audioPreset, "bookmarks", offered, 2, 600, 800)).toEqual({
      direction: "row",
      first: "transcript",
      second: "bookmarks",
      splitPercentage: 70,
    });
    expect(openPanelWithinLimit("transcript", "notes", offered, 1, 400, 800)).toBe("notes");
    expect(openPanelWithinLimit(null, "notes", offered, Infinity, 400, 800)).toBe("notes");
  });

  it.each<[string, LayoutTree, LayoutTree, boolean]>([
    [
      "300 px to 250 px is refused",
      { direction: "row", first: "a", second: "b", splitPercentage: 30 },
      { direction: "row", first: "a", second: "b", splitPercentage: 25 },
      false,
    ],
    [
      "240 px to 250 px is taken",
      { direction: "row", first: "a", second: "b", splitPercentage: 24 },
      { direction: "row", first: "a", second: "b", splitPercentage: 25 },
      true,
    ],
    [
      "a new shape is taken",
      { direction: "row", first: "a", second: "b", splitPercentage: 50 },
      { direction: "column", first: "b", second: "a", splitPercentage: 10 },
      true,
    ],
  ])("a resize from %s", (_name, shown, next, taken) => {
    expect(guardLayoutResize(next, shown, 1000, 600, 258, 258)).toBe(taken ? next : shown);
  });

  it("reads a record field by field with defaults", () => {
    localStorage.setItem(layoutKey("audio"), JSON.stringify({ layout: "notes", dock: "sideways", showWaveform: true }));
    expect(readSavedLayout("audio").saved).toEqual({
      layout: "notes",
      dock: "floating",
      showWaveform: true,
      abstractOpen: false,
      captionFontSize: "medium",
      captionPosition: "bottom",
      captionOverlayOverride: null,
      proNotesChoiceSaved: false,
    });
  });
});
