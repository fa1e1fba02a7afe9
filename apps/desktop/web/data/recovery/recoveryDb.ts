// The IndexedDB cache of media not yet safely uploaded: whole blobs, and the
// one-second slices of a recording that still runs (found through an index).
import { openDB, type DBSchema, type IDBPDatabase } from "idb";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("UploadRecoveryCache");

export const RECOVERY_DB_NAME = "cv-upload-recovery";
const RECOVERY_DB_VERSION = 2;

interface RecoveryDbSchema extends DBSchema {
  blobs: { key: string; value: { recoveryId: string; blob: Blob } };
  chunks: {
    key: string;
    value: { key: string; recoveryId: string; chunkIndex: number; chunk: Blob };
    indexes: { recoveryId: string };
  };
}

export type RecoveryDb = IDBPDatabase<RecoveryDbSchema>;

export function openRecoveryDb(): Promise<RecoveryDb> {
  return openDB<RecoveryDbSchema>(RECOVERY_DB_NAME, RECOVERY_DB_VERSION, {
    upgrade(db) {
      if (!db.objectStoreNames.contains("blobs")) db.createObjectStore("blobs", { keyPath: "recoveryId" });
      if (!db.objectStoreNames.contains("chunks")) {
        const chunks = db.createObjectStore("chunks", { keyPath: "key" });
        chunks.createIndex("recoveryId", "recoveryId", { unique: false });
      }
    },
  });
}

async function withDb<T>(run: (db: RecoveryDb) => Promise<T>): Promise<T> {
  const db = await openRecoveryDb();
  try {
    return await run(db);
  } finally {
    db.close();
  }
}

/** "<id>:000007"; an index of a million or more simply has more digits. */
export const chunkKey = (recoveryId: string, chunkIndex: number): string =>
  `${recoveryId}:${String(chunkIndex).padStart(6, "0")}`;

export function cacheRecordingBlob(recoveryId: string, blob: Blob): Promise<void> {
  return withDb(async (db) => {
    const tx = db.transaction("blobs", "readwrite");
    await Promise.all([tx.store.put({ recoveryId, blob }), tx.done]);
  });
}

export function cacheRecordingChunk(recoveryId: string, chunkIndex: number, chunk: Blob): Promise<void> {
  return withDb(async (db) => {
    const tx = db.transaction("chunks", "readwrite");
    await Promise.all([
      tx.store.put({ key: chunkKey(recoveryId, chunkIndex), recoveryId, chunkIndex, chunk }),
      tx.done,
    ]);
  });
}

/** Every slice of the id in ascending index order (keys sort as text, so they are ordered by number here). */
export function listCachedChunks(
  recoveryId: string,
): Promise<{ key: string; recoveryId: string; chunkIndex: number; chunk: Blob }[]> {
  return withDb(async (db) => {
    const all = await db.getAllFromIndex("chunks", "recoveryId", recoveryId);
    return all.sort((a, b) => a.chunkIndex - b.chunkIndex);
  });
}

/** The slices joined when there are any (they win over a whole blob), else the blob, else null. */
export async function readCachedRecording(recoveryId: string): Promise<Blob | null> {
  const chunks = await listCachedChunks(recoveryId);
  if (chunks.length > 0) return new Blob(chunks.map((c) => c.chunk));
  return withDb(async (db) => (await db.get("blobs", recoveryId))?.blob ?? null);
}

export function deleteCachedRecording(recoveryId: string): Promise<void> {
  return withDb(async (db) => {
    const tx = db.transaction(["blobs", "chunks"], "readwrite");
    const work = (async () => {
      await tx.objectStore("blobs").delete(recoveryId);
      let cursor = await tx.objectStore("chunks").index("recoveryId").openCursor(IDBKeyRange.only(recoveryId));
      while (cursor) {
        await cursor.delete();
        cursor = await cursor.continue();
      }
    })();
    await Promise.all([work, tx.done]);
  });
}

export function clearCachedRecordings(): Promise<void> {
  return withDb(async (db) => {
    const tx = db.transaction(["blobs", "chunks"], "readwrite");
    await Promise.all([tx.objectStore("blobs").clear(), tx.objectStore("chunks").clear(), tx.done]);
  });
}

const EBML_MAGIC = [0x1a, 0x45, 0xdf, 0xa3];

async function isWebm(blob: Blob): Promise<boolean> {
  const head = new Uint8Array(await blob.slice(0, 4).arrayBuffer());
  return EBML_MAGIC.every((b, i) => head[i] === b);
}

/**
 * The blob with its WebM duration written in. Anything that is not WebM data
 * (an MP4 recording of this web view) is given back untouched; never fails.
 */
export async function fixWebmDuration(blob: Blob, durationMs: number): Promise<Blob> {
  try {
    if (!(await isWebm(blob))) return blob;
    const { default: fixWebmDurationOfBlob } = await import("fix-webm-duration");
    const fixed = await fixWebmDurationOfBlob(blob, durationMs, { logger: false });
    return fixed.type === blob.type ? fixed : new Blob([fixed], { type: blob.type });
  } catch (err) {
    log.warn("Failed to fix WebM duration, using original blob", err);
    return blob;
  }
}
