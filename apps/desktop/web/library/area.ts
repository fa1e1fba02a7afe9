// What this area declares to the shell. The app root imports only this file, so
// the page's first script does not carry what the area offers other areas.
// The stores and dialogs load with the pages: what the shell calls before that
// goes through `loadedState`, and dialogs are lazy.
import { lazy, useEffect } from "react";
import { FRAME_DIALOG, type AreaDeclaration, type TourConditionValues } from "@shell/areas/contract";
import { libraryRoutes } from "./routes";
import { clearPrefetchCache, loadedResets, useFolderPresence } from "../data/sessions/loadedState";

const SettingsFrameDialog = lazy(() =>
  import("./settings/SettingsFrameDialog").then((m) => ({ default: m.SettingsFrameDialog })),
);
const SETTINGS_PRELOAD_DELAY_MS = 1500;

/** Loads the settings code once the signed-in frame has settled, so the first opening is instant. */
function usePreloadSettings(): void {
  useEffect(() => {
    const timer = setTimeout(
      () => void import("./settings/SettingsFrameDialog").then((m) => m.preloadSettings()).catch(() => undefined),
      SETTINGS_PRELOAD_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, []);
}

const FrameCreateFolderDialog = lazy(() =>
  import("./folders/FrameCreateFolderDialog").then((m) => ({ default: m.FrameCreateFolderDialog })),
);

function useFolderTourConditions(): TourConditionValues {
  return useFolderPresence();
}

export const libraryArea = {
  name: "library",
  routes: libraryRoutes,
  wipeSteps: [
    { name: "sessions", run: () => loadedResets.sessions?.() },
    { name: "folders", run: () => loadedResets.folders?.() },
    { name: "session prefetch cache", run: () => clearPrefetchCache() },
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
      { id: FRAME_DIALOG.createFolder, component: FrameCreateFolderDialog },
      { id: FRAME_DIALOG.settings, component: SettingsFrameDialog },
    ],
    effects: [usePreloadSettings],
    useTourConditions: useFolderTourConditions,
  },
} satisfies AreaDeclaration;
