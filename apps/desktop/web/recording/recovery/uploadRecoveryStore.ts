// Local records of recordings that are not yet safely uploaded. Writes to
// local storage are debounced; a page hide or an explicit flush writes now.
import { create } from "zustand";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("UploadRecoveryStore");

export const UPLOAD_RECOVERY_KEY = "cv-upload-recovery";
const VERSION = 1;
export const UPLOAD_RECOVERY_WRITE_DEBOUNCE_MS = 2_000;
export const STALE_ENTRY_AGE_MS = 604_800_000;

export interface UploadRecoveryUpload {
  ownerUserId?: string;
  [key: string]: unknown;
}

export interface UploadRecoveryEntry {
  recoveryId: string;
  createdAt: number;
  upload?: UploadRecoveryUpload;
  nativeRecordingId?: string;
  [key: string]: unknown;
}

export interface UploadRecoveryState {
  pendingSessions: UploadRecoveryEntry[];
  strippedUploadRecoveryIds: Set<string>;
  setPendingSessions(entries: UploadRecoveryEntry[]): void;
  pruneStaleEntries(now?: number): void;
}

function readStored(): Pick<UploadRecoveryState, "pendingSessions" | "strippedUploadRecoveryIds"> {
  const empty = { pendingSessions: [], strippedUploadRecoveryIds: new Set<string>() };
  try {
    const text = globalThis.localStorage?.getItem(UPLOAD_RECOVERY_KEY);
    if (!text) return empty;
    const parsed = JSON.parse(text) as { state?: { pendingSessions?: unknown; strippedUploadRecoveryIds?: unknown } };
    const entries = Array.isArray(parsed.state?.pendingSessions) ? parsed.state.pendingSessions : [];
    const valid = entries.filter(
      (e): e is UploadRecoveryEntry =>
        !!e &&
        typeof e === "object" &&
        typeof (e as UploadRecoveryEntry).recoveryId === "string" &&
        typeof (e as UploadRecoveryEntry).createdAt === "number",
    );
    const stripped = Array.isArray(parsed.state?.strippedUploadRecoveryIds)
      ? parsed.state.strippedUploadRecoveryIds.filter((x): x is string => typeof x === "string")
      : [];
    return { pendingSessions: valid, strippedUploadRecoveryIds: new Set(stripped) };
  } catch (err) {
    log.warn("Failed to read upload recovery state", err);
    return empty;
  }
}

export const useUploadRecoveryStore = create<UploadRecoveryState>()((set, get) => ({
  ...readStored(),
  setPendingSessions: (pendingSessions) => set({ pendingSessions }),
  pruneStaleEntries(now = Date.now()) {
    const { pendingSessions, strippedUploadRecoveryIds } = get();
    set({
      pendingSessions: pendingSessions.filter(
        (e) => e.upload || strippedUploadRecoveryIds.has(e.recoveryId) || now - e.createdAt < STALE_ENTRY_AGE_MS,
      ),
    });
    flushUploadRecoveryWrites();
  },
}));

let pendingWrite: ReturnType<typeof setTimeout> | null = null;

function write(): void {
  const { pendingSessions, strippedUploadRecoveryIds } = useUploadRecoveryStore.getState();
  try {
    globalThis.localStorage?.setItem(
      UPLOAD_RECOVERY_KEY,
      JSON.stringify({
        state: { pendingSessions, strippedUploadRecoveryIds: [...strippedUploadRecoveryIds] },
        version: VERSION,
      }),
    );
  } catch (err) {
    log.error("Failed to persist upload recovery state", err);
  }
}

useUploadRecoveryStore.subscribe(() => {
  if (pendingWrite) clearTimeout(pendingWrite);
  pendingWrite = setTimeout(() => {
    pendingWrite = null;
    write();
  }, UPLOAD_RECOVERY_WRITE_DEBOUNCE_MS);
});

/** Writes a pending debounced value now. */
export function flushUploadRecoveryWrites(): void {
  if (!pendingWrite) return;
  clearTimeout(pendingWrite);
  pendingWrite = null;
  write();
}

if (typeof window !== "undefined") window.addEventListener("pagehide", flushUploadRecoveryWrites);

export function uploadsOwnedBy(
  entries: UploadRecoveryEntry[],
  userId: string | null | undefined,
): UploadRecoveryEntry[] {
  if (!userId) return [];
  return entries.filter((e) => e.upload?.ownerUserId === userId);
}
