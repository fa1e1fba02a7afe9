// The notes area's entry: what other areas may use (the declaration for the shell is in area.ts).
export { notesArea } from "./area";
export { OrderStatusSets } from "./proNotes/orderStatus";

// What other areas may use: the study assistant.
export { StudyAssistantProvider, DISCLAIMER_HIDDEN_KEY } from "./assistant/StudyAssistantProvider";
export type { StudyAssistantProviderProps } from "./assistant/StudyAssistantProvider";
export { StudyAssistantPanel } from "./assistant/StudyAssistantPanel";
export { useStudyAssistantContext } from "./assistant/context";
export type { AssistantMessage, ConnectionStatus, StudyAssistantContextValue } from "./assistant/context";
export { getAgentToken, getAgentVoices } from "./assistant/agentsApi";
export type { AgentSession, AgentVoice, AgentVoiceList } from "./assistant/agentsApi";

// What other areas use of the notes editor.
export { NoteEditor, DEFAULT_NOTE_PLACEHOLDER, COLLAB_CURSOR_COLOR, type NoteEditorProps } from "./editor/NoteEditor";
export { NotesPanel, personalNotesName, currentAccessToken, type NotesPanelProps } from "./NotesPanel";
export type { CollabConfig, CollabStatus } from "./collab/connection";
export { hasUnsyncedNotes } from "./collab/unsynced";
export { parseSeedDocument, type SeedSupplier } from "./editor/seed";
export { configureMathematics, insertInlineMath, applyMathEdit, type MathEditRequest } from "./math/mathematics";
export { useMathDialog } from "./math/useMathDialog";
export { MathInputDialog } from "./math/MathInputDialog";
export { countMissingAltText } from "./images/altText";
export { SessionPersonalNotes } from "./SessionPersonalNotes";

// Saving files to the user's disk: every download and export goes through these.
export {
  saveFile,
  downloadToFile,
  toSafeFileName,
  FileSaveError,
  saveErrorMessageKey,
  saveErrorKey,
  DOWNLOAD_TIMEOUT_MS,
} from "./files/saveFile";
// The session's quiz as the service sends it.
export { parseQuizItems, type QuizItem } from "./quiz/parseQuizItems";
// The session page asks before leaving notes the server has not got.
export { UnsyncedNotesGuard } from "./collab/UnsyncedNotesGuard";
