// The recording area's entry: what other areas may use (the declaration for the shell is in area.ts).
import { lazy } from "react";
export { recordingArea } from "./area";

export { useRecordingActivityStore, type RecordingActivityState } from "./stores/recordingActivityStore";
export { wipeNativeRecordings } from "./wipe";

// The microphone list and dialog, also used by the study assistant.
export {
  differsFromDefaultInput,
  inputDeviceLabel,
  isRealInputDeviceId,
  needsInputDeviceSwitch,
  pickInputDevice,
  type AudioInputDevice,
} from "./devices/inputDevices";
export {
  useAudioInputDevices,
  type AudioInputDevicesState,
  type AudioInputStatus,
} from "./devices/useAudioInputDevices";
export {
  MicrophoneSelectContent,
  RecordingSettingsDialog,
  type RecordingSettingsDialogProps,
} from "./settings/RecordingSettingsDialog";

// The level meters, also used by the study assistant and the captioner pages.
export { AudioLevelVisualiser, type AudioLevelVisualiserProps } from "./engine/AudioLevelVisualiser";
export { RemoteTrackLevelMeter, type RemoteAudioTrack } from "./engine/RemoteTrackLevelMeter";
export { Stopwatch } from "./engine/stopwatch";
export type { RecordingState } from "./engine/useAudioRecording";
export { MAX_RECORDING_SECONDS } from "./view/guards";
// The pane layout tree and its tiling, also drawn by the session viewer.
export {
  guardLayoutResize,
  insertPane,
  isMultiSplitNode,
  isPaneNode,
  isTabsNode,
  isTwoWaySplitNode,
  layoutPaneIds,
  maxPanesForWidth,
  MIN_PANE_SIZE_PX,
  normaliseLayout,
  panesOverLimit,
  removePane,
  SESSION_TILING_MIN_PERCENT,
  type LayoutNode,
  type LayoutTree,
} from "./layout/layoutTree";
export { PaneLayout, type PaneLayoutProps } from "./layout/PaneLayout";
export { useElementSize } from "./layout/useElementSize";
export { useMaxPanes } from "./layout/usePaneLimit";
// Uploads in parts, used by every page that sends media to the service.
export {
  computePartSize,
  DEFAULT_UPLOAD_RETRY,
  fileExtensionOf,
  MAX_PART_SIZE,
  MIN_PART_SIZE,
  PartUploadError,
  recordingMediaType,
  TARGET_PART_COUNT,
  UploadAbortedError,
  uploadBlob,
  uploadCaptionerAudio,
  uploadFile,
  UploadInvariantError,
  uploadMultipart,
  uploadRecordingBlob,
  uploadSupplementaryFile,
  uploadTypeForMime,
  type UploadFileInput,
  type UploadMultipartOptions,
  type UploadProgressCallback,
  type UploadRecordingBlobInput,
  type UploadRetryPolicy,
  type UploadSupplementaryFileInput,
} from "./upload/multipartUpload";
export {
  completeMultipartUpload,
  createPartUploadUrl,
  createUpload,
  deleteUpload,
  getUploadStatus,
  isUploadReceived,
  UPLOAD_IN_PROGRESS_STATUS,
  type CreateUploadBody,
  type UploadedPart,
  type UploadRecord,
  type UploadStatusInfo,
  type UploadType,
} from "./upload/uploadsApi";
// The dashboard's panel of the user's unfinished uploads, loaded with the dashboard.
export const UploadsInProgressPanel = lazy(() =>
  import("./upload/UploadsInProgressPanel").then((m) => ({ default: m.UploadsInProgressPanel })),
);
export { isUuid } from "./lib/isUuid";
// The recovery cache and its list, for pages that retry kept uploads.
export { cacheRecordingBlob, deleteCachedRecording, readCachedRecording } from "./recovery/recoveryDb";
export { cacheRecoveryMedia, deleteRecoveryMediaById, readRecoveryMediaById } from "./recovery/recoveryMedia";
export { NativeRecordingFile, isNativeRecordingFile } from "./files/nativeRecordingFile";
export { NativeSoundRecorder } from "./engine/nativeSoundRecorder";
export type { RecordingMedia } from "./upload/multipartUpload";
export { useUploadRecoveryStore, type UploadRecoveryEntry } from "./recovery/uploadRecoveryStore";
// The captioner's recorder chooses its container and builds its meter as the audio engine does.
export { chooseRecorderType, RECORDER_TYPE_PREFERENCE } from "./engine/recorderType";
export { buildLevelChain } from "./engine/levelChain";
export { microphoneLabel } from "./devices/inputDevices";
export { useMainRegionHeight } from "./view/useMainRegionHeight";
