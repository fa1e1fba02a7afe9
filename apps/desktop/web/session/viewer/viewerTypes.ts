// What the viewer's host gives it: the session, its actions and the panels
// it draws itself.
import type { ReactNode } from "react";
import type { BookmarkActions } from "../bookmarks";
import type { QuizItem } from "../../notes";
import type { SessionDetailUpload, TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import type { SupplementaryUpload } from "../../media/supplementary/SupplementaryDialog";
import type { ViewerPanelId } from "../layout/sessionLayout";
import type { Collaboration, SpeakerConfig, SupplementActions } from "../data/useSessionData";
import type { PopoutController } from "./popout";

export interface ViewerSession {
  sessionId: string;
  sharedSessionId: string | null;
  title: string;
  abstract: string | null;
  keywords: string[] | null;
  quiz: QuizItem[] | null;
  transcript: TranscriptWord[];
  transcriptUnreadable?: boolean;
  audioUrl: string | null;
  isVideo: boolean;
  isPdf: boolean;
  pdfUrl: string | null;
  duration: number | null;
  createdAt: string | null;
  updatedAt: string | null;
  isKestrum: boolean;
  uploads: SessionDetailUpload[];
  loading: boolean;
  error: string | null;
  /** The heading over `error`; "Session not found" when absent. */
  errorTitle?: string | null;
}

/** Panels whose content is drawn by the viewer's host. */
export type PanelRenderer = (id: ViewerPanelId) => ReactNode;

export interface SessionViewerProps {
  session: ViewerSession;
  bookmarks: BookmarkActions;
  speakers: SpeakerConfig;
  supplements: SupplementActions;
  features: {
    hasProNotes: boolean;
    showStudyAssistant: boolean;
    showQuiz: boolean;
    showNotes: boolean;
  };
  noteTaker: {
    enabled: boolean;
    orderId: string | null;
    onSubmit?: () => void;
    /** Opens (true) or closes the submission's confirmation. */
    onSetSubmitConfirmOpen?: (open: boolean) => void;
  };
  /** Opens the professional-notes order; given where ordering is offered. */
  onRequestProNotes?: () => void;
  collaboration: Collaboration | null;
  readOnlyMode: boolean;
  popout?: PopoutController;
  onBack(): void;
  onRenameTitle?: (title: string) => Promise<void>;
  /**
   * Puts an HTML fragment at the end of the open personal notes; false when no
   * notes editor is open. Without it nothing is offered for adding to notes.
   */
  insertIntoNotes?: (html: string) => boolean;
  /** Puts a writing tool's text in place of the selection in the open personal notes. */
  replaceNotesSelection?: (text: string) => boolean;
  /** Content of the tiles whose panels the host provides (notes, assistant, document). */
  renderPanel: PanelRenderer;
  /** Wraps the panel area (the study assistant's provider). */
  wrapPanels?: (children: ReactNode, activePanelIds: readonly string[]) => ReactNode;
  onRender?: () => void;
}

/** The dialog's rows: the upload's title (or "Untitled") and size. */
export const supplementaryUploads = (uploads: readonly SessionDetailUpload[]): SupplementaryUpload[] =>
  uploads.map((u) => ({ id: u.id, mimeType: u.mimeType, filename: u.title || "Untitled", sizeBytes: u.fileSize }));
