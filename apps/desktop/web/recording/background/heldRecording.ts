// What the sign-out and the frame ask of the recording that runs off its page.
// The holder's module fills these in when it loads; before that no recording
// can be running, so the answers are "none" and "nothing to reset".
export const heldRecording = {
  runs: (_activityIsActive: boolean): boolean => false,
  reset: (): void => {},
};
