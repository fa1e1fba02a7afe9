// Signing out and closing the window ask first while notes hold edits the
// server has not got: nothing is kept locally, so they would be lost.
import type { CloseHold, SignOutHold, SignOutQuestion } from "@shell/areas/contract";
import { hasUnsyncedNotes } from "./unsynced";

export const UNSYNCED_NOTES_QUESTION: SignOutQuestion = {
  title: "editor.unsyncedNotesTitle",
  description: "editor.unsyncedNotesDescription",
  confirm: "editor.unsyncedNotesLeave",
  cancel: "editor.unsyncedNotesStay",
};

export const unsyncedNotesHoldSignOut: SignOutHold = {
  holds: () => hasUnsyncedNotes(),
  question: UNSYNCED_NOTES_QUESTION,
  keepsRecordings: false,
};

export const unsyncedNotesHoldClose: CloseHold = {
  holds: () => hasUnsyncedNotes(),
  question: UNSYNCED_NOTES_QUESTION,
};
