// The recording area's entry: what other areas may use (the declaration for the shell is in area.ts).
export { recordingArea } from "./area";

export { useRecordingActivityStore, type RecordingActivityState } from "./stores/recordingActivityStore";
export { wipeNativeRecordings } from "./wipe";
export type { RecordingState } from "./engine/useAudioRecording";
