// The service calls of the study assistant: a conversation token per session
// and the agent voices.
import { apiRequest, type ApiEnvelope } from "@shell/api/client";

export interface AgentSession {
  token: string;
  agent: { elevenLabsAgentId: string };
}

export interface AgentVoice {
  voiceId: string;
  name: string;
  description: string;
}

export interface AgentVoiceList {
  voices: AgentVoice[];
  defaultVoiceId: string;
}

/** An answer the assistant cannot use; the start or the voice load fails with it. */
export class AgentAnswerError extends Error {
  override name = "AgentAnswerError";
}

const seg = encodeURIComponent;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export async function getAgentToken(sessionId: string): Promise<AgentSession> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(`/self/agents/${seg(sessionId)}`);
  const data = answer?.data;
  const token = isRecord(data) ? data.token : undefined;
  if (typeof token !== "string" || token === "")
    throw new AgentAnswerError("The agent answer carries no conversation token");
  const agent = isRecord(data) && isRecord(data.agent) ? data.agent : {};
  const agentId = typeof agent.elevenLabsAgentId === "string" ? agent.elevenLabsAgentId : "";
  return { token, agent: { elevenLabsAgentId: agentId } };
}

export async function getAgentVoices(lang = "eng"): Promise<AgentVoiceList> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(`/self/agents/voices/${seg(lang)}`);
  const data = answer?.data;
  if (!isRecord(data) || !Array.isArray(data.voices))
    throw new AgentAnswerError("The voice list answer has no voices array");
  // A malformed entry is left out rather than breaking the picker.
  const voices = data.voices.flatMap((v): AgentVoice[] =>
    isRecord(v) && typeof v.voiceId === "string" && v.voiceId !== "" && typeof v.name === "string"
      ? [{ voiceId: v.voiceId, name: v.name, description: typeof v.description === "string" ? v.description : "" }]
      : [],
  );
  return { voices, defaultVoiceId: typeof data.defaultVoiceId === "string" ? data.defaultVoiceId : "" };
}
