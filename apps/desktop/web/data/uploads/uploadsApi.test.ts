import { Blob as NodeBlob, File as NodeFile } from "node:buffer";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { freshClient, startTestStandin, storeTokensFor, type Standin } from "@shell/test/standin";

// Node's fetch sends Node's blobs as bodies; jsdom's are not readable to it.
vi.stubGlobal("Blob", NodeBlob);
vi.stubGlobal("File", NodeFile);

import { createUpload, deleteUpload, getUploadStatus } from "./uploadsApi";
import { uploadFile, uploadRecordingBlob, uploadSupplementaryFile } from "./multipartUpload";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(async () => {
  freshClient(standin, { reseed: true });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student");
});

const created = () => standin.control.requests({ method: "POST", path: "/self/uploads" }).map((e) => e.body);
const stored = async (id: string) =>
  Buffer.from(await (await fetch(`${standin.url}/__standin/uploads/${id}/bytes`)).arrayBuffer());

describe("the entry points against the stand-in", () => {
  it("a picked file: the body's members in order, its bytes stored, then status and delete", async () => {
    const file = new File(["0123456789"], "LECTURE.MP3", { type: "audio/mpeg" });
    const localSessionId = "3e1f2a4b-5c6d-4e7f-8a9b-0c1d2e3f4a5b";
    const id = await uploadFile({ file, title: "Optics", filename: "LECTURE.MP3", durationMs: 1234, localSessionId });
    const [body] = created();
    expect(Object.keys(body as object)).toEqual([
      "sessionId",
      "type",
      "duration",
      "mimeType",
      "fileExtension",
      "multipart",
      "fileSize",
      "title",
    ]);
    expect(body).toEqual({
      sessionId: localSessionId,
      type: "cv-desktop-recording",
      duration: 1234,
      mimeType: "audio/mpeg",
      fileExtension: "mp3",
      multipart: true,
      fileSize: 10,
      title: "LECTURE.MP3",
    });
    expect((await stored(id)).toString()).toBe("0123456789");
    expect(await getUploadStatus(id)).toEqual({ status: "processing", abstract: null, cindaraProjectStatus: null });
    await deleteUpload(id);
    await expect(getUploadStatus(id)).rejects.toMatchObject({ status: 404 });
  });

  it("an empty MP4 recording is one empty part, declared audio/mp4 with the extension m4a", async () => {
    const { sessionId, uploadId } = await uploadRecordingBlob({
      localSessionId: "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d",
      title: "Empty",
      audioBlob: new Blob([], { type: "audio/mp4" }),
      durationMs: 0,
    });
    expect(sessionId).toBe("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
    expect(created()[0]).toEqual({
      sessionId,
      type: "cv-desktop-recording",
      duration: 0,
      mimeType: "audio/mp4",
      fileExtension: "m4a",
      multipart: true,
    });
    expect(standin.control.requests({ method: "PUT", path: "/__parts/*" }).map((e) => e.body)).toEqual([
      expect.objectContaining({ byteLength: 0 }),
    ]);
    expect((await stored(uploadId)).length).toBe(0);
  });

  it("a repeated attempt finds the session again and renames it; a supplementary file joins it", async () => {
    const localSessionId = "1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e";
    const blob = new Blob(["abc"], { type: "audio/webm" });
    await uploadRecordingBlob({ localSessionId, title: "Draft", audioBlob: blob, durationMs: 3 });
    await uploadRecordingBlob({ localSessionId, title: "Final", audioBlob: blob, durationMs: 3, renameOnReuse: true });
    expect(standin.state.sessions.get(localSessionId)!.title).toBe("Final");
    // The record's id is told before any part is sent: the session lists the record from then on.
    const parts = () => standin.control.requests({ method: "PUT" }).length;
    const partsBefore = parts();
    const named: [string, number][] = [];
    const id = await uploadSupplementaryFile({
      sessionId: localSessionId,
      file: new File(["%PDF"], "notes", { type: "" }),
      onCreated: (uploadId) => named.push([uploadId, parts()]),
    });
    expect(named).toEqual([[id, partsBefore]]);
    expect(parts()).toBeGreaterThan(partsBefore);
    expect(created()[2]).toEqual({
      sessionId: localSessionId,
      type: "cv-supplementary",
      duration: null,
      mimeType: "application/octet-stream",
      fileExtension: "notes",
      multipart: true,
      fileSize: 4,
      title: "notes",
    });
    expect((await stored(id)).toString()).toBe("%PDF");
  });

  it("too large is refused before any part address, after the session and the record were made", async () => {
    const file = { size: 149_422_080_001, type: "video/mp4", slice: () => new Blob([]) } as unknown as File;
    await expect(uploadFile({ file, title: "Huge", filename: "huge.mp4", durationMs: null })).rejects.toThrow(
      "Recording is too large to upload (149422080001 bytes; the limit is ~149422080000)",
    );
    expect(created()).toHaveLength(1);
    expect(standin.control.requests({ path: "/self/uploads/*" })).toEqual([]);
  });

  it("an upload record without an id is a clear error; an unreadable status reads as unparseable", async () => {
    standin.control.addRule({
      method: "POST",
      path: "/self/uploads",
      status: 200,
      body: { status: "success", data: {} },
    });
    const body = {
      sessionId: "x",
      type: "cv-video",
      duration: null,
      mimeType: "video/mp4",
      fileExtension: "mp4",
      multipart: true,
    } as const;
    await expect(createUpload(body)).rejects.toThrow("Upload was created without an id");
    standin.control.addRule({
      method: "GET",
      path: "/self/uploads/*",
      status: 200,
      body: { status: "success", data: 7 },
    });
    expect(await getUploadStatus("a/b?c")).toEqual({
      status: "unparseable",
      abstract: null,
      cindaraProjectStatus: null,
    });
    expect(standin.control.requests({ method: "GET" }).at(-1)!.path).toBe("/self/uploads/a%2Fb%3Fc");
  });
});
