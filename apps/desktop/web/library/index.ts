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
// The list pieces, also used by the recovery page.
export { PaginationBar, SelectionActionsBar } from "./lists/bars";
export { ViewToggle, type LibraryView } from "./lists/sections";
export { EmptyState } from "./lists/sessionItems";
export { NativeCheckbox } from "./lists/rowKit";
export { perPageOptions } from "./lists/sort";
