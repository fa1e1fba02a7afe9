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
export { LoadFailed } from "./lists/loadFailed";
export { NativeCheckbox } from "./lists/rowKit";
export { perPageOptions } from "./lists/sort";
// The note-taker's lists and the user's own sessions, for the note-taker dashboard.
export {
  getNoteTakerInfo,
  getPublicNoteTakerInfo,
  listCaptionerAssignments,
  listSessions,
  toNoteTakerSessionInfo,
} from "./sessions/sessionsApi";
export type { NoteTakerSession, NoteTakerSessionInfo, NoteTakerUpload, ScheduledSession } from "./sessions/types";
// The list pieces the note-taker tables share with the library's lists.
export { nextSort, noSort, sortItems, timeValue, useSortState, type SortState } from "./lists/sort";
export { ariaSortValue, sortHint, sortIcon } from "./lists/header";
export { sessionDuration } from "./lists/sessionMedia";
export { SessionMediaIcon } from "./lists/sessionItems";
