import { describe, expect, it, vi, beforeEach } from "vitest";
import { act, renderHook } from "@testing-library/react";

const { toastError, warn } = vi.hoisted(() => ({ toastError: vi.fn(), warn: vi.fn() }));
vi.mock("sonner", () => ({ toast: { error: toastError } }));
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn, error: vi.fn() }),
}));

import { i18n } from "@shell/i18n";
import { RealtimeScribeClient } from "./RealtimeScribe";
import { useLiveCaptioning } from "./useLiveCaptioning";
import {
  captionerTags,
  captionFontSizes,
  captionLanguages,
  groupCaptionerTags,
  readCaptionAutoScroll,
  readCaptionSizeClass,
} from "./captionVocabulary";
import type { CaptionBlock } from "./captionVocabulary";
import { fakeScribeEnvironment } from "./testing/fakeScribeEnvironment";

beforeEach(async () => {
  toastError.mockReset();
  warn.mockReset();
  await i18n.changeLanguage("en-US");
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((a, b) => ((resolve = a), (reject = b)));
  return { promise, resolve, reject };
}

function setup(opts: { getToken?: () => Promise<string>; clock?: () => number; recordingState?: string } = {}) {
  const { env, state } = fakeScribeEnvironment();
  const blocks: CaptionBlock[] = [];
  const getToken = "getToken" in opts ? opts.getToken : async () => "tok";
  const hook = renderHook(
    ({ recordingState }) =>
      useLiveCaptioning(
        recordingState,
        "",
        getToken,
        (b) => blocks.push(b),
        "",
        opts.clock,
        (config, onEvent) => new RealtimeScribeClient(config, onEvent, env),
      ),
    { initialProps: { recordingState: opts.recordingState ?? "recording" } },
  );
  const socket = (i = -1) => state.sockets.at(i)!;
  const serverSays = (message: unknown, i = -1) => act(() => socket(i).message(message));
  return { hook, state, blocks, socket, serverSays };
}

async function startActive(s: ReturnType<typeof setup>) {
  let answer: boolean | undefined;
  await act(async () => {
    answer = await s.hook.result.current.toggleLiveCaption();
  });
  act(() => s.socket().open());
  s.serverSays({ message_type: "session_started", session_id: "x" });
  return answer;
}

describe("useLiveCaptioning", () => {
  it("without getToken a toggle answers false, shows no toast and changes nothing", async () => {
    const s = setup({ getToken: undefined });
    let answer: boolean | undefined;
    await act(async () => {
      answer = await s.hook.result.current.toggleLiveCaption();
    });
    expect(answer).toBe(false);
    expect(toastError).not.toHaveBeenCalled();
    expect(s.hook.result.current.liveCaptionConnecting).toBe(false);
    expect(s.state.sockets).toHaveLength(0);
  });

  it("connects, turns active at the service's session start, and makes blocks from commits", async () => {
    const s = setup({ clock: () => 42 });
    await act(async () => {
      await s.hook.result.current.toggleLiveCaption();
    });
    expect(s.hook.result.current.liveCaptionConnecting).toBe(true);
    expect(s.socket().url).toContain("commit_strategy=vad&vad_silence_threshold_secs=1.5");
    expect(s.socket().url).not.toContain("language_code");
    act(() => s.socket().open());
    expect(s.hook.result.current.liveCaptionActive).toBe(false);
    s.serverSays({ message_type: "session_started", session_id: "x" });
    expect(s.hook.result.current).toMatchObject({ liveCaptionActive: true, liveCaptionConnecting: false });
    s.serverSays({ message_type: "partial_transcript", text: "hello wor" });
    expect(s.hook.result.current.captionPartial).toBe("hello wor");
    s.serverSays({ message_type: "committed_transcript", text: "ignored" });
    s.serverSays({ message_type: "committed_transcript_with_timestamps", text: "hello world", words: [] });
    expect(s.hook.result.current.captionBlocks).toEqual([{ text: "hello world", elapsedSeconds: 42 }]);
    expect(s.blocks).toEqual([{ text: "hello world", elapsedSeconds: 42 }]);
    expect(s.hook.result.current.captionPartial).toBe("");
  });

  it("a toggle while connecting abandons the start: the pending session is ended and its events change nothing", async () => {
    const token = deferred<string>();
    const s = setup({ getToken: () => token.promise });
    let first!: Promise<boolean>;
    act(() => {
      first = s.hook.result.current.toggleLiveCaption();
    });
    expect(s.hook.result.current.liveCaptionConnecting).toBe(true);
    await act(async () => {
      expect(await s.hook.result.current.toggleLiveCaption()).toBe(true);
    });
    expect(s.hook.result.current.liveCaptionConnecting).toBe(false);
    await act(async () => {
      token.resolve("late");
      expect(await first).toBe(false);
    });
    // The late token makes no client at all.
    expect(s.state.sockets).toHaveLength(0);

    // Connecting after the socket exists: it is closed with 1000 "Session ended".
    await act(async () => {
      await s.hook.result.current.toggleLiveCaption();
    });
    const socket = s.socket();
    act(() => socket.open());
    await act(async () => {
      await s.hook.result.current.toggleLiveCaption();
    });
    expect(socket.closedWith).toEqual({ code: 1000, reason: "Session ended" });
    socket.message({ message_type: "session_started", session_id: "x" });
    expect(s.hook.result.current).toMatchObject({ liveCaptionActive: false, liveCaptionConnecting: false });
  });

  it('an error shows "Live captioning: <message>", turns both flags off and keeps the partial', async () => {
    const s = setup();
    await startActive(s);
    s.serverSays({ message_type: "partial_transcript", text: "half a sen" });
    const socket = s.socket();
    s.serverSays({ message_type: "quota_exceeded", error: "Quota used up" });
    expect(toastError).toHaveBeenCalledWith("Live captioning: Quota used up");
    expect(s.hook.result.current).toMatchObject({
      liveCaptionActive: false,
      liveCaptionConnecting: false,
      captionPartial: "half a sen",
    });
    expect(socket.closedWith).toEqual({ code: 1000, reason: "Session ended" });
  });

  it.each<[string, (s: ReturnType<typeof setup>) => void]>([
    ["an abnormal close", (s) => s.socket().serverClose(1006)],
    ["a service close 1000", (s) => s.socket().serverClose(1000)],
    ["a socket error", (s) => s.socket().fail()],
  ])("%s says the connection was lost in words, not codes, and turns captioning off", async (_, drop) => {
    const s = setup();
    await startActive(s);
    act(() => drop(s));
    expect(toastError).toHaveBeenCalledTimes(1);
    expect(toastError).toHaveBeenCalledWith(
      "Live captioning lost its connection, so captions have stopped. Turn live captions on again to continue.",
    );
    expect(toastError.mock.calls[0]![0]).not.toMatch(/\d{4}|Connection closed/);
    // The code is for the log.
    expect(warn).toHaveBeenCalledWith(
      "Live captioning lost its connection",
      expect.stringMatching(/^Connection closed: \d+$|^WebSocket connection error$/),
    );
    expect(s.hook.result.current.liveCaptionActive).toBe(false);
  });

  it.each([
    ["the token call fails", () => Promise.reject(new Error("503"))],
    ["the token is empty", () => Promise.resolve("")],
  ])("when %s the start answers false with the failure toast", async (_, getToken) => {
    const s = setup({ getToken });
    let answer: boolean | undefined;
    await act(async () => {
      answer = await s.hook.result.current.toggleLiveCaption();
    });
    expect(answer).toBe(false);
    expect(toastError).toHaveBeenCalledWith("Failed to start live captioning");
    expect(s.hook.result.current.liveCaptionConnecting).toBe(false);
  });

  it("blocks survive a stop and a new start; tags go in only while active", async () => {
    const s = setup();
    await startActive(s);
    s.serverSays({ message_type: "committed_transcript_with_timestamps", text: "one" });
    act(() => s.hook.result.current.insertCaptionerTag("[laughter]"));
    await act(async () => {
      await s.hook.result.current.toggleLiveCaption();
    });
    expect(s.hook.result.current.captionPartial).toBe("");
    act(() => s.hook.result.current.insertCaptionerTag("[music]"));
    await act(async () => {
      await s.hook.result.current.toggleLiveCaption();
    });
    act(() => s.hook.result.current.insertCaptionerTag("[music]"));
    act(() => s.socket().open());
    s.serverSays({ message_type: "session_started" });
    s.serverSays({ message_type: "committed_transcript_with_timestamps", text: "two" });
    expect(s.hook.result.current.captionBlocks).toEqual([
      { text: "one" },
      { text: "[laughter]", isTag: true },
      { text: "two" },
    ]);
    expect(s.blocks.map((b) => b.text)).toEqual(["one", "[laughter]", "two"]);
    expect(s.state.sockets).toHaveLength(2);
  });

  it("start and stop only start or only stop", async () => {
    const s = setup();
    await act(async () => {
      await s.hook.result.current.startLiveCaption();
      await s.hook.result.current.startLiveCaption();
    });
    expect(s.state.sockets).toHaveLength(1);
    act(() => s.hook.result.current.stopLiveCaption());
    act(() => s.hook.result.current.stopLiveCaption());
    expect(s.hook.result.current.liveCaptionConnecting).toBe(false);
    expect(s.state.sockets).toHaveLength(1);
  });

  it('stops when the recording leaves "recording" and when the screen closes', async () => {
    const s = setup();
    await startActive(s);
    const first = s.socket();
    s.hook.rerender({ recordingState: "paused" });
    expect(s.hook.result.current.liveCaptionActive).toBe(false);
    expect(first.closedWith?.code).toBe(1000);

    const t = setup();
    await startActive(t);
    t.hook.unmount();
    expect(t.socket().closedWith?.code).toBe(1000);
  });
});

describe("caption vocabulary", () => {
  it("groups tags by first appearance, rows in table order", () => {
    const groups = groupCaptionerTags();
    expect(groups.map((g) => g.group)).toEqual(["Speech", "Sound"]);
    expect(groups[0]!.tags.map((t) => t.key)).toEqual(["inaudible", "crosstalk", "foreign"]);
    expect(groups[1]!.tags).toHaveLength(9);
    expect(new Set(captionerTags.map((t) => t.hotkey)).size).toBe(captionerTags.length);
  });

  it.each([
    [null, "text-xl"],
    ["text-2xl", "text-2xl"],
    ["text-3xl", "text-3xl"],
    ["text-5xl", "text-xl"],
    ["huge", "text-xl"],
  ])("stored size %s reads as %s", (stored, sizeClass) => {
    expect(readCaptionSizeClass(stored)).toBe(sizeClass);
  });

  it('auto-scroll is off only for "false"; three sizes are offered; Auto-detect leads the languages', () => {
    expect([null, "true", "no", "false"].map(readCaptionAutoScroll)).toEqual([true, true, true, false]);
    expect(captionFontSizes.filter((s) => s.choice).map((s) => s.sizeClass)).toEqual([
      "text-xl",
      "text-2xl",
      "text-3xl",
    ]);
    expect(captionLanguages[0]).toEqual({ code: "", label: "Auto-detect" });
    expect(captionLanguages).toHaveLength(17);
  });
});
