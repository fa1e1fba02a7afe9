// The library's entry: what other areas may use (the declaration for the shell is in area.ts).
export { libraryArea } from "./area";

// The reading voice dialog, also used by the study assistant.
export {
  ReadingVoiceDialog,
  type ReadingVoiceDialogProps,
  type ReadingVoiceOption,
} from "./settings/ReadingVoiceDialog";
export { getSession, listNoteTakerSessions } from "./sessions/sessionsApi";
// The session viewer opens prefetched sessions at once, refreshes the list after a rename.
export { getPrefetchedSession, invalidatePrefetchedSession, type SessionPrefetchEntry } from "./sessions/prefetch";
export { updateSession } from "./sessions/sessionsApi";
export { useSessionStore } from "./sessions/sessionStore";
export { ensureRemoteSession } from "./sessions/sessionsApi";
export { moveSessionToFolder } from "./sessions/sessionsApi";
