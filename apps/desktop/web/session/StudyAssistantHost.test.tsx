import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useReadingVoiceStore } from "@shell/stores/readingVoiceStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";

const apiRequest = vi.hoisted(() => vi.fn());
vi.mock("@shell/api/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@shell/api/client")>()),
  apiRequest,
}));

import { displayLanguageLabel, useStudyAssistantBindings } from "./StudyAssistantHost";

describe("the session page's assistant bindings", () => {
  it("names the display language by its label, else its code", () => {
    expect(displayLanguageLabel("fr-CA")).toBe("French (Canada)");
    expect(displayLanguageLabel("de-DE")).toBe("de-DE");
  });

  it("binds the token to its session and the preferred voice to the display language's reading voice", async () => {
    act(() => {
      useUiPreferencesStore.setState({ displayLanguage: "nb-NO" });
      useReadingVoiceStore.setState({ voiceByLanguage: { "nb-NO": "v-nora", "en-US": "v-other" } });
    });
    const { result } = renderHook(() => useStudyAssistantBindings("sess 1"));
    expect(result.current.displayLanguageName).toBe("Norwegian");
    expect(result.current.preferredVoiceId).toBe("v-nora");
    apiRequest.mockResolvedValueOnce({ status: "success", data: { token: "tok", agent: { elevenLabsAgentId: "ag" } } });
    await expect(result.current.onGetToken()).resolves.toEqual({ token: "tok", agentId: "ag" });
    expect(apiRequest).toHaveBeenCalledWith("/self/agents/sess%201");
    apiRequest.mockResolvedValueOnce({ status: "success", data: { voices: [], defaultVoiceId: "" } });
    await result.current.onGetVoices();
    expect(apiRequest).toHaveBeenLastCalledWith("/self/agents/voices/eng");
  });
});
