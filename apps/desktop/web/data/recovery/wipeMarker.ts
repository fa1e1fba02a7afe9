// The marker of a recordings wipe that could not finish: written before the
// recordings folder is emptied and removed once nothing survived.
import * as z from "zod/mini";

export const WIPE_MARKER_KEY = "cv-wipe-recordings-pending";
// A marker that cannot be written is reported as used up, so nothing retries it forever.
const GIVE_UP_ATTEMPTS = 5;

const markerSchema = z.object({
  requestedAt: z.int().check(z.minimum(0)),
  attempts: z.int().check(z.minimum(0)),
  recordingIds: z._default(z.array(z.string()), []),
});
export type RecordingWipeMarker = z.infer<typeof markerSchema>;

function tryWrite(marker: RecordingWipeMarker): boolean {
  try {
    localStorage.setItem(WIPE_MARKER_KEY, JSON.stringify(marker));
    return true;
  } catch {
    return false;
  }
}

/** The stored marker; an unreadable value is replaced by a fresh marker dated now. */
export function readWipeMarker(now: number): RecordingWipeMarker | null {
  let text: string | null;
  try {
    text = localStorage.getItem(WIPE_MARKER_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    const r = markerSchema.safeParse(JSON.parse(text));
    if (r.success) return r.data;
  } catch {
    // Not JSON: replaced below.
  }
  const fresh: RecordingWipeMarker = { requestedAt: now, attempts: 0, recordingIds: [] };
  return tryWrite(fresh) ? fresh : { ...fresh, attempts: GIVE_UP_ATTEMPTS };
}

/** Merges into the stored marker: the earlier request time, the ids of both in order, each once. */
export function mergeWipeMarker(partial: Partial<RecordingWipeMarker>): RecordingWipeMarker {
  const now = Date.now();
  const stored = readWipeMarker(now);
  const wanted = partial.requestedAt ?? stored?.requestedAt ?? now;
  const marker: RecordingWipeMarker = {
    requestedAt: stored ? Math.min(stored.requestedAt, wanted) : wanted,
    attempts: partial.attempts ?? stored?.attempts ?? 0,
    recordingIds: [...new Set([...(stored?.recordingIds ?? []), ...(partial.recordingIds ?? [])])],
  };
  tryWrite(marker);
  return marker;
}

export function clearWipeMarker(): void {
  try {
    localStorage.removeItem(WIPE_MARKER_KEY);
  } catch {
    // Nothing to do: the marker stays for the next sign-out.
  }
}
