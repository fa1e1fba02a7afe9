import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { isKeptKey } from "@shell/data/clearUserData";
import type { AgentVoiceList } from "./agentsApi";
import { fakeVoiceAgent, type FakeAgentSession } from "./fakeVoiceAgent";
import { StudyAssistantPanel } from "./StudyAssistantPanel";
import { StudyAssistantProvider, type StudyAssistantProviderProps } from "./StudyAssistantProvider";
import { installMics } from "@shell/test/mediaDevices";

vi.mock("./elevenLabsVoiceAgent", () => import("./fakeVoiceAgent"));

const VOICES: AgentVoiceList = {
  voices: [
    { voiceId: "v-aria", name: "Aria", description: "Warm" },
    { voiceId: "v-sam", name: "Sam", description: "Calm" },
  ],
  defaultVoiceId: "v-sam",
};

const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

async function setup(props: Partial<StudyAssistantProviderProps> = {}) {
  const view = render(
    <StudyAssistantProvider
      active
      onGetToken={async () => ({ token: "tok", agentId: "a" })}
      onGetVoices={async () => structuredClone(VOICES)}
      onPreviewVoice={async () => "http://127.0.0.1/s.wav"}
      displayLanguageName="French"
      {...props}
    >
      <StudyAssistantPanel />
    </StudyAssistantProvider>,
  );
  await advance(0);
  await advance(0);
  return view;
}

const panel = () => screen.getByRole("region", { name: "Study assistant panel" });
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const queryButton = (name: string | RegExp) => screen.queryByRole("button", { name });

async function startVoice(): Promise<FakeAgentSession> {
  await act(async () => {
    fireEvent.click(button("Start conversation"));
    await vi.advanceTimersByTimeAsync(0);
  });
  return fakeVoiceAgent.last()!;
}
async function startText(): Promise<FakeAgentSession> {
  await act(async () => {
    fireEvent.click(button("Start text-only conversation"));
    await vi.advanceTimersByTimeAsync(0);
  });
  return fakeVoiceAgent.last()!;
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "Date", "requestAnimationFrame", "cancelAnimationFrame", "performance"],
  });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  fakeVoiceAgent.reset();
  localStorage.clear();
  installMics({
    devices: [
      { deviceId: "mic-a", label: "Desk mic" },
      { deviceId: "abcdef123456", label: "" },
    ],
    reportedDefault: "mic-a",
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("views", () => {
  it("start view: orb, greeting, voice button, microphone select and both start buttons", async () => {
    await setup({ preferredVoiceId: "v-aria" });
    const region = panel();
    expect(
      within(region).getByText("Hi! I'm your study assistant. Let me know what you're looking for."),
    ).toBeInTheDocument();
    expect(within(region).getByText("Ask questions about this session using voice or text.")).toBeInTheDocument();
    expect(button("Assistant voice: Aria")).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Microphone" })).toHaveAttribute("id", "mic-select");
    expect(button("Start conversation")).toBeEnabled();
    expect(screen.getByText("Can't talk right now?")).toBeInTheDocument();
    expect(region.querySelector("[data-orb]")?.className).toContain("size-24");
  });

  it("connecting view: the 80 px orb and its line, no control", async () => {
    fakeVoiceAgent.behaviour = "defer";
    await setup();
    await startVoice();
    expect(screen.getByText("Connecting to study assistant…")).toBeInTheDocument();
    expect(panel().querySelectorAll("button")).toHaveLength(0);
    expect(panel().querySelector("[data-orb]")?.className).toContain("size-20");
  });

  it("voice mode shows the text bar for the first half second, then the talk bar with its orb", async () => {
    await setup();
    await startVoice();
    expect(screen.getByRole("textbox", { name: "Get quick answers from your study content…" })).toBeInTheDocument();
    expect(screen.queryByTestId("assistant-talk-bar")).toBeNull();
    await advance(500);
    const bar = screen.getByTestId("assistant-talk-bar");
    expect(within(bar).getByRole("button", { name: "Microphone" })).toBeInTheDocument();
    expect(within(bar).getByRole("button", { name: "Mute agent" })).toHaveAttribute("aria-pressed", "false");
    expect(within(bar).getByRole("button", { name: "Switch to text" })).toBeInTheDocument();
    expect(within(bar).getByRole("button", { name: "End conversation" })).toBeInTheDocument();
    expect(bar.querySelector("[data-orb]")).not.toBeNull();
    expect(screen.getByText("Listening")).toBeInTheDocument();
    fireEvent.click(within(bar).getByRole("button", { name: "Switch to text" }));
    expect(screen.getByTestId("assistant-text-bar")).toBeInTheDocument();
  });

  it.each<[string, (s: FakeAgentSession) => void, { ended: boolean; error: string | null }]>([
    ["without messages shows only Restart", () => undefined, { ended: false, error: null }],
    [
      "with messages also shows Conversation ended.",
      (s) => s.message("ai", "Hello there"),
      { ended: true, error: null },
    ],
    [
      "with an error shows the error instead",
      (s) => {
        s.message("ai", "Hello");
        s.error("gone");
      },
      { ended: false, error: "Connection lost - try again soon." },
    ],
  ])("a conversation that ended %s", async (_name, during, expected) => {
    await setup();
    const s = await startText();
    act(() => during(s));
    if (screen.queryByRole("button", { name: "End conversation" })) {
      await act(async () => {
        fireEvent.click(button("End conversation"));
        await vi.advanceTimersByTimeAsync(0);
      });
    }
    expect(button("Restart")).toBeInTheDocument();
    expect(screen.queryByText("Conversation ended.") !== null).toBe(expected.ended);
    if (expected.error) expect(screen.getByRole("alert")).toHaveTextContent(expected.error);
    else expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByRole("textbox")).toBeNull();
    await act(async () => {
      fireEvent.click(button("Restart"));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(button("Start conversation")).toBeInTheDocument();
  });

  it("after a failed start: the connect-failed message and Restart with an empty list", async () => {
    await setup({ onGetToken: () => Promise.reject(new Error("boom")) });
    await startVoice();
    expect(screen.getByRole("alert")).toHaveTextContent("Failed to connect to the study assistant. Please try again.");
    expect(button("Restart")).toBeInTheDocument();
    expect(screen.getByTestId("assistant-messages").querySelectorAll("[data-role]")).toHaveLength(0);
  });
});

describe("edge cases", () => {
  it("without voices or microphones the voice button and select are missing, and a start still works", async () => {
    installMics({ devices: [], reportedDefault: "", fail: "NotFoundError" });
    await setup({ onGetVoices: async () => ({ voices: [], defaultVoiceId: "" }) });
    expect(queryButton(/^Assistant voice/)).toBeNull();
    expect(screen.queryByRole("combobox")).toBeNull();
    expect(screen.getByText(/We can't reach your microphone/)).toBeInTheDocument();
    await startText();
    expect(screen.getByRole("textbox")).toBeInTheDocument();
  });

  it("the voice button says Assistant voice when the selection is not listed", async () => {
    await setup({ onGetVoices: async () => ({ ...VOICES, defaultVoiceId: "v-missing" }) });
    expect(button("Assistant voice: Assistant voice")).toBeInTheDocument();
  });

  it("the voice picker names the display language and its choice is the next start's voice", async () => {
    await setup();
    fireEvent.click(button("Assistant voice: Sam"));
    await advance(0);
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Choose a reading voice")).toBeInTheDocument();
    expect(within(dialog).getByText("Voices available in French")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("radio", { name: "Select voice: Aria" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Use Aria" }));
    await advance(0);
    expect(button("Assistant voice: Aria")).toBeInTheDocument();
    const s = await startText();
    expect(s.options.overrides).toEqual({ tts: { voiceId: "v-aria" } });
  });

  it("the start buttons are disabled while voices load", async () => {
    let release!: (v: AgentVoiceList) => void;
    await setup({ onGetVoices: () => new Promise((r) => (release = r)) });
    expect(screen.getByText("Loading voices…")).toBeInTheDocument();
    expect(button("Start conversation")).toBeDisabled();
    expect(button("Start text-only conversation")).toBeDisabled();
    await act(async () => release(VOICES));
    expect(button("Start conversation")).toBeEnabled();
  });

  it("Enter sends and empties the box; Shift+Enter and a box of spaces send nothing", async () => {
    await setup();
    const s = await startText();
    const box = screen.getByRole("textbox", { name: "Get quick answers from your study content…" });
    fireEvent.change(box, { target: { value: "   " } });
    expect(button("Start voice input")).toBeInTheDocument();
    fireEvent.keyDown(box, { key: "Enter" });
    fireEvent.change(box, { target: { value: "What is entropy?" } });
    expect(button("Send")).toBeInTheDocument();
    fireEvent.keyDown(box, { key: "Enter", shiftKey: true });
    expect(s.calls.filter(([n]) => n === "sendUserMessage")).toHaveLength(0);
    fireEvent.keyDown(box, { key: "Enter" });
    expect(s.calls.filter(([n]) => n === "sendUserMessage")).toEqual([["sendUserMessage", "What is entropy?"]]);
    expect(box).toHaveValue("");
    expect(s.calls.filter(([n]) => n === "sendUserActivity")).toHaveLength(2);
    // The typing indicator replaces the status line.
    expect(screen.getByRole("status", { name: "Thinking" })).toBeInTheDocument();
    expect(screen.queryByText("Listening")).toBeNull();
  });

  it("a 100 KB answer is shown and scrolled to", async () => {
    const scrollTo = vi.fn();
    Object.defineProperty(HTMLElement.prototype, "scrollTo", { value: scrollTo, configurable: true });
    await setup();
    const s = await startText();
    act(() => s.message("ai", "y".repeat(100_000)));
    const list = screen.getByTestId("assistant-messages");
    expect(list.querySelector("[data-role=agent]")?.textContent).toHaveLength(100_000);
    expect(scrollTo).toHaveBeenLastCalledWith({ top: list.scrollHeight, behavior: "smooth" });
    delete (HTMLElement.prototype as { scrollTo?: unknown }).scrollTo;
  });

  it("the agent toggle reports pressed while muted and changes its name", async () => {
    await setup();
    await startText();
    const toggle = button("Unmute agent");
    expect(toggle).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(toggle);
    expect(button("Mute agent")).toHaveAttribute("aria-pressed", "false");
  });

  it("closing the disclaimer hides it at once and in later conversations; sign-out's sweep removes the choice", async () => {
    const first = await setup();
    await startText();
    expect(screen.getByText(/You're chatting with an AI study assistant/)).toBeInTheDocument();
    fireEvent.click(button("Close"));
    expect(screen.queryByText(/You're chatting with an AI study assistant/)).toBeNull();
    first.unmount();
    await setup();
    await startText();
    expect(screen.queryByText(/You're chatting with an AI study assistant/)).toBeNull();
    expect(localStorage.getItem("cv-ai-disclaimer-hidden")).toBe("true");
    expect(isKeptKey("cv-ai-disclaimer-hidden", false)).toBe(false);
    expect(isKeptKey("cv-ai-disclaimer-hidden", true)).toBe(false);
  });
});
