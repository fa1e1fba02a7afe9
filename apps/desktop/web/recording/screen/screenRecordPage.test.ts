import "fake-indexeddb/auto";
import { Blob as NodeBlob } from "node:buffer";
import { beforeEach, describe, expect, it, vi } from "vitest";

// jsdom's Blob survives no structured clone (IndexedDB's); Node's does.
vi.stubGlobal("Blob", NodeBlob);

import {
  SCREEN_RECORDING_FILENAME,
  screenChunkHandler,
  screenFileSliceHandler,
  screenRecordingIdOf,
} from "./ScreenRecordPage";
import { clearCachedRecordings, readCachedRecording } from "../../data/recovery/recoveryDb";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";

const entries = () => useUploadRecoveryStore.getState().pendingSessions;

beforeEach(async () => {
  await clearCachedRecordings();
  useUploadRecoveryStore.setState({ pendingSessions: [] });
});

describe("screen recording slice caching", () => {
  it("adds sizes and durations in slice order, keeps the first creation time and follows the title", async () => {
    const id = screenRecordingIdOf("local-1");
    const onSlice = vi.fn();
    const handle = screenChunkHandler(id, "local-1", "Untitled screen recording", onSlice);
    vi.spyOn(Date, "now").mockReturnValueOnce(1000).mockReturnValue(9000);
    handle(0, new Blob([new Uint8Array(300_000)]) as unknown as globalThis.Blob, "video/webm;codecs=vp8,opus", "  ");
    expect(entries()[0]).toMatchObject({ title: "Untitled screen recording", createdAt: 1000 });
    handle(
      1,
      new Blob([new Uint8Array(250_000)]) as unknown as globalThis.Blob,
      "video/webm;codecs=vp8,opus",
      " Week 3 ",
    );
    expect(entries()).toHaveLength(1);
    expect(entries()[0]).toEqual({
      recoveryId: "screen-recording-local-1",
      type: "recording",
      title: "Week 3",
      filename: SCREEN_RECORDING_FILENAME,
      mimeType: "video/webm;codecs=vp8,opus",
      durationMs: 2000,
      blobSizeBytes: 550_000,
      createdAt: 1000,
      localSessionId: "local-1",
    });
    expect(onSlice).toHaveBeenCalledTimes(2);
    await vi.waitFor(async () => expect((await readCachedRecording(id))?.size).toBe(550_000));
  });
});

describe("a screen recording the native recorder writes", () => {
  it("keeps one entry naming the file and how much of it is whole, and copies nothing", async () => {
    const id = screenRecordingIdOf("local-2");
    const onSlice = vi.fn();
    const handle = screenFileSliceHandler("local-2", "Untitled screen recording", onSlice);
    vi.spyOn(Date, "now").mockReturnValueOnce(1000).mockReturnValue(9000);
    const slice = (index: number, wholeBytes: number, durationMs: number) => ({
      index,
      offset: 0,
      size: 0,
      wholeBytes,
      durationMs,
    });
    handle(id, slice(0, 200_000, 1000), "video/webm;codecs=vp8,opus", "");
    // A pause leaves the time out: the entry follows the file's own length.
    handle(id, slice(1, 390_000, 1500), "video/webm;codecs=vp8,opus", " Week 4 ");
    expect(entries()).toEqual([
      {
        recoveryId: id,
        type: "recording",
        title: "Week 4",
        filename: SCREEN_RECORDING_FILENAME,
        mimeType: "video/webm;codecs=vp8,opus",
        durationMs: 1500,
        blobSizeBytes: 390_000,
        createdAt: 1000,
        localSessionId: "local-2",
        nativeRecordingId: id,
      },
    ]);
    expect(onSlice).toHaveBeenCalledTimes(2);
    expect(await readCachedRecording(id)).toBeNull();
  });
});
