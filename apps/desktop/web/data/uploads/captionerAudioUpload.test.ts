import { beforeEach, describe, expect, it, vi } from "vitest";

// A service of one session: its captioner uploads and what happened to them.
const service = vi.hoisted(() => ({
  uploads: [] as { id: string; type: string; status: string }[],
  log: [] as string[],
  deleteFails: false,
  putWorks: true,
  made: 0,
}));

vi.mock("../sessions/sessionsApi", () => ({
  ensureRemoteSession: vi.fn(async () => ({ remoteId: "s1", uploads: service.uploads.map((u) => ({ ...u })) })),
}));
vi.mock("./uploadsApi", async (real) => ({
  ...(await real<typeof import("./uploadsApi")>()),
  createUpload: vi.fn(async (body: { type: string }) => {
    const id = `u${++service.made}`;
    service.uploads.push({ id, type: body.type, status: "uploading" });
    service.log.push(`create ${id}`);
    return { id, multipartUpload: null };
  }),
  createPartUploadUrl: vi.fn(async (id: string) => `https://bucket.test/${id}`),
  completeMultipartUpload: vi.fn(async (id: string) => {
    service.uploads.find((u) => u.id === id)!.status = "processing";
    service.log.push(`complete ${id}`);
  }),
  deleteUpload: vi.fn(async (id: string) => {
    if (service.deleteFails) throw new Error("offline");
    service.uploads = service.uploads.filter((u) => u.id !== id);
    service.log.push(`delete ${id}`);
  }),
}));

import { uploadCaptionerAudio } from "./multipartUpload";

const submit = () =>
  uploadCaptionerAudio({
    localSessionId: "s1",
    title: "T",
    audioBlob: new Blob(["audio"], { type: "audio/webm" }),
    durationMs: 1000,
  });

beforeEach(() => {
  Object.assign(service, { uploads: [], log: [], deleteFails: false, putWorks: true, made: 0 });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.stubGlobal(
    "fetch",
    vi.fn(async () =>
      // Without an ETag the part counts as failed at once.
      service.putWorks ? new Response("", { headers: { ETag: '"t"' } }) : new Response(""),
    ),
  );
});

describe("captioner audio over failed attempts", () => {
  it("a failed attempt removes its own record; one that could not is removed by the next; the session ends with one complete upload", async () => {
    service.putWorks = false;
    await expect(submit()).rejects.toThrow();
    expect(service.uploads).toEqual([]);

    service.deleteFails = true;
    await expect(submit()).rejects.toThrow();
    expect(service.uploads.map((u) => u.status)).toEqual(["uploading"]);

    Object.assign(service, { deleteFails: false, putWorks: true });
    await expect(submit()).resolves.toBe("s1");
    expect(service.uploads).toEqual([{ id: "u3", type: "cv-instant-session", status: "processing" }]);
    expect(service.log).toEqual(["create u1", "delete u1", "create u2", "delete u2", "create u3", "complete u3"]);
  });

  it("audio the service already has is not sent again", async () => {
    service.uploads = [{ id: "u9", type: "cv-instant-session", status: "processing" }];
    const progress = vi.fn();
    await expect(
      uploadCaptionerAudio({
        localSessionId: "s1",
        title: "T",
        audioBlob: new Blob(["a"]),
        durationMs: 1,
        onProgress: progress,
      }),
    ).resolves.toBe("s1");
    expect(service.log).toEqual([]);
    expect(progress).toHaveBeenLastCalledWith(1, 1);
  });
});
