// The marker of a recordings wipe that has not been confirmed yet; the next
// launch finishes it.
import * as z from "zod/mini";

export const WIPE_MARKER_KEY = "cv-wipe-recordings-pending";
const GIVE_UP_ATTEMPTS = 5;

const markerSchema = z.object({
  requestedAt: z.int(),
  attempts: z.int().check(z.minimum(0)),
  recordingIds: z.array(z.string()),
});
export type RecordingWipeMarker = z.infer<typeof markerSchema>;

export function readWipeMarker(): RecordingWipeMarker | null {
  try {
    const text = localStorage.getItem(WIPE_MARKER_KEY);
    if (text === null) return null;
    const r = markerSchema.safeParse(JSON.parse(text));
    return r.success ? r.data : null;
  } catch {
    return null;
  }
}

function tryWrite(marker: RecordingWipeMarker): boolean {
  try {
    localStorage.setItem(WIPE_MARKER_KEY, JSON.stringify(marker));
    return true;
  } catch {
    return false;
  }
}

/** Merges with a stored marker: the earlier request time, the ids united. */
export function writeWipeMarker(partial: Partial<RecordingWipeMarker>): RecordingWipeMarker {
  let stored: RecordingWipeMarker | null = null;
  let storedText: string | null = null;
  try {
    storedText = localStorage.getItem(WIPE_MARKER_KEY);
  } catch {
    storedText = null;
  }
  if (storedText !== null) {
    stored = readWipeMarker();
    if (!stored) {
      const replacement = { requestedAt: Date.now(), attempts: 0, recordingIds: [] };
      stored = tryWrite(replacement) ? replacement : { ...replacement, attempts: GIVE_UP_ATTEMPTS };
    }
  }
  const requestedAt = stored
    ? Math.min(stored.requestedAt, partial.requestedAt ?? stored.requestedAt)
    : (partial.requestedAt ?? Date.now());
  const ids = [...(stored?.recordingIds ?? []), ...(partial.recordingIds ?? [])];
  const marker: RecordingWipeMarker = {
    requestedAt,
    attempts: partial.attempts ?? stored?.attempts ?? 0,
    recordingIds: [...new Set(ids)],
  };
  tryWrite(marker);
  return marker;
}

export function clearWipeMarker(): void {
  try {
    localStorage.removeItem(WIPE_MARKER_KEY);
  } catch {
    // Nothing to do: the next launch retries.
  }
}
