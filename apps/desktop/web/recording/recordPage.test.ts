import "fake-indexeddb/auto";
import { Blob as NodeBlob } from "node:buffer";
import { beforeEach, describe, expect, it, vi } from "vitest";

// jsdom's Blob survives no structured clone (IndexedDB's); the browser's and Node's do.
vi.stubGlobal("Blob", NodeBlob);

import {
  loadRestoredRecording,
  recordingChunkHandler,
  recordingFileSliceHandler,
  recordingRecoveryIdOf,
} from "./RecordPage";
import {
  cacheRecordingBlob,
  cacheRecordingChunk,
  clearCachedRecordings,
  readCachedRecording,
} from "../data/recovery/recoveryDb";
import { useUploadRecoveryStore, type UploadRecoveryEntry } from "../data/recovery/uploadRecoveryStore";

const entries = () => useUploadRecoveryStore.getState().pendingSessions;
const entry = (over: Partial<UploadRecoveryEntry>): UploadRecoveryEntry => ({
  recoveryId: "r1",
  type: "recording",
  title: "Lab",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 0,
  createdAt: 1,
  ...over,
});

beforeEach(async () => {
  await clearCachedRecordings();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("slices of a recording", () => {
  it("each slice is cached and the one entry grows with it", async () => {
    const id = recordingRecoveryIdOf("l1");
    expect(id).toBe("recording-l1");
    const onSlice = vi.fn();
    const handle = recordingChunkHandler(id, onSlice);
    handle(0, new Blob(["ab"]), "audio/mp4", "  ");
    handle(1, new Blob(["cde"]), "audio/mp4", " Week 3 ");
    expect(onSlice).toHaveBeenCalledTimes(2);
    expect(entries()).toEqual([
      expect.objectContaining({
        recoveryId: id,
        type: "recording",
        title: "Week 3",
        filename: "recording.m4a",
        mimeType: "audio/mp4",
        durationMs: 2000,
        blobSizeBytes: 5,
      }),
    ]);
    await vi.waitFor(async () => expect(await (await readCachedRecording(id))!.text()).toBe("abcde"));
  });

  it("a native recording's slices keep one entry naming the file and how much of it is whole, no media cached", async () => {
    const id = recordingRecoveryIdOf("l2");
    const handle = recordingFileSliceHandler(id, () => undefined);
    const slice = (index: number, wholeBytes: number) => ({
      index,
      offset: 0,
      size: 1,
      wholeBytes,
      durationMs: index * 1000 + 980,
    });
    handle("file-1", slice(0, 900), "audio/webm;codecs=opus", "");
    const created = entries()[0]!.createdAt;
    handle("file-1", slice(1, 1700), "audio/webm;codecs=opus", " Week 4 ");
    expect(entries()).toEqual([
      {
        recoveryId: id,
        type: "recording",
        title: "Week 4",
        filename: "recording.webm",
        mimeType: "audio/webm;codecs=opus",
        durationMs: 1980,
        blobSizeBytes: 1700,
        createdAt: created,
        nativeRecordingId: "file-1",
      },
    ]);
    expect(await readCachedRecording(id)).toBeNull();
  });

  it("the first slice names an untitled recording", () => {
    recordingChunkHandler("recording-x", () => undefined)(0, new Blob(["a"]), "audio/webm", "");
    expect(entries()[0]!.title).toBe("Untitled recording");
  });
});

describe("reopening a cached recording", () => {
  it("600,000 bytes without a duration reopen as 100 s, typed as the entry says", async () => {
    useUploadRecoveryStore.setState({ pendingSessions: [entry({ mimeType: "audio/mp4" })] });
    await cacheRecordingChunk("r1", 0, new Blob([new Uint8Array(600_000)]));
    const result = await loadRestoredRecording("r1");
    expect(result).toMatchObject({ restored: { title: "Lab", durationSeconds: 100 } });
    expect("restored" in result && result.restored.blob.type).toBe("audio/mp4");
  });

  it("a duration in the entry wins; a whole blob keeps its own type", async () => {
    useUploadRecoveryStore.setState({ pendingSessions: [entry({ durationMs: 61_400 })] });
    await cacheRecordingBlob("r1", new Blob(["x"], { type: "audio/ogg" }));
    const result = await loadRestoredRecording("r1");
    expect(result).toMatchObject({ restored: { durationSeconds: 61 } });
    expect("restored" in result && result.restored.blob.type).toBe("audio/ogg");
  });

  it.each([
    ["an unknown id", false, "toast.recoverySessionNotFound"],
    ["an entry whose media has gone, which is removed", true, "toast.cachedDataNotFound"],
  ])("%s", async (_name, withEntry, failure) => {
    if (withEntry) useUploadRecoveryStore.setState({ pendingSessions: [entry({})] });
    expect(await loadRestoredRecording("r1")).toEqual({ failure });
    expect(entries()).toEqual([]);
  });
});
