// The people and access calls in the shapes the sharing dialogs take.
import {
  grantFolderAccess,
  inviteStudents,
  listFolderAuthors,
  listFolderViewers,
  revokeFolderAccess,
  searchCollaborators,
  searchStudents,
} from "../../data/library/people";
import type { FolderAccessDialogProps, ShareFolderDialogProps } from "./FolderAccessDialog";
import type { PeopleSearch } from "./PeoplePicker";

export const studentSearch: PeopleSearch = (request) => searchStudents(request);
export const collaboratorSearch: PeopleSearch = (request) => searchCollaborators(request);

export const viewerAccessOperations: Pick<
  ShareFolderDialogProps,
  "onLoadAccess" | "onGrantAccess" | "onRevokeAccess" | "onSearch" | "onInviteStudents"
> = {
  onLoadAccess: listFolderViewers,
  onGrantAccess: (folderId, grants) => grantFolderAccess(folderId, grants, "viewer"),
  onRevokeAccess: revokeFolderAccess,
  onSearch: studentSearch,
  onInviteStudents: inviteStudents,
};

export const authorAccessOperations: Pick<
  FolderAccessDialogProps,
  "onLoadAccess" | "onGrantAccess" | "onRevokeAccess" | "onSearch"
> = {
  onLoadAccess: listFolderAuthors,
  onGrantAccess: (folderId, grants) => grantFolderAccess(folderId, grants, "author"),
  onRevokeAccess: revokeFolderAccess,
  onSearch: collaboratorSearch,
};
