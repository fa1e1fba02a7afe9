// One small record per recording or file not yet safely on the service, kept
// in local storage. Writes go through a delayed writer (at most 2 s behind the
// first change); every action and a page hide write at once.
import { create } from "zustand";
// The small build of the schema library: this store loads with the first page.
import * as z from "zod/mini";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("UploadRecoveryStore");

export const UPLOAD_RECOVERY_KEY = "cv-upload-recovery";
const VERSION = 1;
export const UPLOAD_RECOVERY_WRITE_DELAY_MS = 2_000;
export const STALE_ENTRY_AGE_MS = 604_800_000;
// Refetchable caches that give way when local storage is full.
const YIELDING_KEYS = ["cv-transcript-cache", "cv-waveform-cache"];

export const recoveryTypeSchema = z.enum(["recording", "file-upload", "captioner-session"]);
export type RecoveryType = z.infer<typeof recoveryTypeSchema>;

const uploadStateSchema = z.looseObject({ ownerUserId: z.optional(z.string()) });
export type UploadRecoveryUpload = z.infer<typeof uploadStateSchema>;

export const uploadRecoveryEntrySchema = z.object({
  recoveryId: z.string().check(z.minLength(1)),
  type: recoveryTypeSchema,
  title: z.string(),
  filename: z.string(),
  mimeType: z.string(),
  durationMs: z.nullable(z.number()),
  blobSizeBytes: z.number().check(z.minimum(0)),
  createdAt: z.number(),
  localSessionId: z.optional(z.string()),
  nativeRecordingId: z.optional(z.string()),
  upload: z.optional(uploadStateSchema),
});
export type UploadRecoveryEntry = z.infer<typeof uploadRecoveryEntrySchema>;

export interface UploadRecoveryState {
  pendingSessions: UploadRecoveryEntry[];
  strippedUploadRecoveryIds: Set<string>;
  addPendingSession(entry: UploadRecoveryEntry): void;
  upsertPendingSession(recoveryId: string, fields: Partial<UploadRecoveryEntry>): void;
  removePendingSession(recoveryId: string): void;
  pruneStaleEntries(now: number): void;
}

const isQuotaError = (err: unknown) =>
  err instanceof DOMException && (err.name === "QuotaExceededError" || err.code === 22);

function setItemMakingRoom(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    if (!isQuotaError(err)) throw err;
    for (const k of YIELDING_KEYS) localStorage.removeItem(k);
    localStorage.setItem(key, value);
  }
}

/** Local storage behind one pending slot: a write replaces it, the timer is never restarted. */
function createDelayedStorage(delayMs: number) {
  let pending: { key: string; value: string } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const writePending = () => {
    const p = pending;
    pending = null;
    if (!p) return;
    try {
      setItemMakingRoom(p.key, p.value);
    } catch (err) {
      log.error("Failed to persist upload recovery state", err);
    }
  };
  return {
    setItem(key: string, value: string) {
      pending = { key, value };
      timer ??= setTimeout(() => {
        timer = null;
        writePending();
      }, delayMs);
    },
    flush() {
      if (timer) clearTimeout(timer);
      timer = null;
      writePending();
    },
    removeItem(key: string) {
      if (pending?.key === key) pending = null;
      try {
        localStorage.removeItem(key);
      } catch (err) {
        log.error("Failed to persist upload recovery state", err);
      }
    },
    getItem(key: string): string | null {
      return localStorage.getItem(key);
    },
  };
}

export const recoveryStorage = createDelayedStorage(UPLOAD_RECOVERY_WRITE_DELAY_MS);

/** The stored list under the loading rules: unknown members dropped, a bad `upload` stripped, bad elements skipped. */
export function loadStoredEntries(text: string | null): {
  pendingSessions: UploadRecoveryEntry[];
  strippedUploadRecoveryIds: Set<string>;
} {
  const stripped = new Set<string>();
  const empty = { pendingSessions: [], strippedUploadRecoveryIds: stripped };
  if (!text) return empty;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return empty;
  }
  const state = (parsed as { state?: unknown } | null)?.state;
  const list = state && typeof state === "object" ? (state as { pendingSessions?: unknown }).pendingSessions : null;
  if (!Array.isArray(list)) return empty;
  const entries: UploadRecoveryEntry[] = [];
  for (const element of list) {
    const whole = uploadRecoveryEntrySchema.safeParse(element);
    if (whole.success) {
      entries.push(whole.data);
      continue;
    }
    if (element && typeof element === "object" && "upload" in element) {
      const { upload: _dropped, ...rest } = element as Record<string, unknown>;
      const without = uploadRecoveryEntrySchema.safeParse(rest);
      if (without.success) {
        entries.push(without.data);
        stripped.add(without.data.recoveryId);
      }
    }
  }
  return { pendingSessions: entries, strippedUploadRecoveryIds: stripped };
}

function readStored() {
  try {
    return loadStoredEntries(recoveryStorage.getItem(UPLOAD_RECOVERY_KEY));
  } catch {
    return loadStoredEntries(null);
  }
}

export const useUploadRecoveryStore = create<UploadRecoveryState>()((set, get) => ({
  ...readStored(),
  addPendingSession(entry) {
    set({ pendingSessions: [...get().pendingSessions, entry] });
    flushUploadRecoveryWrites();
  },
  upsertPendingSession(recoveryId, fields) {
    const list = get().pendingSessions;
    if (list.some((e) => e.recoveryId === recoveryId)) {
      set({ pendingSessions: list.map((e) => (e.recoveryId === recoveryId ? { ...e, ...fields, recoveryId } : e)) });
    } else {
      const parsed = uploadRecoveryEntrySchema.safeParse({ ...fields, recoveryId });
      if (!parsed.success) {
        log.error(`Refused an unparseable recovery entry for ${recoveryId}`, parsed.error);
        return;
      }
      set({ pendingSessions: [...list, parsed.data] });
    }
    flushUploadRecoveryWrites();
  },
  removePendingSession(recoveryId) {
    set({ pendingSessions: get().pendingSessions.filter((e) => e.recoveryId !== recoveryId) });
    flushUploadRecoveryWrites();
  },
  pruneStaleEntries(now) {
    const { pendingSessions, strippedUploadRecoveryIds } = get();
    set({
      pendingSessions: pendingSessions.filter(
        (e) => e.upload || strippedUploadRecoveryIds.has(e.recoveryId) || now - e.createdAt < STALE_ENTRY_AGE_MS,
      ),
    });
    flushUploadRecoveryWrites();
  },
}));

// Only the list is stored; the stripped ids live in memory.
useUploadRecoveryStore.subscribe((state, prev) => {
  if (state.pendingSessions === prev.pendingSessions) return;
  recoveryStorage.setItem(
    UPLOAD_RECOVERY_KEY,
    JSON.stringify({ state: { pendingSessions: state.pendingSessions }, version: VERSION }),
  );
});

/** Writes a pending value now. */
export function flushUploadRecoveryWrites(): void {
  recoveryStorage.flush();
}

if (typeof window !== "undefined") window.addEventListener("pagehide", flushUploadRecoveryWrites);

export function uploadsOwnedBy(
  entries: UploadRecoveryEntry[],
  userId: string | null | undefined,
): UploadRecoveryEntry[] {
  if (!userId) return [];
  return entries.filter((e) => e.upload?.ownerUserId === userId);
}
