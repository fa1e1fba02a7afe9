import { afterEach, describe, expect, it, vi } from "vitest";
import {
  createChannel,
  currentWindowLabel,
  emit,
  emitTo,
  errorText,
  invoke,
  listen,
  NotDesktopError,
} from "@shell/platform/invoke";
import { installFakeShell, removeFakeShell } from "@shell/test/fakeShell";

afterEach(() => removeFakeShell());

describe("invoke", () => {
  it("rejects outside the desktop shell", async () => {
    await expect(invoke("check_for_update")).rejects.toBeInstanceOf(NotDesktopError);
    expect(currentWindowLabel()).toBeNull();
  });

  it("passes the command, an empty argument object by default, and the answer", async () => {
    const shell = installFakeShell("panel-s1-notes");
    shell.answers["probe_recording"] = { durationMs: 1, fileSizeBytes: 2 };
    await expect(invoke("probe_recording", { recordingId: "r", skipDuration: false })).resolves.toEqual({
      durationMs: 1,
      fileSizeBytes: 2,
    });
    await invoke("list_recording_files");
    expect(shell.calls).toEqual([
      { cmd: "probe_recording", args: { recordingId: "r", skipDuration: false } },
      { cmd: "list_recording_files", args: {} },
    ]);
    expect(currentWindowLabel()).toBe("panel-s1-notes");
  });

  it("rejects with the command's own failure value", async () => {
    const shell = installFakeShell();
    const failure = { kind: "failed", message: "Native screen recording is only supported on macOS" };
    shell.answers["start_screen_recording"] = { reject: failure };
    await expect(invoke("start_screen_recording")).rejects.toBe(failure);
  });

  it("turns a synchronous throw of the shell into a rejection", async () => {
    const shell = installFakeShell();
    vi.mocked(shell.global.invoke).mockImplementation(() => {
      throw new Error("gone");
    });
    await expect(invoke("x")).rejects.toThrow("gone");
  });

  it("ignores a malformed shell object", async () => {
    (window as unknown as { __CORVANE__: unknown }).__CORVANE__ = { invoke: "nope" };
    await expect(invoke("x")).rejects.toBeInstanceOf(NotDesktopError);
  });

  it.each([
    ["text", "Lock failed", "Lock failed"],
    ["error", new Error("boom"), "boom"],
    ["record with message", { kind: "permission", message: "denied" }, "denied"],
    ["number", 5, ""],
    ["null", null, ""],
  ])("errorText of a %s", (_name, value, expected) => {
    expect(errorText(value)).toBe(expected);
  });
});

describe("events", () => {
  it("delivers payloads in a record until unsubscribed", async () => {
    const shell = installFakeShell();
    const seen: unknown[] = [];
    const stop = await listen<{ downloaded: number }>("cv:update-progress", (e) => seen.push(e));
    shell.emit("cv:update-progress", { downloaded: 5 });
    stop();
    stop();
    await Promise.resolve();
    shell.emit("cv:update-progress", { downloaded: 6 });
    expect(seen).toEqual([{ event: "cv:update-progress", payload: { downloaded: 5 } }]);
    expect(shell.listenerCount("cv:update-progress")).toBe(0);
    expect(shell.global.unlisten).toHaveBeenCalledTimes(1);
  });

  it("registers nothing for events addressed to another window", async () => {
    const shell = installFakeShell("main");
    const stop = await listen("cv:session-state", () => {}, { target: "panel-x-y" });
    stop();
    expect(shell.global.listen).not.toHaveBeenCalled();
  });

  it("sends events through the event commands", async () => {
    const shell = installFakeShell();
    await emit("cv:session-state", { playing: true });
    await emitTo("panel-a-b", "cv:session-state");
    expect(shell.calls).toEqual([
      { cmd: "plugin:event|emit", args: { event: "cv:session-state", payload: { playing: true } } },
      { cmd: "plugin:event|emit_to", args: { target: "panel-a-b", event: "cv:session-state", payload: null } },
    ]);
  });

  it("listen rejects outside the shell", async () => {
    await expect(listen("x", () => {})).rejects.toBeInstanceOf(NotDesktopError);
  });
});

describe("channels", () => {
  it("deliver native messages in order to their handler, passed as a command argument", async () => {
    const shell = installFakeShell();
    const frames: unknown[] = [];
    const preview = createChannel<{ frame: number }>((m) => frames.push(m.frame));
    await invoke("start_screen_recording", { options: { recordingId: "r1" }, preview });
    shell.send(shell.calls[0]!.args.preview, { frame: 1 });
    shell.send(shell.calls[0]!.args.preview, { frame: 2 });
    expect(frames).toEqual([1, 2]);
  });

  it("cannot be made outside the shell", () => {
    expect(() => createChannel(() => {})).toThrow(NotDesktopError);
  });
});
