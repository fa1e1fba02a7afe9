// The recording area's entry: its declaration for the shell, and what other areas may use.
import type { AreaDeclaration } from "@shell/areas/contract";
import { recordingRoutes } from "./routes";
import { RECORDING_WIPE_STEPS } from "./wipe";
import { useRecordingActivityStore } from "./stores/recordingActivityStore";
import { resetBackgroundRecording } from "./background/backgroundRecording";
import { uploadsHoldSignOut, useBackgroundRecording, usePendingRecoveryCount, useRecordingActivityMirror } from "./signals";

export const recordingArea = {
  name: "recording",
  routes: recordingRoutes,
  wipeSteps: RECORDING_WIPE_STEPS,
  resetHooks: [resetBackgroundRecording],
  tourTargets: ["recording-controls", "recording-toggle", "recording-discard", "discard-confirm-button", "upload-drop-zone"],
  frame: {
    flags: { useBackgroundRecording },
    usePendingRecoveryCount,
  },
  appEffects: [useRecordingActivityMirror],
  recordingActivity: useRecordingActivityStore,
  signOutHolds: [uploadsHoldSignOut],
} satisfies AreaDeclaration;

export { useRecordingActivityStore, type RecordingActivityState } from "./stores/recordingActivityStore";
export { wipeNativeRecordings } from "./wipe";

// The microphone list and dialog, also used by the study assistant.
export { needsInputDeviceSwitch, type AudioInputDevice } from "./devices/inputDevices";
export { useAudioInputDevices, type AudioInputDevicesState, type AudioInputStatus } from "./devices/useAudioInputDevices";
export { MicrophoneSelectContent, RecordingSettingsDialog, type RecordingSettingsDialogProps } from "./settings/RecordingSettingsDialog";
