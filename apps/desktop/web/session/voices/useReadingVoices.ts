// The viewer's reading-voice state: loaded per media upload and display
// language, switched by the read-aloud menu and the voice dialog.
import { useEffect, useMemo, useState } from "react";
import { useReadingVoiceStore } from "@shell/stores/readingVoiceStore";
import {
  getUploadPresignedUrl,
  getUploadVoice,
  getVoicePresignedUrl,
  listUploadVoices,
  DEFAULT_VOICE_ID,
} from "../../data/sessionDetail/sessionMedia";
import {
  INITIAL_VOICE_VIEW,
  ReadingVoiceController,
  readingVoiceStatus,
  type VoiceCalls,
  type VoiceView,
} from "./readingVoices";

const serviceCalls: VoiceCalls = { listUploadVoices, getUploadVoice, getVoicePresignedUrl, getUploadPresignedUrl };

export function useReadingVoices(opts: {
  sessionId: string;
  mediaUploadId: string | null;
  documentUploadId: string | null;
  isPdf: boolean;
  language: string;
  calls?: VoiceCalls;
}) {
  const [view, setView] = useState<VoiceView>(INITIAL_VOICE_VIEW);
  const calls = opts.calls ?? serviceCalls;
  const [controller] = useState(() => new ReadingVoiceController(calls, setView));
  const preferred = useReadingVoiceStore((s) =>
    Object.hasOwn(s.voiceByLanguage, opts.language) ? s.voiceByLanguage[opts.language]! : null,
  );
  const upload = opts.isPdf ? opts.documentUploadId : opts.mediaUploadId;

  useEffect(() => {
    // The preference is read at load; a change in the settings applies at the next load.
    void controller.load(upload, useReadingVoiceStore.getState().voiceByLanguage[opts.language] ?? null, opts.isPdf);
    return () => controller.abandon();
  }, [controller, upload, opts.sessionId, opts.language, opts.isPdf]);

  const nameOf = (id: string) =>
    id === DEFAULT_VOICE_ID ? null : (view.voices.find((v) => v.voiceId === id)?.name ?? null);
  const status = useMemo(() => readingVoiceStatus(view), [view]);
  return {
    view,
    controller,
    preferred,
    status,
    readingVoiceName: nameOf(view.selectedVoiceId),
    currentReadingVoiceName: nameOf(view.activeVoiceId),
    readingVoiceActive: view.activeVoiceId !== DEFAULT_VOICE_ID,
  };
}
