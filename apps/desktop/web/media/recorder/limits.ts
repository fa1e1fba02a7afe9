// The longest recording the service accepts, in seconds.
export const MAX_RECORDING_SECONDS = 10_800;
