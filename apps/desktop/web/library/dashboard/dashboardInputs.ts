// What the dashboard page hands its body: the lists, their load states and
// every action, which the page turns into service calls and navigation.
import type * as React from "react";
import type { LocalFolder } from "../../data/library/folders";
import type { InviteStudentsResult, StudentInviteRequest } from "../../data/library/people";
import type { NoteStatus } from "../../data/sessions/sessionMedia";
import type { LocalSession, Pagination } from "../../data/sessions/types";
import type { LibraryColumn } from "@shell/ui/lists/columns";
import type { ServerOrder } from "@shell/ui/lists/sort";
import type { PeopleSearch } from "../sharing/PeoplePicker";
import type { AccessEntry } from "../sharing/pendingGrants";
import type { SupplementaryHandlers } from "./SupplementaryHost";

export const SESSION_DRAG_TYPE = "application/x-session-ids";
export const TOUR_CLOSE_FOLDER_DIALOG = "cv-tour-close-folder-dialog";

export const FOLDER_COLUMNS: readonly LibraryColumn[] = Object.freeze([
  { key: "name", labelKey: "dashboard.name", className: "w-full min-w-40", sortable: true },
  { key: "actions", labelKey: "dashboard.record", className: "w-44" },
  { key: "sessions", labelKey: "dashboard.sessions", className: "hidden w-36 @xl:table-cell", sortable: true },
  { key: "created", labelKey: "dashboard.created", className: "hidden w-40 @3xl:table-cell", sortable: true },
]);

export interface DashboardHomeProps extends SupplementaryHandlers {
  firstName: string | null;
  currentUserName: string;
  sessions: readonly LocalSession[];
  searchResults: readonly LocalSession[] | null;
  searchPagination: Pagination | null;
  sessionsPagination: Pagination | null;
  searchFailed: boolean;
  sessionsPage: number;
  sessionsPerPage: number;
  sessionsSyncing: boolean;
  /** The sessions' load failed: a retry, never "No sessions yet". */
  sessionsFailed?: boolean;
  onRetrySessions?(): void;
  onSessionsPageChange(page: number): void;
  onSessionsPerPageChange(perPage: number): void;
  searchQuery: string;
  onSearchQueryChange(query: string): void;
  searchHistory: readonly string[];
  onRecordSearch(text: string): void;
  onRemoveSearch(text: string): void;
  onSearchPageChange(page: number): void;
  onSearchSortChange(order: ServerOrder | null): void;
  searchMatchingFolderIds: readonly string[];
  folders: readonly LocalFolder[];
  folderSessionCounts: Readonly<Record<string, number>>;
  foldersSyncing: boolean;
  foldersFailed?: boolean;
  onRetryFolders?(): void;
  sharedFolders: readonly LocalFolder[];
  sharedFolderSessionCounts: Readonly<Record<string, number>>;
  sharedFoldersSyncing: boolean;
  isInstructor?: boolean;
  noteStatuses?: ReadonlyMap<string, NoteStatus>;
  uploadsInProgress?: React.ReactNode;
  onRecord(): void;
  onRecordIntoFolder(folderId: string): void;
  onUpload(): void;
  onNavigateToInstructorKestrum(folderId: string): void;
  onCreateFolder(title: string, shared: boolean, grants: AccessEntry[]): Promise<unknown>;
  onFolderDialogOpenChange(open: boolean): void;
  folderDialogSubmitLocked?: boolean;
  onMoveSessionsToFolder(ids: string[], folderId: string): Promise<unknown>;
  onNavigateToFolder(id: string): void;
  onOpenSession(id: string): void;
  onArchiveSession(id: string): Promise<unknown>;
  onRenameSession(id: string, title: string): Promise<unknown>;
  onCopySessionId(id: string): void;
  onArchiveFolder(id: string): Promise<unknown>;
  onRenameFolder(id: string, title: string): Promise<unknown>;
  onRequestProNotes(id: string): void;
  onViewAllFolders(): void;
  onViewAllSessions(): void;
  onViewAllSharedFolders(): void;
  onSearchStudentsForShare?: PeopleSearch;
  onInviteStudents?: (request: StudentInviteRequest) => Promise<InviteStudentsResult>;
  onManageSharing?(id: string, title: string): void;
}
