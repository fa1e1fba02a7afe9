// The study assistant's agent calls: a conversation token per session, the
// agent voice list and voice samples (a short silent WAV each) of the agent
// voices and of the uploads' reading voices.
import { forbidden, notFound, ok } from "../http.js";
import { canReadSession } from "./access.js";
import { WAV } from "./media.js";

export const AGENT_VOICES = [
  { voiceId: "agent-aria", name: "Aria", description: "Warm and clear" },
  { voiceId: "agent-sam", name: "Sam", description: "Calm and steady" },
  { voiceId: "agent-ines", name: "Inés", description: "Bright and friendly" },
];
export const DEFAULT_AGENT_VOICE_ID = "agent-sam";
const SAMPLE_COUNT = 18;

function knownVoice(state, voiceId) {
  if (AGENT_VOICES.some((v) => v.voiceId === voiceId)) return true;
  for (const list of state.voices.values()) if (list.some((v) => v.voice.voiceId === voiceId)) return true;
  return false;
}

export function registerAgentRoutes(router) {
  router.get("/self/agents/voices/:lang", (ctx) => {
    ctx.user();
    return ok({
      voices: structuredClone(AGENT_VOICES),
      defaultVoiceId: DEFAULT_AGENT_VOICE_ID,
      language: ctx.params.lang,
    });
  });

  router.get("/self/agents/:sessionId", (ctx) => {
    const user = ctx.user();
    const session = ctx.state.sessions.get(ctx.params.sessionId);
    if (!session || session.deletedAt) throw notFound("Session");
    if (!canReadSession(ctx.state, session, user.id)) throw forbidden("No access to this session's assistant");
    return ok({ token: `conv-${session.id}-${ctx.now()}`, agent: { elevenLabsAgentId: `agent-${session.id}` } });
  });

  router.get("/self/voices/:voiceId/sample/:n", (ctx) => {
    ctx.user();
    const n = Number(ctx.params.n);
    // Only samples 0 to 17 exist.
    if (!/^\d{1,2}$/.test(ctx.params.n) || n >= SAMPLE_COUNT) throw notFound("Voice sample");
    if (!knownVoice(ctx.state, ctx.params.voiceId)) throw notFound("Voice");
    const host = ctx.req.headers.host ?? "127.0.0.1";
    return ok(`http://${host}/api/__voice-sample/${encodeURIComponent(ctx.params.voiceId)}/${n}`);
  });

  router.get("/__voice-sample/:voiceId/:n", (ctx) => {
    if (!knownVoice(ctx.state, ctx.params.voiceId)) throw notFound("Voice");
    return { status: 200, binary: WAV, contentType: "audio/wav" };
  });
}
