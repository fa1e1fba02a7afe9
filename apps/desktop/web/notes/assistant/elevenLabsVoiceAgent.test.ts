import { afterEach, describe, expect, it, vi } from "vitest";

const startSession = vi.hoisted(() => vi.fn());
vi.mock("@elevenlabs/client", () => ({ Conversation: { startSession } }));

import { voiceAgentClient, WebRtcUnavailableError, WORKLET_PATHS } from "./elevenLabsVoiceAgent";
import type { VoiceAgentStartOptions } from "./voiceAgentClient";

const handlers = {
  onConnect() {},
  onMessage() {},
  onDisconnect() {},
  onError() {},
  onModeChange() {},
  onVadScore() {},
};
const options: VoiceAgentStartOptions = {
  conversationToken: "tok",
  connectionType: "webrtc",
  overrides: { tts: {} },
  ...handlers,
};

afterEach(() => {
  vi.unstubAllGlobals();
  startSession.mockReset();
});

describe("ElevenLabs adapter", () => {
  it("fails the start before loading the library or asking for the microphone where WebRTC is missing", async () => {
    vi.stubGlobal("RTCPeerConnection", undefined);
    const getUserMedia = vi.fn();
    Object.defineProperty(navigator, "mediaDevices", { value: { getUserMedia }, configurable: true });
    await expect(voiceAgentClient.startSession(options)).rejects.toBeInstanceOf(WebRtcUnavailableError);
    expect(startSession).not.toHaveBeenCalled();
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  it("hands the library the options unchanged plus the worklets shipped as app files", async () => {
    vi.stubGlobal("RTCPeerConnection", function RTCPeerConnection() {});
    const conversation = {
      setVolume: vi.fn(),
      setMicMuted: vi.fn(),
      changeInputDevice: vi.fn(async () => undefined),
      sendUserMessage: vi.fn(),
      sendUserActivity: vi.fn(),
      endSession: vi.fn(async () => undefined),
      getInputByteFrequencyData: () => new Uint8Array([1]),
      getOutputByteFrequencyData: () => new Uint8Array([2]),
    };
    startSession.mockResolvedValue(conversation);
    const session = await voiceAgentClient.startSession({
      ...options,
      inputDeviceId: "mic-b",
      overrides: { tts: { voiceId: "v1" } },
    });
    const given = startSession.mock.calls[0]![0];
    expect(Object.keys(given).sort()).toEqual([...Object.keys(options), "inputDeviceId", "workletPaths"].sort());
    expect(given.overrides).toEqual({ tts: { voiceId: "v1" } });
    expect(given.workletPaths).toEqual(WORKLET_PATHS);
    for (const path of Object.values(given.workletPaths as Record<string, string>)) {
      expect(path).not.toMatch(/^(https?:)?\/\/|^data:|^blob:/);
      expect(path).toMatch(/Processor\.js/);
    }
    await session.changeInputDevice?.({ inputDeviceId: "mic-a" });
    expect(conversation.changeInputDevice).toHaveBeenCalledWith({ inputDeviceId: "mic-a" });
    session.setMicMuted(true);
    expect(conversation.setMicMuted).toHaveBeenCalledWith(true);
    expect(Array.from(session.getOutputByteFrequencyData())).toEqual([2]);
  });
});
