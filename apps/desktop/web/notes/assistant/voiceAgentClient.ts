// What the study assistant asks of a voice-agent client, and how the client
// is loaded: on the first start, so its WebRTC stack stays out of the first page.

export type VoiceAgentMode = "speaking" | "listening";

export interface VoiceAgentHandlers {
  onConnect(props: { conversationId?: string }): void;
  onMessage(props: { source: string; message: string }): void;
  onDisconnect(details?: unknown): void;
  onError(message: string, context?: unknown): void;
  onModeChange(props: { mode: string }): void;
  onVadScore(props: { vadScore: number }): void;
}

/** The start options, exactly; nothing else reaches the agent. */
export interface VoiceAgentStartOptions extends VoiceAgentHandlers {
  conversationToken: string;
  connectionType: "webrtc";
  inputDeviceId?: string;
  overrides: { tts: { voiceId?: string } };
}

export interface VoiceAgentSession {
  setVolume(options: { volume: number }): void;
  setMicMuted(muted: boolean): void;
  /** Absent when the session cannot switch microphones. */
  changeInputDevice?(options: { inputDeviceId: string }): Promise<unknown>;
  sendUserMessage(text: string): void;
  sendUserActivity(): void;
  endSession(): Promise<void>;
  getInputByteFrequencyData(): ArrayLike<number>;
  getOutputByteFrequencyData(): ArrayLike<number>;
}

export interface VoiceAgentClient {
  startSession(options: VoiceAgentStartOptions): Promise<VoiceAgentSession>;
}

let loading: Promise<VoiceAgentClient> | null = null;

export function loadVoiceAgentClient(): Promise<VoiceAgentClient> {
  // The test build resolves this module to the scripted agent.
  loading ??= import("./elevenLabsVoiceAgent")
    .then((m) => m.voiceAgentClient)
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}
