import "fake-indexeddb/auto";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { Blob as NodeBlob, File as NodeFile } from "node:buffer";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// jsdom's Blob survives no structured clone (IndexedDB's); the browser's and Node's do.
vi.stubGlobal("Blob", NodeBlob);
vi.stubGlobal("File", NodeFile);
vi.stubGlobal(
  "FileReader",
  class {
    result: ArrayBuffer | null = null;
    onloadend: (() => void) | null = null;
    readAsArrayBuffer(blob: Blob) {
      void blob.arrayBuffer().then((b) => {
        this.result = b;
        this.onloadend?.();
      });
    }
  },
);

const engine = vi.hoisted(() => ({
  recording: vi.fn(async (_input: unknown) => ({ sessionId: "s1", uploadId: "u1" })),
  file: vi.fn(async (_input: unknown) => "u2"),
}));
vi.mock("../uploads/multipartUpload", async (original) => ({
  ...(await original<typeof import("../uploads/multipartUpload")>()),
  uploadRecordingBlob: engine.recording,
  uploadFile: engine.file,
}));

const nativeFiles = vi.hoisted(() => ({ deleted: [] as string[] }));
vi.mock("./nativeRecordingFile", async (original) => ({
  ...(await original<typeof import("./nativeRecordingFile")>()),
  deleteRecordingFile: vi.fn(async (id: string) => void nativeFiles.deleted.push(id)),
}));
import { NativeRecordingFile } from "./nativeRecordingFile";
import {
  cacheRecordingBlob,
  cacheRecordingChunk,
  chunkKey,
  clearCachedRecordings,
  deleteCachedRecording,
  fixWebmDuration,
  listCachedChunks,
  readCachedRecording,
} from "./recoveryDb";
import {
  flushUploadRecoveryWrites,
  loadStoredEntries,
  STALE_ENTRY_AGE_MS,
  UPLOAD_RECOVERY_KEY,
  useUploadRecoveryStore,
  type UploadRecoveryEntry,
} from "./uploadRecoveryStore";
import { mergeWipeMarker, readWipeMarker, WIPE_MARKER_KEY } from "./wipeMarker";
import { uploadFileWithRecovery, uploadRecordingWithRecovery } from "./uploadWithRecovery";

const text = (b: Blob | null) => (b as Blob).text();
const entry = (over: Partial<UploadRecoveryEntry> = {}): UploadRecoveryEntry => ({
  recoveryId: "r1",
  type: "recording",
  title: "Lab",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: 1000,
  blobSizeBytes: 3,
  createdAt: 1_000,
  ...over,
});

beforeEach(async () => {
  await clearCachedRecordings();
  localStorage.clear();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  flushUploadRecoveryWrites();
  localStorage.clear();
  engine.recording.mockClear();
  engine.file.mockClear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the media cache", () => {
  it("chunks 0 to 2 win over a whole blob and load joined in order", async () => {
    await cacheRecordingBlob("a", new Blob(["whole"]));
    for (const [i, t] of [
      [2, "c"],
      [0, "a"],
      [1, "b"],
    ] as const)
      await cacheRecordingChunk("a", i, new Blob([t]));
    const joined = await readCachedRecording("a");
    expect(await text(joined)).toBe("abc");
    expect(joined!.type).toBe("");
  });

  it("chunk 999,999 loads before 1,000,000, whose key simply has more digits", async () => {
    expect(chunkKey("a", 7)).toBe("a:000007");
    expect(chunkKey("a", 1_000_000)).toBe("a:1000000");
    await cacheRecordingChunk("a", 1_000_000, new Blob(["late"]));
    await cacheRecordingChunk("a", 999_999, new Blob(["early-"]));
    expect((await listCachedChunks("a")).map((c) => c.chunkIndex)).toEqual([999_999, 1_000_000]);
    expect(await text(await readCachedRecording("a"))).toBe("early-late");
  });

  it("a blob alone loads as it is; deleting removes the blob and every chunk of that id only", async () => {
    await cacheRecordingBlob("b", new Blob(["kept"], { type: "audio/mp4" }));
    await cacheRecordingChunk("a", 0, new Blob(["x"]));
    await cacheRecordingBlob("a", new Blob(["y"]));
    expect((await readCachedRecording("b"))!.type).toBe("audio/mp4");
    await deleteCachedRecording("a");
    expect(await readCachedRecording("a")).toBeNull();
    expect(await text(await readCachedRecording("b"))).toBe("kept");
  });

  it("writes the duration into WebM data and leaves anything else untouched", async () => {
    const webm = new Blob([readFileSync(resolve(__dirname, "../../recording/test/no-duration.webm"))], {
      type: "audio/webm",
    });
    const fixed = await fixWebmDuration(webm, 100_000);
    expect(fixed.type).toBe("audio/webm");
    // The Duration element (0x4489) holds the 8-byte float 100000.
    const bytes = new Uint8Array(await fixed.arrayBuffer());
    const at = bytes.findIndex((b, i) => b === 0x44 && bytes[i + 1] === 0x89 && bytes[i + 2] === 0x88);
    expect(new DataView(bytes.buffer, at + 3, 8).getFloat64(0)).toBe(100_000);

    const mp4 = new Blob(["\0\0\0 ftypM4A "], { type: "audio/mp4" });
    expect(await fixWebmDuration(mp4, 5000)).toBe(mp4);
  });
});

describe("the recovery store", () => {
  it("prunes entries 7 days old and keeps one a millisecond younger, those with an upload state and stripped ids", () => {
    const now = 10 * STALE_ENTRY_AGE_MS;
    useUploadRecoveryStore.setState({
      pendingSessions: [
        entry({ recoveryId: "young", createdAt: now - STALE_ENTRY_AGE_MS + 1 }),
        entry({ recoveryId: "old", createdAt: now - STALE_ENTRY_AGE_MS }),
        entry({ recoveryId: "uploading", createdAt: 0, upload: {} }),
        entry({ recoveryId: "stripped", createdAt: 0 }),
      ],
      strippedUploadRecoveryIds: new Set(["stripped"]),
    });
    useUploadRecoveryStore.getState().pruneStaleEntries(now);
    expect(useUploadRecoveryStore.getState().pendingSessions.map((e) => e.recoveryId)).toEqual([
      "young",
      "uploading",
      "stripped",
    ]);
    const stored = JSON.parse(localStorage.getItem(UPLOAD_RECOVERY_KEY)!);
    expect(stored.version).toBe(1);
    expect(Object.keys(stored.state)).toEqual(["pendingSessions"]);
    expect(stored.state.pendingSessions).toHaveLength(3);
  });

  it("loads valid elements in order, strips a bad upload member and drops the rest", () => {
    const { createdAt: _c, ...noCreatedAt } = entry({ recoveryId: "second" });
    const value = JSON.stringify({
      state: {
        pendingSessions: [
          { ...entry({ recoveryId: "first" }), extra: "dropped" },
          noCreatedAt,
          entry({ recoveryId: "third" }),
          { ...entry({ recoveryId: "bad-upload" }), upload: "not an object" },
        ],
      },
      version: 0,
    });
    const loaded = loadStoredEntries(value);
    expect(loaded.pendingSessions.map((e) => e.recoveryId)).toEqual(["first", "third", "bad-upload"]);
    expect(loaded.pendingSessions[0]).not.toHaveProperty("extra");
    expect(loaded.pendingSessions[2]).not.toHaveProperty("upload");
    expect([...loaded.strippedUploadRecoveryIds]).toEqual(["bad-upload"]);
    for (const bad of [null, "not json", "null", '{"state":{}}', '{"state":{"pendingSessions":{}}}'])
      expect(loadStoredEntries(bad).pendingSessions).toEqual([]);
  });

  it("upsert merges into a known id and refuses an unknown id that is not a whole entry", () => {
    const store = useUploadRecoveryStore.getState();
    store.upsertPendingSession("new", { title: "Only a title" });
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([]);
    expect(console.error).toHaveBeenCalled();
    store.addPendingSession(entry());
    store.upsertPendingSession("r1", { durationMs: 2000 });
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([entry({ durationMs: 2000 })]);
  });

  it("a change outside the actions is written at most 2 s after the first change; a flush writes now", async () => {
    vi.useFakeTimers();
    useUploadRecoveryStore.setState({ pendingSessions: [entry({ recoveryId: "a" })] });
    vi.advanceTimersByTime(1_500);
    useUploadRecoveryStore.setState({ pendingSessions: [entry({ recoveryId: "b" })] });
    vi.advanceTimersByTime(499);
    expect(localStorage.getItem(UPLOAD_RECOVERY_KEY)).toBeNull();
    vi.advanceTimersByTime(1);
    expect(JSON.parse(localStorage.getItem(UPLOAD_RECOVERY_KEY)!).state.pendingSessions[0].recoveryId).toBe("b");
    useUploadRecoveryStore.setState({ pendingSessions: [] });
    flushUploadRecoveryWrites();
    expect(JSON.parse(localStorage.getItem(UPLOAD_RECOVERY_KEY)!).state.pendingSessions).toEqual([]);
  });

  it("a write refused for quota makes room by dropping the refetchable caches, then retries once", () => {
    localStorage.setItem("cv-transcript-cache", "big");
    localStorage.setItem("cv-waveform-cache", "big");
    const real = Storage.prototype.setItem;
    let refusals = 1;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, k: string, v: string) {
      if (k === UPLOAD_RECOVERY_KEY && refusals-- > 0) throw new DOMException("full", "QuotaExceededError");
      real.call(this, k, v);
    });
    useUploadRecoveryStore.getState().addPendingSession(entry());
    expect(localStorage.getItem("cv-transcript-cache")).toBeNull();
    expect(localStorage.getItem("cv-waveform-cache")).toBeNull();
    expect(JSON.parse(localStorage.getItem(UPLOAD_RECOVERY_KEY)!).state.pendingSessions).toHaveLength(1);
    expect(console.error).not.toHaveBeenCalled();
  });
});

describe("the wipe marker", () => {
  it("merges ids in order without repeats and keeps the earlier request time", () => {
    localStorage.setItem(WIPE_MARKER_KEY, JSON.stringify({ requestedAt: 100, attempts: 0, recordingIds: ["a", "b"] }));
    expect(mergeWipeMarker({ recordingIds: ["b", "c"] })).toEqual({
      requestedAt: 100,
      attempts: 0,
      recordingIds: ["a", "b", "c"],
    });
    expect(mergeWipeMarker({ requestedAt: 50 }).requestedAt).toBe(50);
    expect(mergeWipeMarker({ requestedAt: 70 }).requestedAt).toBe(50);
  });

  it("an unreadable marker is replaced by a fresh one; with writes refused it reads as 5 attempts", () => {
    localStorage.setItem(WIPE_MARKER_KEY, "{broken");
    expect(readWipeMarker(42)).toEqual({ requestedAt: 42, attempts: 0, recordingIds: [] });
    expect(JSON.parse(localStorage.getItem(WIPE_MARKER_KEY)!)).toEqual({
      requestedAt: 42,
      attempts: 0,
      recordingIds: [],
    });
    localStorage.setItem(WIPE_MARKER_KEY, '{"requestedAt":-1}');
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(readWipeMarker(43)).toEqual({ requestedAt: 43, attempts: 5, recordingIds: [] });
  });
});

describe("uploads with recovery", () => {
  const store = () => useUploadRecoveryStore.getState();
  const recordingInput = (blob: Blob) => ({
    localSessionId: "l1",
    title: "Lab",
    audioBlob: blob,
    durationMs: 5000,
    renameOnReuse: true,
  });

  it("keeps the media and an entry while the upload runs, and drops both after it succeeded", async () => {
    let seen: { entries: UploadRecoveryEntry[]; media: string | null } | null = null;
    engine.recording.mockImplementationOnce(async () => {
      const e = store().pendingSessions;
      seen = { entries: e, media: await text(await readCachedRecording(e[0]!.recoveryId)) };
      return { sessionId: "s1", uploadId: "u1" };
    });
    const result = await uploadRecordingWithRecovery(recordingInput(new Blob(["abc"], { type: "audio/mp4" })), store());
    expect(result).toEqual({ sessionId: "s1", uploadId: "u1" });
    expect(seen!.media).toBe("abc");
    expect(seen!.entries).toEqual([
      expect.objectContaining({
        type: "recording",
        title: "Lab",
        filename: "recording.m4a",
        mimeType: "audio/mp4",
        durationMs: 5000,
        blobSizeBytes: 3,
      }),
    ]);
    expect(store().pendingSessions).toEqual([]);
    expect(await readCachedRecording(seen!.entries[0]!.recoveryId)).toBeNull();
  });

  it("a failed upload leaves the media and the entry for the recovery page", async () => {
    engine.file.mockRejectedValueOnce(new Error("offline"));
    const file = new File(["pdf"], "Notes.PDF", { type: "application/pdf" });
    await expect(
      uploadFileWithRecovery({ file, title: "Notes", filename: "Notes.PDF", durationMs: null }, store()),
    ).rejects.toThrow("offline");
    const [left] = store().pendingSessions;
    expect(left).toMatchObject({ type: "file-upload", filename: "Notes.PDF", mimeType: "application/pdf" });
    expect(left).not.toHaveProperty("localSessionId");
    expect(await text(await readCachedRecording(left!.recoveryId))).toBe("pdf");
  });

  it("a failing cache uploads without an entry and never calls onCached", async () => {
    const onCached = vi.fn();
    vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("no database", "InvalidStateError");
    });
    await uploadRecordingWithRecovery(recordingInput(new Blob(["abc"])), store(), { onCached });
    expect(engine.recording).toHaveBeenCalledTimes(1);
    expect(store().pendingSessions).toEqual([]);
    expect(onCached).not.toHaveBeenCalled();
  });

  it("a native file saved again after a failed upload leaves no entry behind once uploaded", async () => {
    nativeFiles.deleted.length = 0;
    const file = new NativeRecordingFile("screen-recording-l1", 5000, "video/webm;codecs=vp8,opus");
    const input = { file, title: "Week 6", filename: "screen-recording.webm", durationMs: 3000, localSessionId: "l1" };
    engine.file.mockRejectedValueOnce(new Error("offline"));
    await expect(uploadFileWithRecovery(input, store())).rejects.toThrow("offline");
    expect(store().pendingSessions).toEqual([
      expect.objectContaining({ nativeRecordingId: "screen-recording-l1", blobSizeBytes: 5000 }),
    ]);
    expect(await readCachedRecording(store().pendingSessions[0]!.recoveryId)).toBeNull();
    await uploadFileWithRecovery(input, store());
    expect(nativeFiles.deleted).toEqual(["screen-recording-l1"]);
    expect(store().pendingSessions).toEqual([]);
  });

  it("onCached runs after the entry is stored; its failure does not stop the upload", async () => {
    const order: string[] = [];
    engine.recording.mockImplementationOnce(async () => {
      order.push("upload");
      return { sessionId: "s1", uploadId: "u1" };
    });
    await uploadRecordingWithRecovery(recordingInput(new Blob(["abc"])), store(), {
      onCached: () => {
        order.push(`cached with ${store().pendingSessions.length} entry`);
        throw new Error("slice delete failed");
      },
    });
    expect(order).toEqual(["cached with 1 entry", "upload"]);
    expect(store().pendingSessions).toEqual([]);
  });
});
