import "fake-indexeddb/auto";
import { Blob as NodeBlob } from "node:buffer";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "@shell/test/fakeShell";

vi.stubGlobal("Blob", NodeBlob);

const api = vi.hoisted(() => ({ created: [] as unknown[], completed: [] as unknown[], failComplete: false }));
vi.mock("../../data/uploads/uploadsApi", () => ({
  createPartUploadUrl: vi.fn(async (_id: string, n: number) => `https://bucket.test/part/${n}`),
  completeMultipartUpload: vi.fn(async (_id: string, parts: unknown) => {
    if (api.failComplete) throw new Error("503");
    api.completed.push(parts);
  }),
  createUpload: vi.fn(async (body: unknown) => {
    api.created.push(body);
    return { id: "u1" };
  }),
}));
vi.mock("../../data/sessions/sessionsApi", () => ({
  ensureRemoteSession: vi.fn(async () => ({ remoteId: "s1", title: "Lab" })),
}));

import { MAX_READ_BYTES, NativeRecordingFile } from "../../data/recovery/nativeRecordingFile";
import { MIN_PART_SIZE } from "../../data/uploads/multipartUpload";
import { uploadRecordingWithRecovery } from "../../data/recovery/uploadWithRecovery";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { cacheRecordingChunk, clearCachedRecordings, readCachedRecording } from "../../data/recovery/recoveryDb";
import {
  cacheRecoveryMedia,
  deleteRecoveryMedia,
  deleteRecoveryMediaById,
  readRecoveryMedia,
  readRecoveryMediaById,
} from "../../data/recovery/recoveryMedia";
import { uploadRecoveredMedia } from "./recoverEntry";

// A file on "disk": byte i is i mod 251, so a misplaced range shows.
const FILE_SIZE = 2 * MIN_PART_SIZE + 12_345;
const byteAt = (i: number) => i % 251;
let shell: FakeShell;
let puts: Uint8Array[];

beforeEach(async () => {
  await clearCachedRecordings();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  api.created = [];
  api.completed = [];
  api.failComplete = false;
  puts = [];
  shell = installFakeShell();
  shell.answers = {
    read_recording_chunk: ({ offset, length }: { offset: number; length: number }) => {
      const n = Math.max(0, Math.min(length, MAX_READ_BYTES, FILE_SIZE - offset));
      return Uint8Array.from({ length: n }, (_, k) => byteAt(offset + k)).buffer;
    },
    probe_recording: { durationMs: 20_000, fileSizeBytes: FILE_SIZE },
    delete_recording_file: null,
  };
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init: RequestInit) => {
      puts.push(new Uint8Array(init.body as Uint8Array));
      return new Response("", { status: 200, headers: { ETag: `"t${puts.length}"` } });
    }),
  );
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  removeFakeShell();
  vi.unstubAllGlobals();
  vi.stubGlobal("Blob", NodeBlob);
});

const calls = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const store = () => useUploadRecoveryStore.getState();
const expectWholeFile = () => {
  expect(puts.reduce((n, p) => n + p.byteLength, 0)).toBe(FILE_SIZE);
  let at = 0;
  for (const part of puts) {
    for (let k = 0; k < part.byteLength; k += 4099) expect(part[k]).toBe(byteAt(at + k));
    expect(part.at(-1)).toBe(byteAt(at + part.byteLength - 1));
    at += part.byteLength;
  }
};

describe("recordings kept in native files", () => {
  it("a save uploads the file by ranges, keeps only a reference for recovery, and deletes the file once it is up", async () => {
    const media = new NativeRecordingFile("rec-1", FILE_SIZE, "audio/webm;codecs=opus");
    let during: unknown[] = [];
    const fetchMock = globalThis.fetch as ReturnType<typeof vi.fn>;
    fetchMock.mockImplementationOnce(async (_url: string, init: RequestInit) => {
      during = store().pendingSessions;
      puts.push(new Uint8Array(init.body as Uint8Array));
      return new Response("", { status: 200, headers: { ETag: '"t1"' } });
    });
    const result = await uploadRecordingWithRecovery(
      { localSessionId: "l1", title: "Lab", audioBlob: media, durationMs: 20_000 },
      store(),
    );
    expect(result).toEqual({ sessionId: "s1", uploadId: "u1" });
    // While it went up, the entry named the file and held no copy.
    expect(during).toEqual([
      expect.objectContaining({
        nativeRecordingId: "rec-1",
        blobSizeBytes: FILE_SIZE,
        mimeType: "audio/webm;codecs=opus",
        filename: "recording.webm",
      }),
    ]);
    const recoveryId = (during[0] as { recoveryId: string }).recoveryId;
    expect(await readCachedRecording(recoveryId)).toBeNull();
    expect(api.created).toEqual([
      expect.objectContaining({ mimeType: "audio/webm;codecs=opus", fileExtension: "webm" }),
    ]);
    // Three parts, each read as one range at its own offset.
    expect(calls("read_recording_chunk")).toEqual([
      { recordingId: "rec-1", offset: 0, length: MIN_PART_SIZE },
      { recordingId: "rec-1", offset: MIN_PART_SIZE, length: MIN_PART_SIZE },
      { recordingId: "rec-1", offset: 2 * MIN_PART_SIZE, length: 12_345 },
    ]);
    expectWholeFile();
    expect(calls("delete_recording_file")).toEqual([{ recordingId: "rec-1" }]);
    expect(store().pendingSessions).toEqual([]);
  });

  it("a failed upload keeps the file and its entry", async () => {
    api.failComplete = true;
    const media = new NativeRecordingFile("rec-2", FILE_SIZE, "audio/webm;codecs=opus");
    await expect(
      uploadRecordingWithRecovery({ localSessionId: "l1", title: "Lab", audioBlob: media, durationMs: 1 }, store()),
    ).rejects.toThrow("503");
    expect(store().pendingSessions).toEqual([expect.objectContaining({ nativeRecordingId: "rec-2" })]);
    expect(calls("delete_recording_file")).toEqual([]);
  });

  it("recovery reads the file whole as it is on disk, past what the entry heard of, and uploads it", async () => {
    const entry = {
      recoveryId: "recording-l9",
      type: "recording" as const,
      title: "Crashed",
      filename: "recording.webm",
      mimeType: "audio/webm;codecs=opus",
      durationMs: 19_000,
      blobSizeBytes: FILE_SIZE - 800,
      createdAt: 1,
      nativeRecordingId: "rec-9",
    };
    const media = await readRecoveryMedia(entry);
    expect(media).toBeInstanceOf(NativeRecordingFile);
    expect(media!.size).toBe(FILE_SIZE);
    await uploadRecoveredMedia(entry, media!);
    expectWholeFile();
    expect(api.created).toEqual([expect.objectContaining({ type: "cv-desktop-recording", duration: 19_000 })]);
    await deleteRecoveryMedia(entry);
    expect(calls("delete_recording_file")).toEqual([{ recordingId: "rec-9" }]);
  });

  it("a file that is gone reads as missing; other failures pass on; a cached recording of before still reads from the cache", async () => {
    const entry = { recoveryId: "r", mimeType: "audio/webm", nativeRecordingId: "gone" };
    shell.answers.probe_recording = { reject: "RECORDING_NOT_FOUND" };
    expect(await readRecoveryMedia(entry)).toBeNull();
    shell.answers.probe_recording = { reject: "Cannot read recording file: Permission denied" };
    await expect(readRecoveryMedia(entry)).rejects.toBe("Cannot read recording file: Permission denied");
    await cacheRecordingChunk("old", 0, new Blob(["mp4-bytes"]));
    const old = await readRecoveryMedia({ recoveryId: "old", mimeType: "audio/mp4" });
    expect(await (old as Blob).text()).toBe("mp4-bytes");
  });

  it("by id: a native entry's file is neither copied into the cache nor read from it; deleting takes the file", async () => {
    const file = new NativeRecordingFile("cap-1", 777, "audio/webm;codecs=opus");
    await cacheRecoveryMedia("captioner-s1", file);
    expect(await readCachedRecording("captioner-s1")).toBeNull();
    store().addPendingSession({
      recoveryId: "captioner-s1",
      type: "captioner-session",
      title: "Live",
      filename: "captioner-session.webm",
      mimeType: "audio/webm;codecs=opus",
      durationMs: 5000,
      blobSizeBytes: 777,
      createdAt: 1,
      nativeRecordingId: "cap-1",
    });
    const media = await readRecoveryMediaById("captioner-s1");
    expect(media).toMatchObject({ recordingId: "cap-1", size: FILE_SIZE });
    await deleteRecoveryMediaById("captioner-s1");
    expect(calls("delete_recording_file")).toEqual([{ recordingId: "cap-1" }]);
    await cacheRecoveryMedia("captioner-s2", new Blob(["web"]));
    expect((await readRecoveryMediaById("captioner-s2"))!.size).toBe(3);
  });
});
