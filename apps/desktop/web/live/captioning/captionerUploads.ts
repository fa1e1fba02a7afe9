// Which of a session's uploads is the captioner's audio. A failed submit or
// retry can leave an upload record that never received its bytes; only one
// the service has completed counts as the session's audio.
import { isUploadReceived } from "../../data/uploads/uploadsApi";

export const CAPTIONER_UPLOAD_TYPE = "cv-instant-session";

interface UploadLike {
  type: string;
  status: string;
}

export const isCaptionerUpload = (u: { type: string }): boolean => u.type === CAPTIONER_UPLOAD_TYPE;

export const hasCaptionerAudio = (uploads: readonly UploadLike[]): boolean =>
  uploads.some((u) => isCaptionerUpload(u) && isUploadReceived(u));

/** The completed captioner upload, else the first one there is. */
export function captionerAudioUpload<U extends UploadLike>(uploads: readonly U[]): U | undefined {
  const own = uploads.filter(isCaptionerUpload);
  return own.find(isUploadReceived) ?? own[0];
}
