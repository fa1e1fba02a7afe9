// A scripted voice agent: what unit tests and the Chromium suite use in place
// of the ElevenLabs client. Tests drive every notification by hand; with
// `autoReply` on, typed messages get a two-line answer with mode changes.
import type { VoiceAgentClient, VoiceAgentSession, VoiceAgentStartOptions } from "./voiceAgentClient";

export type FakeStartBehaviour = "connect" | "defer" | "fail";

export interface FakeAgentSession extends VoiceAgentSession {
  readonly options: VoiceAgentStartOptions;
  /** Every operation the assistant called, in order, with its arguments. */
  readonly calls: [string, ...unknown[]][];
  ended: boolean;
  inputData: number[];
  outputData: number[];
  connect(): void;
  message(source: string, text: unknown): void;
  mode(mode: string): void;
  vad(score: unknown): void;
  error(message: string): void;
  disconnect(): void;
}

interface Pending {
  session: FakeAgentSession;
  resolve(): void;
  reject(error: Error): void;
}

export interface FakeVoiceAgent {
  behaviour: FakeStartBehaviour;
  autoReply: boolean;
  /** Without it the session offers no microphone switch. */
  offersInputSwitch: boolean;
  failInputSwitch: boolean;
  readonly sessions: FakeAgentSession[];
  readonly pending: Pending[];
  last(): FakeAgentSession | undefined;
  reset(): void;
}

function makeSession(options: VoiceAgentStartOptions, agent: FakeVoiceAgent): FakeAgentSession {
  const calls: [string, ...unknown[]][] = [];
  const session: FakeAgentSession = {
    options,
    calls,
    ended: false,
    inputData: [],
    outputData: [],
    setVolume: (o) => void calls.push(["setVolume", o]),
    setMicMuted: (muted) => void calls.push(["setMicMuted", muted]),
    changeInputDevice: agent.offersInputSwitch
      ? async (o) => {
          calls.push(["changeInputDevice", o]);
          if (agent.failInputSwitch) throw new Error("device switch refused");
        }
      : undefined,
    sendUserMessage(text) {
      calls.push(["sendUserMessage", text]);
      if (agent.autoReply) {
        setTimeout(() => session.mode("speaking"), 150);
        setTimeout(() => session.message("ai", `You asked: ${text}\n\nHere is what the session says about it.`), 300);
        setTimeout(() => session.mode("listening"), 600);
      }
    },
    sendUserActivity: () => void calls.push(["sendUserActivity"]),
    async endSession() {
      calls.push(["endSession"]);
      if (session.ended) return;
      session.ended = true;
      // The library reports the end afterwards, like any other end.
      queueMicrotask(() => options.onDisconnect({ reason: "user" }));
    },
    getInputByteFrequencyData: () => Uint8Array.from(session.inputData),
    getOutputByteFrequencyData: () => Uint8Array.from(session.outputData),
    connect: () => options.onConnect({ conversationId: `fake-${agent.sessions.length}` }),
    message: (source, text) => options.onMessage({ source, message: text as string }),
    mode: (mode) => options.onModeChange({ mode }),
    vad: (score) => options.onVadScore({ vadScore: score as number }),
    error: (message) => options.onError(message, { fake: true }),
    disconnect() {
      session.ended = true;
      options.onDisconnect({ reason: "agent" });
    },
  };
  return session;
}

export const fakeVoiceAgent: FakeVoiceAgent = {
  behaviour: "connect",
  autoReply: false,
  offersInputSwitch: true,
  failInputSwitch: false,
  sessions: [],
  pending: [],
  last() {
    return this.sessions[this.sessions.length - 1];
  },
  reset() {
    this.behaviour = "connect";
    this.autoReply = false;
    this.offersInputSwitch = true;
    this.failInputSwitch = false;
    this.sessions.length = 0;
    this.pending.length = 0;
  },
};

export const voiceAgentClient: VoiceAgentClient = {
  startSession(options) {
    const agent = fakeVoiceAgent;
    if (agent.behaviour === "fail") return Promise.reject(new Error("Permission denied: microphone"));
    const session = makeSession(options, agent);
    agent.sessions.push(session);
    if (agent.behaviour === "connect") {
      session.connect();
      return Promise.resolve(session);
    }
    return new Promise((resolve, reject) => {
      agent.pending.push({
        session,
        resolve: () => {
          session.connect();
          resolve(session);
        },
        reject,
      });
    });
  },
};

// The Chromium suite reaches the agent from the page and may set it up before it loads.
if (typeof window !== "undefined") {
  const page = window as unknown as { __voiceAgent?: FakeVoiceAgent; __voiceAgentInit?: Partial<FakeVoiceAgent> };
  page.__voiceAgent = fakeVoiceAgent;
  const init = page.__voiceAgentInit ?? {};
  for (const key of ["behaviour", "autoReply", "offersInputSwitch", "failInputSwitch"] as const) {
    if (key in init) (fakeVoiceAgent as unknown as Record<string, unknown>)[key] = init[key];
  }
}
