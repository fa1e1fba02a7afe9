import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { installFakeShell, removeFakeShell } from "@shell/test/fakeShell";
import { waitFor } from "@shell/test/standin";
import { ZOOM_PRESETS, normaliseZoomLevel, snapZoomLevel, stepZoomPreset } from "./zoomStore";
import { zoomKeyAction, type ZoomAction } from "./useZoomShortcuts";

const warnings = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug() {}, info() {}, warn: (m: string) => warnings.push(m), error() {} }),
}));

beforeEach(() => {
  localStorage.clear();
  warnings.length = 0;
});

afterEach(() => {
  removeFakeShell();
  document.documentElement.style.removeProperty("--app-zoom-factor");
});

const stored = (level: unknown, version = 0) => JSON.stringify({ state: { zoomLevel: level }, version });

describe("levels", () => {
  it.each<[number, number, boolean]>([
    [100, 100, false],
    [95, 90, true],
    [58.5, 50, true],
    [66, 67, true],
    [300, 200, false],
    [10, 50, false],
    [-Infinity, 100, false],
    [Number.NaN, 100, false],
    [Number.POSITIVE_INFINITY, 100, false],
    [187.5, 175, true],
    [187.6, 200, true],
  ])("%d snaps to %d (snapped: %s)", (value, level, wasSnapped) => {
    expect(snapZoomLevel(ZOOM_PRESETS, value, 100)).toEqual({ level, wasSnapped });
  });

  it.each<[number, number, number]>([
    [100, 1, 110],
    [100, -1, 90],
    [95, 1, 100],
    [95, -1, 90],
    [200, 1, 200],
    [50, -1, 50],
    [300, -1, 200],
    [10, 1, 50],
  ])("from %d a step of %d gives %d", (current, direction, next) => {
    expect(stepZoomPreset(current, direction)).toBe(next);
  });

  it("normalising returns only presets", () => {
    for (const v of [0, 51, 73.5, 99.99, 101, 112, 1e9]) expect(ZOOM_PRESETS).toContain(normaliseZoomLevel(v));
  });
});

describe("shortcut keys", () => {
  const key = (
    k: string,
    mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {},
    code = "",
  ) => ({ key: k, code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods }) as KeyboardEvent;

  it.each<[string, KeyboardEvent, ZoomAction | null, ZoomAction | null]>([
    // what, event, elsewhere, on macOS
    ["Ctrl =", key("=", { ctrlKey: true }), "in", null],
    ["Ctrl Shift + ", key("+", { ctrlKey: true, shiftKey: true }), "in", null],
    ["Ctrl -", key("-", { ctrlKey: true }), "out", null],
    ["Ctrl 0", key("0", { ctrlKey: true }), "reset", null],
    ["Ctrl Alt =", key("=", { ctrlKey: true, altKey: true }), null, null],
    ["Ctrl Cmd =", key("=", { ctrlKey: true, metaKey: true }), null, null],
    ["Cmd =", key("=", { metaKey: true }), null, "in"],
    ["Cmd -", key("-", { metaKey: true }), null, "out"],
    ["Cmd 0", key("0", { metaKey: true }), null, "reset"],
    ["Cmd Alt 0", key("0", { metaKey: true, altKey: true }), null, null],
    ["= alone", key("="), null, null],
    ["Ctrl on the 0 key of a layout giving à", key("à", { ctrlKey: true }, "Digit0"), "reset", null],
    ["Ctrl on the keypad 0 with Num Lock off", key("Insert", { ctrlKey: true }, "Numpad0"), "reset", null],
    ["Ctrl 1", key("1", { ctrlKey: true }, "Digit1"), null, null],
  ])("%s", (_what, event, elsewhere, mac) => {
    expect(zoomKeyAction(event, false)).toBe(elsewhere);
    expect(zoomKeyAction(event, true)).toBe(mac);
  });
});

async function freshStore() {
  vi.resetModules();
  return import("./zoomStore");
}

describe("restoring and storing", () => {
  const SHAPE =
    'Stored zoom at "cv-zoom" is not in the expected { state: { zoomLevel } } shape; falling back to this window\'s level. If the persist config changed, update readPersistedZoom.';
  it.each<[string, string | null, number, string | null, string[]]>([
    // what, stored text, level, stored text afterwards, warnings
    ["nothing stored", null, 100, null, []],
    ["a preset", stored(125), 125, stored(125), []],
    ["300", stored(300), 200, stored(200), []],
    ["95", stored(95), 90, stored(90), ["Zoom level 95 is not a supported preset; using 90"]],
    ["a string of digits", stored("95"), 100, stored("95"), [SHAPE]],
    ["another version", stored(150, 1), 100, stored(100), []],
    ["unparseable text", "{nope", 100, "{nope", ["Could not read the stored zoom level"]],
  ])("%s", async (_what, text, level, after, warned) => {
    if (text !== null) localStorage.setItem("cv-zoom", text);
    const { useZoomStore } = await freshStore();
    expect(useZoomStore.getState().zoomLevel).toBe(level);
    expect(localStorage.getItem("cv-zoom")).toBe(after);
    expect(warnings).toEqual(warned);
  });

  it("steps start from the stored level, so windows build on each other; the ends hold but apply again", async () => {
    const { useZoomStore } = await freshStore();
    localStorage.setItem("cv-zoom", stored(150));
    useZoomStore.getState().zoomIn();
    expect(useZoomStore.getState().zoomLevel).toBe(175);
    expect(localStorage.getItem("cv-zoom")).toBe(stored(175));
    useZoomStore.getState().zoomIn();
    const revision = useZoomStore.getState().applyRevision;
    useZoomStore.getState().zoomIn();
    expect(useZoomStore.getState()).toMatchObject({ zoomLevel: 200, applyRevision: revision + 1 });
    useZoomStore.getState().resetZoom();
    useZoomStore.getState().resetZoom();
    expect(useZoomStore.getState()).toMatchObject({ zoomLevel: 100, applyRevision: revision + 3 });
    for (let i = 0; i < 8; i++) useZoomStore.getState().zoomOut();
    expect(useZoomStore.getState().zoomLevel).toBe(50);
    useZoomStore.getState().setZoomLevel(112);
    expect(useZoomStore.getState().zoomLevel).toBe(110);
  });
});

describe("useZoomShortcuts", () => {
  async function mount(label: string | null, accept: (factor: number) => unknown = () => null) {
    vi.resetModules();
    const shell = label === null ? null : installFakeShell(label);
    if (shell) shell.answers["plugin:webview|set_webview_zoom"] = (args: { value: number }) => accept(args.value);
    const { useZoomShortcuts } = await import("./useZoomShortcuts");
    const { useZoomStore } = await import("./zoomStore");
    function Probe() {
      useZoomShortcuts();
      return <input aria-label="field" />;
    }
    const view = render(<Probe />);
    return { shell, useZoomStore, view };
  }
  const factor = () => document.documentElement.style.getPropertyValue("--app-zoom-factor");
  const zoomCalls = (shell: ReturnType<typeof installFakeShell>) =>
    shell.calls.filter((c) => c.cmd === "plugin:webview|set_webview_zoom").map((c) => c.args.value);

  it("applies the level at mount and on every action, from a text field too, taking the keys from the page", async () => {
    localStorage.setItem("cv-zoom", stored(125));
    const { shell, view } = await mount("main");
    await waitFor(() => factor() === "1.25", "the stored level applied");
    const field = view.getByLabelText("field");
    const bubbled = vi.fn();
    document.addEventListener("keydown", bubbled);
    const press = (init: KeyboardEventInit) => {
      const e = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      act(() => void field.dispatchEvent(e));
      return e;
    };
    expect(press({ key: "=", ctrlKey: true }).defaultPrevented).toBe(true);
    await waitFor(() => factor() === "1.5", "zoomed in");
    press({ key: "0", ctrlKey: true });
    press({ key: "0", ctrlKey: true });
    await waitFor(() => zoomCalls(shell!).length === 4, "reset applied twice");
    expect(zoomCalls(shell!)).toEqual([1.25, 1.5, 1, 1]);
    expect(bubbled).not.toHaveBeenCalled();
    expect(press({ key: "=", altKey: true, ctrlKey: true }).defaultPrevented).toBe(false);
    document.removeEventListener("keydown", bubbled);
  });

  it("a refused level leaves the factor as it was", async () => {
    const { shell, useZoomStore } = await mount("main", (f) => (f === 2 ? new Error("refused") : null));
    await waitFor(() => factor() === "1", "the start level applied");
    act(() => useZoomStore.getState().setZoomLevel(200));
    act(() => useZoomStore.getState().setZoomLevel(200));
    await waitFor(() => zoomCalls(shell!).length === 3, "both refused calls");
    await act(async () => {});
    expect(factor()).toBe("1");
  });

  it("an answer that comes after a newer level was asked for is ignored", async () => {
    let release: () => void = () => {};
    const held = new Promise<null>((r) => (release = () => r(null)));
    const { shell, useZoomStore } = await mount("main", (f) => (f === 1.5 ? held : null));
    await waitFor(() => factor() === "1", "the start level applied");
    act(() => useZoomStore.getState().setZoomLevel(150));
    act(() => useZoomStore.getState().setZoomLevel(175));
    await waitFor(() => factor() === "1.75", "the newer level");
    release();
    await act(async () => {});
    expect(zoomCalls(shell!)).toEqual([1, 1.5, 1.75]);
    expect(factor()).toBe("1.75");
  });

  it("follows another window's level without an action of its own, and keeps its level when storage is cleared", async () => {
    const { shell, useZoomStore } = await mount("panel-s1-notes");
    await waitFor(() => factor() === "1", "the start level applied");
    const revision = useZoomStore.getState().applyRevision;
    localStorage.setItem("cv-zoom", stored(80));
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: "cv-zoom" })));
    await waitFor(() => factor() === "0.8", "the other window's level");
    expect(useZoomStore.getState().applyRevision).toBe(revision);
    localStorage.clear();
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: null })));
    expect(useZoomStore.getState().zoomLevel).toBe(80);
    localStorage.setItem("cv-ui", "{}");
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: "cv-ui" })));
    expect(zoomCalls(shell!)).toEqual([1, 0.8]);
  });

  it("in a browser the keys still change the stored level, but nothing is scaled", async () => {
    const { useZoomStore } = await mount(null);
    const e = new KeyboardEvent("keydown", { key: "-", ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(e));
    expect(e.defaultPrevented).toBe(true);
    expect(useZoomStore.getState().zoomLevel).toBe(90);
    expect(localStorage.getItem("cv-zoom")).toBe(stored(90));
    await act(async () => {});
    expect(factor()).toBe("");
  });
});
