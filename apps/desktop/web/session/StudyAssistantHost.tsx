// The session page's study assistant with the host's bindings: its agent
// token, the "eng" voice list, voice previews, the display language's name
// and the reading voice chosen for it.
import { useCallback } from "react";
import { LOCALES } from "@shell/i18n";
import { useReadingVoiceStore } from "@shell/stores/readingVoiceStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { getAgentToken, getAgentVoices, StudyAssistantPanel, StudyAssistantProvider } from "../notes";
import { previewVoiceSample } from "../data/sessionDetail/voiceSamples";

export function displayLanguageLabel(code: string): string {
  return LOCALES.find((l) => l.code === code)?.label ?? code;
}

export function useStudyAssistantBindings(sessionId: string) {
  const displayLanguage = useUiPreferencesStore((s) => s.displayLanguage);
  const preferredVoiceId = useReadingVoiceStore((s) =>
    Object.hasOwn(s.voiceByLanguage, displayLanguage) ? s.voiceByLanguage[displayLanguage] : undefined,
  );
  const onGetToken = useCallback(async () => {
    const session = await getAgentToken(sessionId);
    return { token: session.token, agentId: session.agent.elevenLabsAgentId };
  }, [sessionId]);
  return {
    onGetToken,
    onGetVoices: getAgentVoices as () => ReturnType<typeof getAgentVoices>,
    onPreviewVoice: previewVoiceSample as (voiceId: string) => Promise<string>,
    displayLanguageName: displayLanguageLabel(displayLanguage),
    preferredVoiceId,
  };
}

export function SessionStudyAssistant({ sessionId, active = true }: { sessionId: string; active?: boolean }) {
  const bindings = useStudyAssistantBindings(sessionId);
  return (
    <StudyAssistantProvider active={active} {...bindings}>
      <StudyAssistantPanel />
    </StudyAssistantProvider>
  );
}
