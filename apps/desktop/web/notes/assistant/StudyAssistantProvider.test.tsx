import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AgentVoiceList } from "./agentsApi";
import { useStudyAssistantContext, type StudyAssistantContextValue } from "./context";
import { type FakeAgentSession, fakeVoiceAgent } from "./fakeVoiceAgent";
import { StudyAssistantProvider, type StudyAssistantProviderProps } from "./StudyAssistantProvider";
import { installMics, type Mics } from "@shell/test/mediaDevices";

vi.mock("./elevenLabsVoiceAgent", () => import("./fakeVoiceAgent"));

const logs = vi.hoisted(() => [] as [string, string, string][]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logs.push([name, level, message]);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));

const TEXT = {
  connectFailed: "Failed to connect to the study assistant. Please try again.",
  connectionLost: "Connection lost - try again soon.",
  noMicInput: "We can't hear anything from your microphone. Check it isn't muted, or pick a different one below.",
  micUnavailable:
    "We can't reach your microphone. Check your browser's microphone permission and that a mic is connected.",
};

const VOICES: AgentVoiceList = {
  voices: [
    { voiceId: "v-aria", name: "Aria", description: "Warm" },
    { voiceId: "v-sam", name: "Sam", description: "Calm" },
  ],
  defaultVoiceId: "v-sam",
};

let ctx: StudyAssistantContextValue;
function Probe() {
  ctx = useStudyAssistantContext();
  return null;
}

const flush = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

async function setup(props: Partial<StudyAssistantProviderProps> = {}) {
  const onGetToken = vi.fn(async () => ({ token: "conv-token", agentId: "agent-1" }));
  const onGetVoices = vi.fn(async () => structuredClone(VOICES));
  const base: StudyAssistantProviderProps = {
    active: true,
    onGetToken,
    onGetVoices,
    onPreviewVoice: async () => "http://127.0.0.1/sample.wav",
    displayLanguageName: "French",
    ...props,
  };
  const view = render(
    <StudyAssistantProvider {...base}>
      <Probe />
    </StudyAssistantProvider>,
  );
  await flush();
  await flush();
  const rerender = async (next: Partial<StudyAssistantProviderProps>) => {
    Object.assign(base, next);
    view.rerender(
      <StudyAssistantProvider {...base}>
        <Probe />
      </StudyAssistantProvider>,
    );
    await flush();
    await flush();
  };
  return { ...view, onGetToken, onGetVoices, rerender };
}

async function start(textOnly = false): Promise<FakeAgentSession> {
  await act(async () => {
    await ctx.startSession(textOnly);
  });
  const session = fakeVoiceAgent.last();
  if (!session) throw new Error("no session started");
  return session;
}

const callNames = (s: FakeAgentSession) => s.calls.map(([name]) => name);

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "Date", "requestAnimationFrame", "cancelAnimationFrame", "performance"],
  });
  fakeVoiceAgent.reset();
  logs.length = 0;
  localStorage.clear();
  installMics({
    devices: [
      { deviceId: "mic-a", label: "Desk mic" },
      { deviceId: "mic-b", label: "" },
    ],
    reportedDefault: "mic-a",
  });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("start", () => {
  it("hands the library exactly the token, the transport, the chosen microphone and voice, and the six handlers", async () => {
    localStorage.setItem("cv-preferred-input-device-id", "mic-b");
    await setup({ preferredVoiceId: "v-aria" });
    const session = await start();
    const { options } = session;
    expect(Object.keys(options).sort()).toEqual(
      [
        "connectionType",
        "conversationToken",
        "inputDeviceId",
        "onConnect",
        "onDisconnect",
        "onError",
        "onMessage",
        "onModeChange",
        "onVadScore",
        "overrides",
      ].sort(),
    );
    expect(options).toMatchObject({
      conversationToken: "conv-token",
      connectionType: "webrtc",
      inputDeviceId: "mic-b",
      overrides: { tts: { voiceId: "v-aria" } },
    });
    expect(JSON.stringify(options.overrides)).toBe('{"tts":{"voiceId":"v-aria"}}');
  });

  it("leaves out the microphone and the voice when none is chosen", async () => {
    installMics({ devices: [], reportedDefault: "" });
    await setup({ onGetVoices: async () => ({ voices: [], defaultVoiceId: "" }) });
    const { options } = await start();
    expect("inputDeviceId" in options).toBe(false);
    expect(options.overrides).toEqual({ tts: {} });
  });

  it("turns the microphone on 500 ms after the start, and only for its own session", async () => {
    await setup();
    const first = await start();
    expect(ctx.connectionStatus).toBe("connected");
    await advance(499);
    expect(ctx.userAudioEnabled).toBe(false);
    await advance(1);
    expect(ctx.userAudioEnabled).toBe(true);
    expect(first.calls).toEqual([
      ["setMicMuted", false],
      ["setVolume", { volume: 0.5 }],
    ]);

    act(() => ctx.returnToIdle());
    const second = await start();
    act(() => ctx.returnToIdle());
    const third = await start();
    await advance(600);
    expect(callNames(second)).toEqual(["endSession"]);
    expect(callNames(third)).toEqual(["setMicMuted", "setVolume"]);
  });

  it("moves a session opened on the default microphone to the chosen one; a failed move goes on", async () => {
    localStorage.setItem("cv-preferred-input-device-id", "mic-b");
    await setup();
    const s = await start();
    await advance(500);
    expect(s.calls).toEqual([
      ["setMicMuted", false],
      ["changeInputDevice", { inputDeviceId: "mic-b" }],
      ["setVolume", { volume: 0.5 }],
    ]);
    expect(logs).toContainEqual(["StudyAssistant", "info", "Switched to preferred input device"]);

    act(() => ctx.returnToIdle());
    fakeVoiceAgent.failInputSwitch = true;
    await start();
    await advance(500);
    expect(ctx.userAudioEnabled).toBe(true);
    expect(logs).toContainEqual(["StudyAssistant", "warn", "Failed to switch input device"]);
  });

  it("text-only mutes the microphone and the agent, and the next voice start keeps the agent muted", async () => {
    await setup();
    const text = await start(true);
    expect(ctx.agentCanTalk).toBe(false);
    await advance(500);
    expect(text.calls).toEqual([
      ["setMicMuted", true],
      ["setVolume", { volume: 0 }],
    ]);
    expect(ctx.userAudioEnabled).toBe(false);

    act(() => ctx.endSession());
    act(() => ctx.returnToIdle());
    const voice = await start(false);
    await advance(500);
    expect(voice.calls.at(-1)).toEqual(["setVolume", { volume: 0 }]);
    expect(ctx.agentCanTalk).toBe(false);
    act(() => ctx.toggleAgentVoice());
    expect(voice.calls.at(-1)).toEqual(["setVolume", { volume: 0.5 }]);
  });

  it("does nothing while a start is connecting", async () => {
    fakeVoiceAgent.behaviour = "defer";
    const { onGetToken } = await setup();
    await act(async () => {
      void ctx.startSession(false);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ctx.connectionStatus).toBe("connecting");
    await act(async () => {
      await ctx.startSession(true);
    });
    expect(onGetToken).toHaveBeenCalledTimes(1);
    expect(fakeVoiceAgent.sessions).toHaveLength(1);
  });
});

describe("watches", () => {
  it.each<[string, (s: FakeAgentSession) => Promise<void> | void, boolean, boolean]>([
    ["nothing heard in voice mode", () => undefined, false, true],
    ["text-only mode", () => undefined, true, false],
    ["one score of 0.06", (s) => act(() => s.vad(0.06)), false, false],
    ["a score of 0.05 is not input", (s) => act(() => s.vad(0.05)), false, true],
    ["muted before the 10 s", () => act(() => ctx.toggleUserAudio()), false, false],
    [
      "scores that are not finite numbers are ignored",
      (s) =>
        act(() => {
          s.vad(Number.NaN);
          s.vad("0.9");
          s.vad(Infinity);
        }),
      false,
      true,
    ],
  ])("no-input message: %s", async (_name, during, textOnly, shows) => {
    await setup();
    const s = await start(textOnly);
    await advance(600);
    await during(s);
    await advance(9_398);
    expect(ctx.error).toBeNull();
    await advance(2);
    expect(ctx.error).toBe(shows ? TEXT.noMicInput : null);
    expect(logs.some(([, , m]) => m === "no microphone input detected since connecting")).toBe(shows);
  });

  async function speak(s: FakeAgentSession, ms: number) {
    act(() => s.vad(0.95));
    await advance(ms);
    act(() => s.vad(0.05));
  }

  it("a pause after 1.5 s of speech shows no thinking; after 2.5 s it does, 1 s after the pause, for 30 s", async () => {
    await setup();
    const s = await start();
    await advance(500);
    await speak(s, 1_500);
    await advance(1_000);
    expect(ctx.agentIsThinking).toBe(false);

    await speak(s, 2_500);
    act(() => s.vad(0.02));
    await advance(999);
    expect(ctx.agentIsThinking).toBe(false);
    await advance(1);
    expect(ctx.agentIsThinking).toBe(true);
    await advance(29_999);
    expect(ctx.agentIsThinking).toBe(true);
    await advance(1);
    expect(ctx.agentIsThinking).toBe(false);
  });

  it("0.95 within the speech-end second cancels the end and keeps the first start time", async () => {
    await setup();
    const s = await start();
    await advance(500);
    await speak(s, 1_500);
    await advance(500);
    await speak(s, 200); // back within the second, then a pause again at 2.2 s from the first start
    await advance(1_000);
    expect(ctx.agentIsThinking).toBe(true);
  });

  it("an agent message or the agent speaking ends thinking", async () => {
    await setup();
    const s = await start();
    await advance(500);
    act(() => s.message("user", "what is entropy"));
    expect(ctx.agentIsThinking).toBe(true);
    act(() => s.mode("speaking"));
    expect(ctx.agentIsThinking).toBe(false);
    expect(ctx.agentMode).toBe("speaking");
    act(() => s.message("user", "and then?"));
    act(() => s.message("ai", "Then it grows."));
    expect(ctx.agentIsThinking).toBe(false);
  });

  it("meters the microphone on frames, at most every 50 ms, in tenths; empty data gives 0", async () => {
    await setup();
    const s = await start();
    s.inputData = [10, 200, 30];
    await advance(500);
    await advance(60);
    expect(ctx.userVolume).toBe(7);
    s.inputData = [];
    await advance(60);
    expect(ctx.userVolume).toBe(0);
    s.outputData = [0, 51];
    expect(ctx.getOrbOutputVolume()).toBeCloseTo(0.2, 6);
    s.outputData = [];
    expect(ctx.getOrbOutputVolume()).toBe(0);
    s.inputData = [255];
    await advance(60);
    expect(ctx.userVolume).toBe(10);
    act(() => ctx.toggleUserAudio());
    expect(ctx.userVolume).toBe(0);
    expect(s.calls.at(-1)).toEqual(["setMicMuted", true]);
  });
});

describe("messages", () => {
  it.each<[string, string, unknown, { role: string; text: string }[]]>([
    [
      "an agent answer of three lines with a blank one",
      "ai",
      "First.\n\nSecond.\nThird.",
      [
        { role: "agent", text: "First." },
        { role: "agent", text: "Second." },
        { role: "agent", text: "Third." },
      ],
    ],
    [
      "a user transcript with line feeds",
      "user",
      "one\ntwo",
      [
        { role: "user", text: "one" },
        { role: "user", text: "two" },
      ],
    ],
    ["spaces are kept", "ai", "  padded  ", [{ role: "agent", text: "  padded  " }]],
    ["no text", "ai", undefined, []],
    ["text that is not a string", "ai", 42, []],
    ["only line feeds", "user", "\n\n", []],
  ])("%s", async (_name, source, text, expected) => {
    await setup();
    const s = await start();
    act(() => s.message(source, text));
    expect(ctx.messages).toEqual(expected);
  });

  it("a typed message is sent trimmed and appended whole; a blank box sends nothing", async () => {
    await setup();
    const s = await start(true);
    act(() => ctx.setTextInput("   "));
    act(() => ctx.sendMessage());
    expect(callNames(s)).not.toContain("sendUserMessage");
    act(() => ctx.setTextInput("  what is   entropy?  "));
    act(() => ctx.sendMessage());
    expect(s.calls).toContainEqual(["sendUserMessage", "what is   entropy?"]);
    expect(ctx.messages).toEqual([{ role: "user", text: "what is   entropy?" }]);
    expect(ctx.textInput).toBe("");
    expect(ctx.agentIsThinking).toBe(true);
    act(() => ctx.sendUserActivity());
    expect(callNames(s)).toContain("sendUserActivity");
  });

  it("a 100 KB agent message is kept whole", async () => {
    await setup();
    const s = await start();
    const big = "x".repeat(100_000);
    act(() => s.message("ai", big));
    expect(ctx.messages[0]?.text.length).toBe(100_000);
  });

  it("returnToIdle while connected stays idle after the ended session's own disconnect", async () => {
    await setup();
    const s = await start();
    act(() => s.message("ai", "hello"));
    act(() => ctx.returnToIdle());
    await flush();
    act(() => s.message("ai", "late"));
    expect(s.ended).toBe(true);
    expect(ctx.connectionStatus).toBe("idle");
    expect(ctx.messages).toEqual([]);
    expect(ctx.agentMode).toBe("idle");
  });

  it("endSession keeps the messages and the error; the disconnect and an agent-side end read 'disconnected'", async () => {
    await setup();
    const s = await start();
    act(() => s.message("ai", "hello"));
    act(() => ctx.endSession());
    await flush();
    expect(ctx.connectionStatus).toBe("disconnected");
    expect(ctx.messages).toHaveLength(1);
    expect(logs.filter(([, , m]) => m === "Disconnected")).toHaveLength(0);

    act(() => ctx.returnToIdle());
    const other = await start();
    await advance(200);
    act(() => other.disconnect());
    expect(ctx.connectionStatus).toBe("disconnected");
    await advance(1_000);
    // The 500 ms step of an ended session never turns the microphone on.
    expect(ctx.userAudioEnabled).toBe(false);
    expect(callNames(other)).not.toContain("setMicMuted");
  });

  it("an error ends the session; its messages and the connection-lost text stay", async () => {
    await setup();
    const s = await start();
    await advance(500);
    act(() => s.message("ai", "partial answer"));
    act(() => s.error("ice failed"));
    expect(ctx.connectionStatus).toBe("disconnected");
    expect(ctx.error).toBe(TEXT.connectionLost);
    expect(ctx.userAudioEnabled).toBe(false);
    expect(ctx.userVolume).toBe(0);
    expect(s.ended).toBe(true);
    act(() => s.message("ai", "after the error"));
    expect(ctx.messages).toEqual([{ role: "agent", text: "partial answer" }]);
    expect(logs).toContainEqual(["StudyAssistant", "error", "Session error"]);
  });

  it.each<[string, () => void, "idle" | "connected"]>([
    ["returnToIdle", (): void => ctx.returnToIdle(), "idle"],
    ["a newer start", (): void => void ctx.startSession(true), "connected"],
  ])("a start that arrives after %s is ended on arrival", async (_name, overtake, status) => {
    fakeVoiceAgent.behaviour = "defer";
    await setup();
    await act(async () => {
      void ctx.startSession(false);
      await vi.advanceTimersByTimeAsync(0);
    });
    const late = fakeVoiceAgent.pending[0]!;
    act(() => ctx.returnToIdle());
    if (status === "connected") fakeVoiceAgent.behaviour = "connect";
    await act(async () => {
      overtake();
      await vi.advanceTimersByTimeAsync(0);
    });
    await act(async () => {
      late.resolve();
      await vi.advanceTimersByTimeAsync(600);
    });
    expect(late.session.ended).toBe(true);
    expect(callNames(late.session)).toEqual(["endSession"]);
    expect(ctx.connectionStatus).toBe(status);
  });

  it("a start that arrives after removal is ended", async () => {
    fakeVoiceAgent.behaviour = "defer";
    const { unmount } = await setup();
    await act(async () => {
      void ctx.startSession(false);
      await vi.advanceTimersByTimeAsync(0);
    });
    unmount();
    await act(async () => {
      fakeVoiceAgent.pending[0]!.resolve();
      await vi.advanceTimersByTimeAsync(600);
    });
    expect(fakeVoiceAgent.pending[0]!.session.ended).toBe(true);
  });

  it.each<[string, Partial<StudyAssistantProviderProps>, (() => void) | null]>([
    ["the token request fails", { onGetToken: async () => Promise.reject(new Error("403")) }, null],
    ["the answer has no token", { onGetToken: async () => ({ token: "", agentId: "" }) }, null],
    ["the session start fails (a refused microphone)", {}, () => void (fakeVoiceAgent.behaviour = "fail")],
  ])("connect fails when %s", async (_name, props, before) => {
    before?.();
    await setup(props);
    await act(async () => {
      await ctx.startSession(false);
    });
    expect(ctx.connectionStatus).toBe("disconnected");
    expect(ctx.error).toBe(TEXT.connectFailed);
    expect(ctx.messages).toEqual([]);
    expect(logs).toContainEqual(["StudyAssistant", "error", "Failed to start session"]);
  });
});

describe("voices", () => {
  it.each<[string, string | undefined, Partial<AgentVoiceList> | null, string, number]>([
    ["the preferred voice when listed", "v-aria", VOICES, "v-aria", 2],
    ["the default when the preferred is not listed", "v-gone", VOICES, "v-sam", 2],
    ["the default without a preference", undefined, VOICES, "v-sam", 2],
    ["nothing when the answer has no voices array", "v-aria", { defaultVoiceId: "v-sam" }, "", 0],
  ])("selects %s", async (_name, preferredVoiceId, answer, selected, count) => {
    await setup({ preferredVoiceId, onGetVoices: async () => answer as AgentVoiceList });
    expect(ctx.selectedVoiceId).toBe(selected);
    expect(ctx.voices).toHaveLength(count);
    expect(ctx.voicesLoading).toBe(false);
    if (count === 0) {
      expect(logs).toContainEqual(["StudyAssistant", "warn", "Failed to load voices"]);
      const { options } = await start();
      expect(options.overrides).toEqual({ tts: {} });
    }
  });

  it("Restart keeps the picked voice; reactivation reloads and picks the preferred voice again", async () => {
    const { onGetVoices, rerender } = await setup({ preferredVoiceId: "v-aria" });
    act(() => ctx.setSelectedVoiceId("v-sam"));
    await start();
    act(() => ctx.endSession());
    act(() => ctx.returnToIdle());
    expect(ctx.selectedVoiceId).toBe("v-sam");
    expect(onGetVoices).toHaveBeenCalledTimes(1);

    await rerender({ active: false });
    await rerender({ active: true });
    expect(onGetVoices).toHaveBeenCalledTimes(2);
    expect(ctx.selectedVoiceId).toBe("v-aria");
  });

  it("deactivation returns a conversation to idle, and a voice load it overtakes changes nothing", async () => {
    let release!: (v: AgentVoiceList) => void;
    const { rerender } = await setup();
    const s = await start();
    act(() => s.message("ai", "hello"));
    await rerender({ active: false, onGetVoices: () => new Promise((r) => (release = r)) });
    expect(ctx.connectionStatus).toBe("idle");
    expect(ctx.messages).toEqual([]);
    expect(s.ended).toBe(true);
    await rerender({ active: true });
    await rerender({ active: false });
    await act(async () =>
      release({ voices: [{ voiceId: "late", name: "Late", description: "" }], defaultVoiceId: "late" }),
    );
    expect(ctx.voices.map((v) => v.voiceId)).toEqual(["v-aria", "v-sam"]);
  });
});

describe("microphones", () => {
  it.each<[string, Mics, string | null]>([
    ["no access", { devices: [], reportedDefault: "", fail: "NotAllowedError" }, TEXT.micUnavailable],
    ["no microphone present", { devices: [], reportedDefault: "", fail: "NotFoundError" }, TEXT.micUnavailable],
    ["a microphone listed", { devices: [{ deviceId: "mic-a", label: "Desk" }], reportedDefault: "mic-a" }, null],
  ])("%s", async (_name, mics, error) => {
    installMics(mics);
    await setup();
    expect(ctx.error).toBe(error);
    // The message does not prevent a start, which clears it.
    await start(true);
    expect(ctx.connectionStatus).toBe("connected");
    expect(ctx.error).toBeNull();
  });

  it("lists real inputs only, picks the reported default, and a choice is stored and sent to the session", async () => {
    await setup();
    expect(ctx.inputDevices.map((d) => d.deviceId)).toEqual(["mic-a", "mic-b"]);
    expect(ctx.selectedInputDeviceId).toBe("mic-a");
    const s = await start();
    act(() => ctx.changeInputDevice("mic-b"));
    await flush();
    expect(localStorage.getItem("cv-preferred-input-device-id")).toBe("mic-b");
    expect(s.calls).toContainEqual(["changeInputDevice", { inputDeviceId: "mic-b" }]);
  });
});

describe("disclaimer", () => {
  it("shows until dismissed; the choice is stored and a new provider keeps it hidden", async () => {
    const first = await setup();
    expect(ctx.showDisclaimer).toBe(true);
    act(() => ctx.dismissDisclaimer());
    expect(ctx.showDisclaimer).toBe(false);
    expect(localStorage.getItem("cv-ai-disclaimer-hidden")).toBe("true");
    first.unmount();
    await setup();
    expect(ctx.showDisclaimer).toBe(false);
  });

  it("shows with a warning when storage cannot be read", async () => {
    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    await setup();
    getItem.mockRestore();
    expect(ctx.showDisclaimer).toBe(true);
    expect(logs).toContainEqual([
      "StudyAssistant",
      "warn",
      "localStorage unavailable reading AI disclaimer preference",
    ]);
  });

  it("outside a provider the context throws its message", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow("useStudyAssistantContext must be used within a StudyAssistantProvider");
    vi.restoreAllMocks();
  });
});
