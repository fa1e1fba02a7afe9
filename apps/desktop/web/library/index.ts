// The library's entry: what other areas may use (the declaration for the shell is in area.ts).
export { libraryArea } from "./area";

// The reading voice dialog, also used by the study assistant.
export {
  ReadingVoiceDialog,
  type ReadingVoiceDialogProps,
  type ReadingVoiceOption,
} from "./settings/ReadingVoiceDialog";
export { getSession, listNoteTakerSessions } from "./sessions/sessionsApi";
// The session page publishes its media upload for the settings' reading voices.
export { useSessionUploadForSettings } from "./settings/useSessionUploadForSettings";
