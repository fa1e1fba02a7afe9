// The voice-agent client over the ElevenLabs library. Its audio worklets are
// the package's own files shipped with the application, never fetched from
// a public host.
import rawAudioProcessor from "@elevenlabs/client/worklets/rawAudioProcessor.js?url";
import audioConcatProcessor from "@elevenlabs/client/worklets/audioConcatProcessor.js?url";
import type { VoiceAgentClient, VoiceAgentSession, VoiceAgentStartOptions } from "./voiceAgentClient";

export const WORKLET_PATHS = { rawAudioProcessor, audioConcatProcessor } as const;

/** The start fails before asking for the microphone where the web view has no WebRTC. */
export class WebRtcUnavailableError extends Error {
  override name = "WebRtcUnavailableError";
  constructor() {
    super("This web view has no RTCPeerConnection; the voice session needs WebRTC");
  }
}

export const voiceAgentClient: VoiceAgentClient = {
  async startSession(options: VoiceAgentStartOptions): Promise<VoiceAgentSession> {
    if (typeof globalThis.RTCPeerConnection !== "function") throw new WebRtcUnavailableError();
    const { Conversation } = await import("@elevenlabs/client");
    const conversation = await Conversation.startSession({ ...options, workletPaths: { ...WORKLET_PATHS } });
    const voice = conversation as unknown as VoiceAgentSession;
    return {
      setVolume: (o) => conversation.setVolume(o),
      setMicMuted: (muted) => conversation.setMicMuted(muted),
      changeInputDevice:
        typeof voice.changeInputDevice === "function"
          ? (o) => voice.changeInputDevice!.call(conversation, o)
          : undefined,
      sendUserMessage: (text) => conversation.sendUserMessage(text),
      sendUserActivity: () => conversation.sendUserActivity(),
      endSession: () => conversation.endSession(),
      getInputByteFrequencyData: () => conversation.getInputByteFrequencyData(),
      getOutputByteFrequencyData: () => conversation.getOutputByteFrequencyData(),
    };
  },
};
