// Which container the web view's recorder writes. This web view records audio
// only as MP4, so WebM is tried first and MP4 is the last choice.

export const RECORDER_TYPE_PREFERENCE = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"] as const;

/** The first supported type, or null when the recorder accepts none of them (then no type option). */
export function chooseRecorderType(isTypeSupported: ((type: string) => boolean) | undefined): string | null {
  if (!isTypeSupported) return null;
  for (const type of RECORDER_TYPE_PREFERENCE) {
    try {
      if (isTypeSupported(type)) return type;
    } catch {
      // A throwing check counts as unsupported.
    }
  }
  return null;
}

/** The type slices carry: the chosen one, else what the recorder reports, else WebM. */
export function sliceType(chosen: string | null, recorderType: string | undefined): string {
  return chosen ?? (recorderType || "audio/webm");
}
