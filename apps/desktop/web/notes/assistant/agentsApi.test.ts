import { beforeEach, describe, expect, it, vi } from "vitest";

const apiRequest = vi.hoisted(() => vi.fn());
vi.mock("@shell/api/client", () => ({ apiRequest }));

import { AgentAnswerError, getAgentToken, getAgentVoices } from "./agentsApi";

const answer = (data: unknown) => apiRequest.mockResolvedValueOnce({ status: "success", data });

beforeEach(() => apiRequest.mockReset());

describe("agent calls", () => {
  it("asks for the token of the session, the id percent-encoded as one path segment", async () => {
    answer({ token: "tok", agent: { elevenLabsAgentId: "agent-1" } });
    await expect(getAgentToken("a/b?c")).resolves.toEqual({ token: "tok", agent: { elevenLabsAgentId: "agent-1" } });
    expect(apiRequest).toHaveBeenCalledWith("/self/agents/a%2Fb%3Fc");
  });

  it.each([
    ["no token", { agent: { elevenLabsAgentId: "a" } }],
    ["an empty token", { token: "", agent: {} }],
    ["a token that is not text", { token: 7 }],
    ["no data", null],
  ])("refuses an answer with %s", async (_name, data) => {
    answer(data);
    await expect(getAgentToken("s1")).rejects.toBeInstanceOf(AgentAnswerError);
  });

  it('asks for the "eng" voice list by default and drops entries without a string id and name', async () => {
    answer({
      voices: [
        { voiceId: "v1", name: "Aria", description: "Warm", extra: true },
        { voiceId: "v2", name: 7 },
        { name: "No id" },
        "junk",
        { voiceId: "v3", name: "Sam" },
      ],
      defaultVoiceId: "v3",
    });
    await expect(getAgentVoices()).resolves.toEqual({
      voices: [
        { voiceId: "v1", name: "Aria", description: "Warm" },
        { voiceId: "v3", name: "Sam", description: "" },
      ],
      defaultVoiceId: "v3",
    });
    expect(apiRequest).toHaveBeenCalledWith("/self/agents/voices/eng");
  });

  it("refuses a voice list without a voices array", async () => {
    answer({ defaultVoiceId: "v1" });
    await expect(getAgentVoices("fr fr")).rejects.toBeInstanceOf(AgentAnswerError);
    expect(apiRequest).toHaveBeenCalledWith("/self/agents/voices/fr%20fr");
  });
});
