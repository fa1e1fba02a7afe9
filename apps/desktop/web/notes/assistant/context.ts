// The state the study assistant publishes to its panel.
import { createContext, useContext } from "react";
import type { AudioInputDevice } from "../../media/devices/inputDevices";
import type { AgentVoice } from "./agentsApi";

export type ConnectionStatus = "idle" | "connecting" | "connected" | "disconnected";

export interface AssistantMessage {
  role: "user" | "agent";
  text: string;
}

export interface StudyAssistantContextValue {
  messages: AssistantMessage[];
  textInput: string;
  setTextInput(text: string): void;
  connectionStatus: ConnectionStatus;
  error: string | null;
  agentIsThinking: boolean;
  agentMode: string;
  userAudioEnabled: boolean;
  agentCanTalk: boolean;
  userVolume: number;
  voices: AgentVoice[];
  selectedVoiceId: string;
  setSelectedVoiceId(voiceId: string): void;
  defaultVoiceId: string;
  voicesLoading: boolean;
  voicePickerOpen: boolean;
  setVoicePickerOpen(open: boolean): void;
  inputDevices: AudioInputDevice[];
  selectedInputDeviceId: string;
  micSettingsOpen: boolean;
  setMicSettingsOpen(open: boolean): void;
  showDisclaimer: boolean;
  startSession(textOnly: boolean): Promise<void>;
  endSession(): void;
  returnToIdle(): void;
  toggleAgentVoice(): void;
  toggleUserAudio(): void;
  sendMessage(): void;
  sendUserActivity(): void;
  dismissDisclaimer(): void;
  changeInputDevice(deviceId: string): void;
  getOrbOutputVolume(): number;
  onPreviewVoice(voiceId: string): Promise<string>;
  displayLanguageName: string;
}

export const StudyAssistantContext = createContext<StudyAssistantContextValue | null>(null);

export function useStudyAssistantContext(): StudyAssistantContextValue {
  const value = useContext(StudyAssistantContext);
  if (!value) throw new Error("useStudyAssistantContext must be used within a StudyAssistantProvider");
  return value;
}
