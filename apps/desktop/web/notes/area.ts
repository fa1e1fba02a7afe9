// What this area declares to the shell. The app root imports only this file, so
// the page's first script does not carry what the area offers other areas.
import type { AreaDeclaration } from "@shell/areas/contract";
import { unsyncedNotesHoldClose, unsyncedNotesHoldSignOut } from "./collab/unsyncedHolds";

export const notesArea = {
  name: "notes",
  signOutHolds: [unsyncedNotesHoldSignOut],
  closeHolds: [unsyncedNotesHoldClose],
} satisfies AreaDeclaration;
