// The notes area's entry: what other areas may use (the declaration for the shell is in area.ts).
import { lazy } from "react";

export { notesArea } from "./area";

// What other areas may use: the study assistant.
export { StudyAssistantProvider, DISCLAIMER_HIDDEN_KEY } from "./assistant/StudyAssistantProvider";
export type { StudyAssistantProviderProps } from "./assistant/StudyAssistantProvider";
export { StudyAssistantPanel } from "./assistant/StudyAssistantPanel";
export { useStudyAssistantContext } from "./assistant/context";
export type { AssistantMessage, ConnectionStatus, StudyAssistantContextValue } from "./assistant/context";
export { getAgentToken, getAgentVoices } from "./assistant/agentsApi";
export type { AgentSession, AgentVoice, AgentVoiceList } from "./assistant/agentsApi";

// What other areas use of the notes editor.
export { appendToEditor, replaceEditorSelection } from "./editor/appendToEditor";
export { NoteEditor, DEFAULT_NOTE_PLACEHOLDER, COLLAB_CURSOR_COLOR, type NoteEditorProps } from "./editor/NoteEditor";
export { NotesPanel, personalNotesName, currentAccessToken, type NotesPanelProps } from "./NotesPanel";
export type { CollabConfig, CollabStatus } from "./collab/connection";
export { hasUnsyncedNotes, trackUnsynced } from "./collab/unsynced";
// Every editor bound to a shared fragment keeps content its schema lacks.
export { collaborationKeepingUnknown, holdsUnknownContent, useHoldsUnknownContent } from "./collab/keepUnknownContent";
export { parseSeedDocument, type SeedSupplier } from "./editor/seed";
export { configureMathematics, insertInlineMath, applyMathEdit, type MathEditRequest } from "./math/mathematics";
export { useMathDialog } from "./math/useMathDialog";
export { MathInputDialog } from "./math/MathInputDialog";
export { countMissingAltText } from "./images/altText";
export { SessionPersonalNotes } from "./SessionPersonalNotes";
// The session's quiz as the service sends it.
export { parseQuizItems, type QuizItem } from "./quiz/parseQuizItems";

// Exports of notes, transcripts and captions.
export { exportHtmlToDocx, exportTranscriptText, hasExportableContent } from "./export/exportNotes";
export { exportHtmlToPdf, useCaptionExport, type CaptionEditorHandle } from "./export/exportPdf";
export { formatMoney } from "./proNotes/formatMoney";
export { ProNotesDialog, type ProNotesDialogProps, type ProNotesQuote } from "./lazy";
export { quizCardNoteHtml } from "./quiz/quizNote";
export type { QuizPanelProps } from "./quiz/QuizPanel";
// The panel loads with the first session that offers a quiz.
export const QuizPanel = lazy(() => import("./quiz/QuizPanel").then((m) => ({ default: m.QuizPanel })));

// Text assistance on selected text: the calls, the selection toolbar and what it offers where.
export { defineText, proofreadText, rewriteText, simplifyText, REWRITE_STYLES } from "./ai/aiTextApi";
export type { DefineResult, RewriteStyle } from "./ai/aiTextApi";
export {
  selectionActionsFor,
  selectionKind,
  selectionSurfaces,
  tryAddToNotes,
  type SelectionActions,
  type SelectionSurface,
} from "./selection/selection";
export type { SelectionToolbarProps } from "./selection/SelectionToolbar";
// The bar brings the writing tools and the dialog; it loads when a host first draws it.
export const SelectionToolbar = lazy(() =>
  import("./selection/SelectionToolbar").then((m) => ({ default: m.SelectionToolbar })),
);
// The session page asks before leaving notes the server has not got.
export { UnsyncedNotesGuard } from "./collab/UnsyncedNotesGuard";
// "Download notes" (PDF, DOCX) for a host that draws the notes panel.
export { NotesDownloadMenu, type NotesDownloadKey, type NotesDownloadMenuProps } from "./export/NotesDownloadMenu";
