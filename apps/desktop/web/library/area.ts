// What this area declares to the shell. The app root imports only this file, so
// the page's first script does not carry what the area offers other areas.
import { FRAME_DIALOG, type AreaDeclaration, type TourConditionValues } from "@shell/areas/contract";
import { libraryRoutes } from "./routes";
import { useSessionStore } from "./sessions/sessionStore";
import { useActiveFolders, useFolderStore, useSharedFolders } from "./sessions/folderStore";
import { clearSessionPrefetch } from "./sessions/prefetch";
import { CreateFolderDialog } from "./folders/CreateFolderDialog";
import { SettingsFrameDialog, usePreloadSettings } from "./settings/SettingsFrameDialog";

function useFolderTourConditions(): TourConditionValues {
  return { hasFolders: useActiveFolders().folders.length > 0, hasSharedFolders: useSharedFolders().folders.length > 0 };
}

export const libraryArea = {
  name: "library",
  routes: libraryRoutes,
  wipeSteps: [
    { name: "sessions", run: () => useSessionStore.getState().reset() },
    { name: "folders", run: () => useFolderStore.getState().reset() },
    { name: "session prefetch cache", run: () => clearSessionPrefetch() },
  ],
  tourTargets: [
    "sessions-table",
    "record-button",
    "upload-button",
    "folders-section",
    "shared-folders-section",
    "folder-dialog",
    "archive-list",
    "archive-view-toggle",
    "archive-search",
  ],
  frame: {
    dialogs: [
      { id: FRAME_DIALOG.createFolder, component: CreateFolderDialog },
      { id: FRAME_DIALOG.settings, component: SettingsFrameDialog },
    ],
    effects: [usePreloadSettings],
    useTourConditions: useFolderTourConditions,
  },
} satisfies AreaDeclaration;
