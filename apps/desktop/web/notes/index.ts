// The notes area's entry: its declaration for the shell, and what other areas may use.
import type { AreaDeclaration } from "@shell/areas/contract";

export const notesArea = {
  name: "notes",
} satisfies AreaDeclaration;
export { OrderStatusSets } from "./proNotes/orderStatus";

// What other areas may use: the study assistant.
export { StudyAssistantProvider, DISCLAIMER_HIDDEN_KEY } from "./assistant/StudyAssistantProvider";
export type { StudyAssistantProviderProps } from "./assistant/StudyAssistantProvider";
export { StudyAssistantPanel } from "./assistant/StudyAssistantPanel";
export { useStudyAssistantContext } from "./assistant/context";
export type { AssistantMessage, ConnectionStatus, StudyAssistantContextValue } from "./assistant/context";
export { getAgentToken, getAgentVoices } from "./assistant/agentsApi";
export type { AgentSession, AgentVoice, AgentVoiceList } from "./assistant/agentsApi";
