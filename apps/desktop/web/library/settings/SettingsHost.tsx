// The one settings dialog of the signed-in frame, wired to the stores it reads and writes.
import { useCallback, useMemo } from "react";
import { useAuthStore } from "@shell/auth/authStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { DEFAULT_VOICE_ID, useReadingVoiceStore } from "@shell/stores/readingVoiceStore";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { useTourContext } from "@shell/onboarding/tourContext";
import { DATE_FORMAT_OPTIONS, normaliseDateFormat, resolveDateFormat } from "@shell/preferences/dateFormats";
import { BULLET_STYLES, DISPLAY_LANGUAGES, TEXT_SIZES } from "@shell/preferences/options";
import { RELEASES } from "@shell/releaseNotes/releaseNotes";
import { ZOOM_PRESETS, useZoomStore } from "@shell/zoom/zoomStore";
import { listUploadVoices } from "../../data/sessionDetail/sessionMedia";
import { previewVoiceSample } from "../../data/sessionDetail/voiceSamples";
import { SettingsDialog } from "./SettingsDialog";
import { isSettingsTab } from "./tabs";
import { changeSettingsPassword, updateSettingsLocation } from "./accountCalls";
import type { ReadingVoiceList } from "./CustomisationTab";

const DATE_FORMATS = DATE_FORMAT_OPTIONS.map(({ id, label, example }) => ({ value: id, label, example }));

export async function loadReadingVoices(uploadId: string): Promise<ReadingVoiceList> {
  const voices = await listUploadVoices(uploadId);
  return {
    voices: voices.map(({ voiceId, name, description, accents }) => ({ voiceId, name, description, accents })),
    defaultVoiceId: DEFAULT_VOICE_ID,
  };
}

export interface SettingsHostProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  locked: boolean;
}

export default function SettingsHost({ open, onOpenChange, locked }: SettingsHostProps) {
  const user = useAuthStore((s) => s.user);
  const prefs = useUiPreferencesStore();
  const zoomLevel = useZoomStore((s) => s.zoomLevel);
  const voiceByLanguage = useReadingVoiceStore((s) => s.voiceByLanguage);
  const tourRunning = useOnboardingStore((s) => s.running);
  const { replay } = useTourContext();
  const uploadId = prefs.currentSessionUploadId;
  const language = prefs.displayLanguage;

  // A new loader for each upload, so the tab reloads its list when the session changes.
  const getReadingVoices = useMemo(() => (uploadId ? () => loadReadingVoices(uploadId) : undefined), [uploadId]);
  const setVoice = useCallback(
    (voiceId: string) => useReadingVoiceStore.getState().setVoiceForLanguage(language, voiceId),
    [language],
  );

  if (!user) return null;
  return (
    <SettingsDialog
      open={open}
      onOpenChange={onOpenChange}
      initialTab={isSettingsTab(prefs.settingsTab) ? prefs.settingsTab : null}
      dismissalLocked={locked || tourRunning}
      user={user}
      onChangePassword={changeSettingsPassword}
      onUpdateLocation={updateSettingsLocation}
      onReplayTour={replay}
      displayLanguage={language}
      displayLanguages={DISPLAY_LANGUAGES}
      onDisplayLanguageChange={prefs.setDisplayLanguage}
      dateFormat={prefs.dateFormat}
      resolvedDateFormat={resolveDateFormat(prefs.dateFormat, { location: user.location || null })}
      dateFormats={DATE_FORMATS}
      onDateFormatChange={(value) => prefs.setDateFormat(normaliseDateFormat(value))}
      textSize={prefs.textSize}
      textSizes={TEXT_SIZES}
      onTextSizeChange={prefs.setTextSize}
      bulletStyle={prefs.bulletStyle}
      bulletStyles={BULLET_STYLES}
      onBulletStyleChange={prefs.setBulletStyle}
      zoomLevel={zoomLevel}
      zoomLevels={ZOOM_PRESETS}
      onZoomLevelChange={(level) => useZoomStore.getState().setZoomLevel(level)}
      readingVoiceId={Object.hasOwn(voiceByLanguage, language) ? voiceByLanguage[language]! : null}
      onReadingVoiceChange={setVoice}
      onGetReadingVoices={getReadingVoices}
      onPreviewVoice={previewVoiceSample as (voiceId: string) => Promise<string>}
      releases={RELEASES}
    />
  );
}
