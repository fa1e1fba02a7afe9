import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop } from "./fakeDesktop";
import { createPopoutBus } from "./popoutBus";
import { createPopoutWindows, popoutWindowSize } from "./popoutWindow";
import { CLOSE_REQUESTED_EVENT } from "./shell";

const logs = vi.hoisted(() => [] as { name: string; level: string; message: string }[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logs.push({ name, level, message });
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
const warnings = () => logs.filter((l) => l.level === "warn").map((l) => l.message);

beforeEach(() => {
  logs.length = 0;
});

function at(desktop: FakeDesktop, label: string) {
  const source = () => desktop.window(label)?.shell ?? null;
  return { windows: createPopoutWindows(source), bus: createPopoutBus(source) };
}

describe("window size", () => {
  it.each([
    [2, [1040, 1440, 720, 640]],
    [0.1, [130, 180, 90, 80]],
    [0.67, [348, 482, 241, 214]],
    [0, [520, 720, 360, 320]],
    [Number.NaN, [520, 720, 360, 320]],
    ["2", [520, 720, 360, 320]],
    [5, [2080, 2880, 1440, 1280]],
  ])("zoom %s", (zoom, [width, height, minWidth, minHeight]) => {
    expect(popoutWindowSize(zoom)).toEqual({ width, height, minWidth, minHeight });
  });
});

describe("opening", () => {
  it("creates the window on its route with the scaled size, and focuses it the second time", async () => {
    const desktop = new FakeDesktop();
    const { windows } = at(desktop, "main");
    await windows.openPopoutWindow({ sessionId: "s1", panelId: "video", title: "Video — Week 1", zoomFactor: 2 });
    expect(desktop.window("panel-s1-video")?.options).toMatchObject({
      label: "panel-s1-video",
      url: "/popout/s1/video",
      title: "Video — Week 1",
      width: 1040,
      minHeight: 640,
      resizable: true,
      dragDropEnabled: false,
      zoomHotkeysEnabled: false,
    });
    await windows.openPopoutWindow({ sessionId: "s1", panelId: "video", title: "" });
    expect(desktop.labels()).toEqual(["main", "panel-s1-video"]);
    expect(desktop.window("panel-s1-video")?.focusCount).toBe(1);
  });

  it("succeeds when a racing opening made the window first", async () => {
    const desktop = new FakeDesktop();
    const { windows } = at(desktop, "main");
    desktop.overrides.set("plugin:webview|create_webview_window", (args, caller) => {
      desktop.overrides.delete("plugin:webview|create_webview_window");
      desktop.answer(caller, "plugin:webview|create_webview_window", args);
      throw "create_webview_window: a window labelled panel-s1-notes already exists";
    });
    await expect(windows.openPopoutWindow({ sessionId: "s1", panelId: "notes", title: "" })).resolves.toBeUndefined();
    expect(warnings()).toEqual([]);
  });

  it("fails with the shell's text for a label the shell refuses", async () => {
    const desktop = new FakeDesktop();
    const { windows } = at(desktop, "main");
    await expect(windows.openPopoutWindow({ sessionId: "a/b", panelId: "notes", title: "" })).rejects.toThrow(
      /^Failed to create pop-out window panel-a\/b-notes: create_webview_window: pop-out labels/,
    );
    expect(warnings()).toEqual(["Failed to create pop-out window panel-a/b-notes"]);
  });
});

describe("closing", () => {
  it("every close road runs the pop-out's close hook before it goes", async () => {
    const desktop = new FakeDesktop(["main", "panel-s1-notes", "panel-s1-video", "panel-s1-transcript"]);
    const order: string[] = [];
    for (const label of ["panel-s1-notes", "panel-s1-video", "panel-s1-transcript"])
      await at(desktop, label).windows.onCurrentWindowCloseRequested(async () => {
        order.push(`${label} hook, window there: ${desktop.labels().includes(label)}`);
      });
    desktop.pressClose("panel-s1-notes");
    await at(desktop, "main").windows.closePopoutWindow("s1", "video");
    await vi.waitFor(() => expect(desktop.labels()).toEqual(["main", "panel-s1-transcript"]));
    await at(desktop, "main").windows.closeAllPopoutWindows();
    await vi.waitFor(() => expect(desktop.labels()).toEqual(["main"]));
    expect(order).toEqual([
      "panel-s1-notes hook, window there: true",
      "panel-s1-video hook, window there: true",
      "panel-s1-transcript hook, window there: true",
    ]);
  });

  it("a failing hook still destroys the window", async () => {
    const desktop = new FakeDesktop(["main", "panel-s1-notes"]);
    await at(desktop, "panel-s1-notes").windows.onCurrentWindowCloseRequested(() => Promise.reject(new Error("x")));
    desktop.pressClose("panel-s1-notes");
    await vi.waitFor(() => expect(desktop.labels()).toEqual(["main"]));
  });

  it("closeAllPopoutWindows asks every pop-out, at once, past one refusal", async () => {
    const desktop = new FakeDesktop(["main", "panel-a-notes", "panel-b-video", "panel-c-transcript"]);
    desktop.overrides.set("plugin:window|close", (args, caller) => {
      if (args.label === "panel-b-video") throw "refused";
      return desktop.answer(caller, "plugin:window|close", args);
    });
    await at(desktop, "main").windows.closeAllPopoutWindows();
    expect(desktop.labels()).toEqual(["main", "panel-b-video"]);
    expect(desktop.calls.filter((c) => c.cmd === "plugin:window|close").map((c) => c.args.label)).toEqual([
      "panel-a-notes",
      "panel-b-video",
      "panel-c-transcript",
    ]);
  });

  it("a pop-out may focus main but not close another pop-out", async () => {
    const desktop = new FakeDesktop(["main", "panel-s1-notes", "panel-s1-video"]);
    const { windows } = at(desktop, "panel-s1-notes");
    await windows.focusMainWindow();
    await windows.closePopoutWindow("s1", "video");
    expect(desktop.window("main")?.focusCount).toBe(1);
    expect(desktop.labels()).toContain("panel-s1-video");
    expect(warnings()).toEqual(["Failed to close pop-out panel-s1-video"]);
  });
});

describe("lookups", () => {
  it("count a failed lookup as an open window", async () => {
    const desktop = new FakeDesktop(["main", "panel-s1-notes"]);
    const { windows } = at(desktop, "panel-s1-notes");
    expect([await windows.isPopoutWindowOpen("s1", "notes"), await windows.isPopoutWindowOpen("s1", "video")]).toEqual([
      true,
      false,
    ]);
    desktop.destroy("main");
    expect(await windows.isMainWindowOpen()).toBe(false);
    desktop.overrides.set("plugin:window|get_all_windows", () => {
      throw "gone";
    });
    expect([await windows.isPopoutWindowOpen("s1", "video"), await windows.isMainWindowOpen()]).toEqual([true, true]);
    expect(warnings()).toEqual([
      "Failed to check whether pop-out panel-s1-video is open",
      "Failed to check whether the main window is open",
    ]);
  });
});

describe("outside the shell", () => {
  it("answers neutral values and does nothing", async () => {
    const windows = createPopoutWindows(() => null);
    const bus = createPopoutBus(() => null);
    await expect(windows.openPopoutWindow({ sessionId: "s", panelId: "notes", title: "" })).resolves.toBeUndefined();
    expect(await windows.isPopoutWindowOpen("s", "notes")).toBe(false);
    expect(await windows.isMainWindowOpen()).toBe(true);
    expect(bus.getCurrentWindowLabel()).toBeNull();
    expect(typeof (await bus.listenValidated("cv:x", popoutAny, () => undefined))).toBe("function");
    expect(typeof (await windows.onCurrentWindowCloseRequested(() => undefined))).toBe("function");
  });
});

import { z } from "zod";
const popoutAny = z.unknown();

describe("bus", () => {
  it("emitToWindow stamps an object with the own label and leaves a list alone", async () => {
    const desktop = new FakeDesktop(["main", "panel-s1-notes"]);
    const target = at(desktop, "panel-s1-notes").bus;
    const got: unknown[] = [];
    await target.listenValidated("cv:notes-insert", popoutAny, (p) => got.push(p));
    const { bus } = at(desktop, "main");
    await bus.emitToWindow("panel-s1-notes", "cv:notes-insert", { sessionId: "s1", html: "<p>x</p>" });
    await bus.emitToWindow("panel-s1-notes", "cv:notes-insert", [1, 2]);
    expect(got).toEqual([{ sessionId: "s1", html: "<p>x</p>", sourceLabel: "main" }, [1, 2]]);
  });

  it("sendToMain goes through the forwarder, which stamps the real sender", async () => {
    const desktop = new FakeDesktop(["main", "panel-s1-notes"]);
    const got: unknown[] = [];
    await at(desktop, "main").bus.listenValidated("cv:seek-request", popoutAny, (p) => got.push(p));
    const { bus } = at(desktop, "panel-s1-notes");
    await bus.sendToMain("cv:seek-request", { sessionId: "s1", timeMs: 5, sourceLabel: "main" });
    await bus.sendToMain("cv:session-state", { sessionId: "s1" });
    await at(desktop, "main").bus.sendToMain("cv:seek-request", { sessionId: "s1", timeMs: 5 });
    expect(got).toEqual([{ sessionId: "s1", timeMs: 5, sourceLabel: "panel-s1-notes" }]);
    expect(warnings()).toEqual([
      "Failed to send cv:session-state to main via popout_emit",
      "Failed to send cv:seek-request to main via popout_emit",
    ]);
  });

  it("unsubscribing before the subscription completes leaves nothing behind", async () => {
    const desktop = new FakeDesktop(["main"]);
    desktop.holdListens = true;
    const { holdSubscription } = await import("./shell");
    const stop = holdSubscription(
      at(desktop, "main").bus.listenValidated("cv:popout-hello", popoutAny, () => undefined),
    );
    const stopHook = holdSubscription(at(desktop, "main").windows.onCurrentWindowCloseRequested(() => undefined));
    stop();
    stopHook();
    desktop.releaseListens();
    await vi.waitFor(() => expect(desktop.calls).toHaveLength(0));
    await new Promise((r) => setTimeout(r, 0));
    expect(desktop.window("main")?.listenerCount("cv:popout-hello")).toBe(0);
    expect(desktop.window("main")?.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(0);
  });

  it("logs a refused unsubscribe and a failed subscription", async () => {
    const desktop = new FakeDesktop(["main"]);
    const shell = desktop.window("main")!.shell;
    const bus = createPopoutBus(() => shell);
    const stop = await bus.listenValidated("cv:popout-hello", popoutAny, () => undefined);
    desktop.destroy("main");
    stop();
    await new Promise((r) => setTimeout(r, 0));
    await bus.listenValidated("cv:popout-hello", popoutAny, () => undefined);
    expect(warnings()).toEqual([
      "Failed to unlisten cv:popout-hello (window likely reloaded)",
      "Failed to subscribe to cv:popout-hello",
    ]);
  });
});
