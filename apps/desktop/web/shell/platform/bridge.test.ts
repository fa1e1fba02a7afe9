import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "@shell/test/fakeShell";

type Bridge = typeof import("@shell/platform/bridge");

async function loadBridge(): Promise<Bridge> {
  vi.resetModules();
  return import("@shell/platform/bridge");
}

const warn = vi.spyOn(console, "warn").mockImplementation(() => {});

afterEach(() => {
  removeFakeShell();
  vi.restoreAllMocks();
  vi.doUnmock("@shell/platform/desktop/window");
  vi.doUnmock("@shell/platform/desktop/webview");
  vi.doUnmock("@shell/platform/desktop/opener");
  warn.mockClear();
});

const refused = [
  ["mailto:someone@example.com", "scheme"],
  ["file:///etc/passwd", "scheme"],
  ["javascript:alert(1)", "scheme"],
  ["tel:+15550100", "scheme"],
  ["data:text/html,<b>x</b>", "scheme"],
  ["ftp://example.com/x", "scheme"],
  ["example.com/page", "malformed"],
  ["", "malformed"],
  ["//example.com", "malformed"],
] as const;

const allowed = ["https://example.com/privacy", "http://example.com", "HTTPS://EXAMPLE.COM/a?b#c"];

describe("openExternalUrl in a browser", () => {
  it.each(refused)("refuses %j (%s) and opens nothing", async (url) => {
    const open = vi.spyOn(window, "open");
    const { openExternalUrl } = await loadBridge();
    await expect(openExternalUrl(url)).resolves.toBe(false);
    expect(open).not.toHaveBeenCalled();
  });

  it.each(allowed)("opens %j in a new context without an opener link", async (url) => {
    const child = { opener: window as unknown };
    const open = vi.spyOn(window, "open").mockReturnValue(child as Window);
    const { openExternalUrl } = await loadBridge();
    await expect(openExternalUrl(url)).resolves.toBe(true);
    expect(open).toHaveBeenCalledWith(new URL(url).href, "_blank");
    expect(child.opener).toBeNull();
  });

  it("answers false when a pop-up blocker stops the new context", async () => {
    vi.spyOn(window, "open").mockReturnValue(null);
    const { openExternalUrl } = await loadBridge();
    await expect(openExternalUrl("https://example.com")).resolves.toBe(false);
  });
});

describe("the wrappers in a browser", () => {
  it("answer neutral values and load no desktop module", async () => {
    const loaded: string[] = [];
    for (const name of ["window", "webview", "opener"]) {
      vi.doMock(`@shell/platform/desktop/${name}`, () => {
        loaded.push(name);
        return {};
      });
    }
    const b = await loadBridge();
    await expect(b.isWindowDecorated()).resolves.toBe(true);
    await expect(b.isWindowMaximized()).resolves.toBe(false);
    await expect(b.setWebviewZoom(125)).resolves.toBe(false);
    await expect(b.minimizeWindow()).resolves.toBeUndefined();
    await expect(b.toggleMaximizeWindow()).resolves.toBeUndefined();
    await expect(b.closeWindow()).resolves.toBeUndefined();
    await expect(b.setRecordingActive(true)).resolves.toBeUndefined();
    const unsubscribe = await b.onWindowResized(() => {});
    unsubscribe();
    unsubscribe();
    const unhook = await b.onCloseRequested(() => {});
    await expect(unhook()).resolves.toBeUndefined();
    await expect(b.destroyCurrentWindow()).resolves.toBeUndefined();
    await expect(b.focusWindow("main")).resolves.toBeUndefined();
    expect(loaded).toEqual([]);
  });
});

describe("the wrappers in the desktop shell", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell("main");
  });

  it.each(refused)("openExternalUrl refuses %j before reaching the platform", async (url) => {
    const { openExternalUrl } = await loadBridge();
    await expect(openExternalUrl(url)).resolves.toBe(false);
    expect(shell.calls).toEqual([]);
  });

  it("opens an allowed address through the opener", async () => {
    const { openExternalUrl } = await loadBridge();
    await expect(openExternalUrl("https://example.com/a b")).resolves.toBe(true);
    expect(shell.calls).toEqual([{ cmd: "plugin:opener|open_url", args: { url: "https://example.com/a%20b" } }]);
  });

  it.each([
    ["minimizeWindow", "plugin:window|minimize", undefined],
    ["toggleMaximizeWindow", "plugin:window|toggle_maximize", undefined],
    ["closeWindow", "plugin:window|close", undefined],
  ] as const)("%s calls %s", async (name, cmd, result) => {
    const b = await loadBridge();
    await expect(b[name]()).resolves.toBe(result);
    expect(shell.calls.map((c) => c.cmd)).toEqual([cmd]);
  });

  it.each([
    ["isWindowDecorated", "plugin:window|is_decorated", false, false],
    ["isWindowDecorated", "plugin:window|is_decorated", new Error("denied"), null],
    ["isWindowDecorated", "plugin:window|is_decorated", "yes", null],
    ["isWindowMaximized", "plugin:window|is_maximized", true, true],
    ["isWindowMaximized", "plugin:window|is_maximized", { reject: "refused" }, false],
    ["isWindowMaximized", "plugin:window|is_maximized", 1, false],
  ] as const)("%s answers %j with %j", async (name, cmd, answer, expected) => {
    shell.answers[cmd] = answer;
    const b = await loadBridge();
    await expect(b[name]()).resolves.toBe(expected);
  });

  it.each([
    ["minimizeWindow", "plugin:window|minimize"],
    ["toggleMaximizeWindow", "plugin:window|toggle_maximize"],
    ["closeWindow", "plugin:window|close"],
    ["openExternalUrl", "plugin:opener|open_url"],
    ["setWebviewZoom", "plugin:webview|set_webview_zoom"],
    ["setRecordingActive", "set_recording_active"],
  ] as const)("%s never throws when %s fails", async (name, cmd) => {
    shell.answers[cmd] = { reject: "This command may only be invoked from the 'main' window, not 'panel-a-b'." };
    const b = await loadBridge();
    const call = (b[name] as (arg?: unknown) => Promise<unknown>)(name === "openExternalUrl" ? "https://e.com" : 100);
    await expect(call).resolves.not.toBe(true);
  });

  it("sets the zoom factor as level / 100", async () => {
    const { setWebviewZoom } = await loadBridge();
    await expect(setWebviewZoom(125)).resolves.toBe(true);
    expect(shell.calls).toEqual([{ cmd: "plugin:webview|set_webview_zoom", args: { value: 1.25 } }]);
  });

  it("mirrors the recording flag", async () => {
    const { setRecordingActive } = await loadBridge();
    await setRecordingActive(true);
    await setRecordingActive(false);
    expect(shell.calls).toEqual([
      { cmd: "set_recording_active", args: { active: true } },
      { cmd: "set_recording_active", args: { active: false } },
    ]);
  });

  it("calls back on window resizes until unsubscribed", async () => {
    const { onWindowResized } = await loadBridge();
    const callback = vi.fn();
    const unsubscribe = await onWindowResized(callback);
    window.dispatchEvent(new Event("resize"));
    unsubscribe();
    unsubscribe();
    window.dispatchEvent(new Event("resize"));
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it("opens the auth store and uses it", async () => {
    const values = new Map<string, unknown>();
    shell.answers["plugin:store|load"] = 7;
    shell.answers["plugin:store|get"] = ({ key }: { key: string }) => [values.get(key) ?? null, values.has(key)];
    shell.answers["plugin:store|set"] = ({ key, value }: { key: string; value: unknown }) =>
      void values.set(key, value);
    shell.answers["plugin:store|delete"] = ({ key }: { key: string }) => values.delete(key);
    const { loadAuthStore } = await loadBridge();
    const store = await loadAuthStore();
    expect(shell.calls[0]).toEqual({
      cmd: "plugin:store|load",
      args: { path: "auth.json", autoSave: true, defaults: {} },
    });
    await expect(store.get("accessToken")).resolves.toBeUndefined();
    await store.set("accessToken", "a");
    await expect(store.get("accessToken")).resolves.toBe("a");
    await expect(store.delete("accessToken")).resolves.toBe(true);
    await expect(store.delete("accessToken")).resolves.toBe(false);
    expect(shell.calls.every((c) => c.cmd === "plugin:store|load" || c.args.rid === 7)).toBe(true);
  });

  it.each([
    ["a refused open", { reject: "store refused" }, "store refused"],
    ["a malformed resource id", "seven", /expected number/i],
  ])("lets %s reach the caller of loadAuthStore", async (_name, answer, message) => {
    shell.answers["plugin:store|load"] = answer;
    const { loadAuthStore } = await loadBridge();
    await expect(loadAuthStore()).rejects.toSatisfy((e: unknown) =>
      typeof message === "string" ? e === message : message.test(String((e as Error).message)),
    );
  });

  it("rejects a malformed store read instead of guessing", async () => {
    shell.answers["plugin:store|load"] = 1;
    shell.answers["plugin:store|get"] = { value: "x" };
    const { loadAuthStore } = await loadBridge();
    const store = await loadAuthStore();
    await expect(store.get("user")).rejects.toThrow();
  });
});

describe("closing and focusing windows in the desktop shell", () => {
  const label = "panel-s1-notes";
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell(label);
  });

  it("hands each close request to the hook until unsubscribed", async () => {
    const b = await loadBridge();
    const handler = vi.fn();
    const unsubscribe = await b.onCloseRequested(handler);
    expect(shell.listenerCount(b.CLOSE_REQUESTED_EVENT)).toBe(1);
    shell.emit(b.CLOSE_REQUESTED_EVENT, { label, extra: 1 });
    // A malformed payload is still a close request of this window.
    shell.emit(b.CLOSE_REQUESTED_EVENT, "close");
    await vi.waitFor(() => expect(handler).toHaveBeenCalledTimes(2));
    expect(handler.mock.calls).toEqual([[{ label }], [{ label }]]);
    await unsubscribe();
    await unsubscribe();
    expect(shell.global.unlisten).toHaveBeenCalledTimes(1);
    shell.emit(b.CLOSE_REQUESTED_EVENT, { label });
    expect(handler).toHaveBeenCalledTimes(2);
  });

  it("keeps a failing hook from becoming an unhandled rejection", async () => {
    const b = await loadBridge();
    // Vitest fails the run on an unhandled rejection.
    const hook = vi.fn(async () => {
      throw new Error("hook failed");
    });
    await b.onCloseRequested(hook);
    shell.emit(b.CLOSE_REQUESTED_EVENT, { label });
    await vi.waitFor(() => expect(hook).toHaveBeenCalledOnce());
    await new Promise((r) => setTimeout(r, 0));
  });

  it("lets the caller see a refused subscription and a refused unsubscribe", async () => {
    const b = await loadBridge();
    vi.mocked(shell.global.listen).mockRejectedValueOnce("listen refused");
    await expect(b.onCloseRequested(() => {})).rejects.toBe("listen refused");
    const unsubscribe = await b.onCloseRequested(() => {});
    vi.mocked(shell.global.unlisten).mockRejectedValueOnce("window reloaded");
    await expect(unsubscribe()).rejects.toBe("window reloaded");
  });

  it("refuses a close hook in main, which may not destroy itself", async () => {
    removeFakeShell();
    shell = installFakeShell("main");
    const b = await loadBridge();
    await expect(b.onCloseRequested(() => {})).rejects.toThrow(/main window/);
    expect(shell.listenerCount(b.CLOSE_REQUESTED_EVENT)).toBe(0);
  });

  it.each([
    ["destroyCurrentWindow", [], { cmd: "plugin:window|destroy", args: {} }],
    ["focusWindow", ["main"], { cmd: "plugin:window|set_focus", args: { label: "main" } }],
  ] as const)("%s calls the shell and passes its refusal on", async (name, args, call) => {
    const b = await loadBridge();
    const run = () => (b[name] as (...a: readonly string[]) => Promise<void>)(...args);
    await expect(run()).resolves.toBeUndefined();
    expect(shell.calls).toEqual([call]);
    shell.answers[call.cmd] = { reject: `${call.cmd} refused` };
    await expect(run()).rejects.toBe(`${call.cmd} refused`);
  });
});
