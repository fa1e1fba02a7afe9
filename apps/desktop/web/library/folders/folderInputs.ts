// What the folder route hands its view: the folder's sessions, the user's
// rights in it and every action, which the route turns into service calls.
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import type { LocalSession } from "../../data/sessions/types";
import type { SupplementaryHandlers } from "../dashboard/SupplementaryHost";

export interface FolderDetailViewProps extends SupplementaryHandlers {
  folderTitle: string;
  sessions: readonly LocalSession[];
  loading: boolean;
  /** The folder could not be loaded: a retry, never an empty folder. */
  loadFailed?: boolean;
  onRetry?(): void;
  isInstructor: boolean;
  isReadOnly: boolean;
  isOwner: boolean;
  isShared: boolean;
  sharedBy: string;
  noteStatuses?: ReadonlyMap<string, NoteStatus>;
  onNavigateHome(): void;
  onOpenSession(id: string): void;
  onRenameSession(id: string, title: string): Promise<unknown>;
  onRemoveFromFolder(id: string): Promise<unknown>;
  onArchiveSession(id: string): Promise<unknown>;
  onRequestProNotes(id: string): void;
  onCopySessionId(id: string): void;
  onNavigateToInstructorKestrum(): void;
  onRecordLocally?: () => void;
  onShareFolder?: () => void;
  onManageShare?: () => void;
  onManageCollaborators?: () => void;
  onUnshareFolder?: () => Promise<unknown>;
}
