// What this area declares to the shell. The app root imports only this file, so
// the page's first script does not carry what the area offers other areas.
import { lazy } from "react";
import type { AreaDeclaration } from "@shell/areas/contract";
import { recordingRoutes } from "./routes";
import { RECORDING_WIPE_STEPS } from "./wipe";
import { useRecordingActivityStore } from "./stores/recordingActivityStore";
import { heldRecording } from "./background/heldRecording";
import {
  uploadsHoldSignOut,
  useBackgroundRecording,
  usePruneAndSweep,
  usePendingRecoveryCount,
  useRecordingActivityMirror,
} from "./signals";

// The pill loads with the signed-in frame, not with the welcome page.
const BackgroundRecordingPill = lazy(() =>
  import("./background/BackgroundRecordingPill").then((m) => ({ default: m.BackgroundRecordingPill })),
);

// The dashboard's panel of the user's unfinished uploads, loaded with the dashboard.
const UploadsInProgressPanel = lazy(() =>
  import("./upload/UploadsInProgressPanel").then((m) => ({ default: m.UploadsInProgressPanel })),
);

export const recordingArea = {
  name: "recording",
  routes: recordingRoutes,
  wipeSteps: RECORDING_WIPE_STEPS,
  dashboard: [{ id: "uploads-in-progress", slot: "beforeLists", component: UploadsInProgressPanel }],
  resetHooks: [() => heldRecording.reset()],
  tourTargets: [
    "recording-controls",
    "recording-toggle",
    "recording-discard",
    "discard-confirm-button",
    "upload-drop-zone",
  ],
  frame: {
    flags: { useBackgroundRecording },
    usePendingRecoveryCount,
    pill: BackgroundRecordingPill,
    effects: [usePruneAndSweep],
  },
  appEffects: [useRecordingActivityMirror],
  recordingActivity: useRecordingActivityStore,
  signOutHolds: [uploadsHoldSignOut],
} satisfies AreaDeclaration;
