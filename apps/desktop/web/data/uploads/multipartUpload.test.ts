import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  urls: [] as string[],
  completed: [] as unknown[],
  urlFor: (n: number, attempt: number): string => `https://bucket.test/part/${n}?try=${attempt}`,
}));
vi.mock("./uploadsApi", () => ({
  createPartUploadUrl: vi.fn(async (_id: string, n: number) => {
    const url = api.urlFor(n, api.urls.filter((u) => u.startsWith(`${n}:`)).length + 1);
    api.urls.push(`${n}:${url}`);
    return url;
  }),
  completeMultipartUpload: vi.fn(async (_id: string, parts: unknown, compressed: boolean) => {
    api.completed.push({ parts, compressed });
  }),
  createUpload: vi.fn(),
}));

import {
  computePartSize,
  fileExtensionOf,
  PartUploadError,
  recordingMediaType,
  UploadAbortedError,
  UploadInvariantError,
  uploadMultipart,
  uploadTypeForMime,
} from "./multipartUpload";

type Answer = { status?: number; etag?: string | null; body?: string } | Error;
let answers: Answer[] = [];
let puts: { url: string; size: number; headers: unknown }[] = [];

beforeEach(() => {
  api.urls = [];
  api.completed = [];
  answers = [];
  puts = [];
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      const body = init.body as Blob | Uint8Array;
      puts.push({ url, size: body instanceof Blob ? body.size : body.byteLength, headers: init.headers });
      const a = answers.shift() ?? {};
      if (a instanceof Error) throw a;
      const headers = new Headers();
      if (a.etag !== null) headers.set("ETag", a.etag ?? `"tag-${puts.length}"`);
      return new Response(a.body ?? "", { status: a.status ?? 200, headers });
    }),
  );
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const bytes = (n: number) => new Uint8Array(n);
const run = (size: number, extra: Partial<Parameters<typeof uploadMultipart>[0]> = {}) =>
  uploadMultipart({
    uploadId: "u1",
    totalSizeBytes: size,
    readRange: (_offset, length) => bytes(length),
    retry: { attempts: 3, baseDelayMs: 0 },
    ...extra,
  });

describe("part sizes", () => {
  it.each([
    [0, 5_242_880],
    [49_807_360_000, 5_242_880],
    [49_807_360_001, 5_242_881],
    [149_422_080_000, 15_728_640],
  ])("%d bytes use parts of %d bytes", (size, part) => {
    expect(computePartSize(size)).toBe(part);
  });

  it.each([
    [149_422_080_001, "Recording is too large to upload (149422080001 bytes; the limit is ~149422080000)"],
    [-1, "Invalid upload size: -1"],
    [Number.NaN, "Invalid upload size: NaN"],
    [Number.POSITIVE_INFINITY, "Invalid upload size: Infinity"],
  ])("%d bytes are refused before any part address is asked for", async (size, message) => {
    await expect(run(size)).rejects.toThrow(new UploadInvariantError(message));
    expect(api.urls).toEqual([]);
  });

  it("an empty file is one part of 0 bytes, then completed", async () => {
    await run(0);
    expect(puts.map((p) => p.size)).toEqual([0]);
    expect(api.completed).toEqual([{ parts: [{ partNumber: 1, eTag: "tag-1" }], compressed: false }]);
  });
});

describe("part transfers", () => {
  it.each([
    ["quoted", '"abc"', "abc"],
    ["weak", 'W/"x"', "W/x"],
  ])("an ETag %s is recorded without its quotes", async (_name, etag, recorded) => {
    answers = [{ etag }];
    await run(10);
    expect(api.completed).toEqual([{ parts: [{ partNumber: 1, eTag: recorded }], compressed: false }]);
    expect(puts[0]!.headers).toBeUndefined();
  });

  it.each([
    ["no header", null],
    ["quotes only", '""'],
  ])("an answer with %s fails at once after one attempt", async (_name, etag) => {
    answers = [{ etag }];
    await expect(run(10)).rejects.toThrow("Part upload response had no ETag header (is it CORS-exposed?)");
    expect(api.urls).toHaveLength(1);
    expect(api.completed).toEqual([]);
  });

  it("500, 500, 200: fresh addresses, waits of 2,000 and 4,000 ms", async () => {
    vi.useFakeTimers();
    answers = [{ status: 500, body: "busy" }, { status: 500 }, {}];
    const done = uploadMultipart({
      uploadId: "u1",
      totalSizeBytes: 4,
      readRange: (_o, l) => bytes(l),
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(puts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(puts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(puts).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(puts).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(new Set(puts.map((p) => p.url)).size).toBe(3);
    expect(api.completed).toHaveLength(1);
  });

  it("three failures throw the third", async () => {
    answers = [{ status: 500, body: "a" }, new TypeError("network down"), { status: 503, body: "third" }];
    const err = await run(4).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(PartUploadError);
    expect(err).toMatchObject({ status: 503, message: "Part upload failed with status 503: third" });
    expect(api.completed).toEqual([]);
  });

  it("an address that is not absolute http(s) is never requested; it counts as a failed attempt", async () => {
    const original = api.urlFor;
    api.urlFor = (n, attempt) =>
      attempt === 1 ? "javascript:alert(1)" : attempt === 2 ? "/relative" : original(n, attempt);
    try {
      await run(4);
    } finally {
      api.urlFor = original;
    }
    expect(puts.map((p) => p.url)).toEqual(["https://bucket.test/part/1?try=3"]);
  });

  it("completed parts {1, 3} of 4: progress starts at (2, 4), parts 2 and 4 are sent, all four completed in order", async () => {
    const size = 3 * 5_242_880 + 10;
    const progress: [number, number][] = [];
    const told: number[] = [];
    await run(size, {
      completedParts: [
        { partNumber: 3, eTag: "c" },
        { partNumber: 1, eTag: "a" },
      ],
      onProgress: (d, t) => progress.push([d, t]),
      onPartComplete: (p) => told.push(p.partNumber),
    });
    expect(progress).toEqual([
      [2, 4],
      [3, 4],
      [4, 4],
    ]);
    expect(api.urls.map((u) => new URL(u.slice(2)).pathname)).toEqual(["/part/2", "/part/4"]);
    expect(told).toEqual([2, 4]);
    expect(puts.map((p) => p.size)).toEqual([5_242_880, 10]);
    const { parts } = api.completed[0] as { parts: { partNumber: number }[] };
    expect(parts.map((p) => p.partNumber)).toEqual([1, 2, 3, 4]);
  });

  it("an abort between parts stops before the next part and before completion", async () => {
    const controller = new AbortController();
    const size = 2 * 5_242_880;
    const err = await run(size, {
      signal: controller.signal,
      onPartComplete: () => controller.abort(),
    }).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(UploadAbortedError);
    expect(puts).toHaveLength(1);
    expect(api.completed).toEqual([]);
  });

  it("a short read is refused", async () => {
    await expect(run(10, { readRange: () => bytes(9) })).rejects.toThrow(
      "Recording read returned 9 of 10 bytes at offset 0",
    );
    expect(api.urls).toEqual([]);
  });
});

describe("names and types", () => {
  it.each([
    ["LECTURE.MP3", "mp3"],
    ["notes", "notes"],
    ["a.b.PDF", "pdf"],
  ])("%s has the extension %s", (name, ext) => {
    expect(fileExtensionOf(name)).toBe(ext);
  });

  it.each([
    ["", "audio/webm", "webm"],
    ["audio/webm;codecs=opus", "audio/webm;codecs=opus", "webm"],
    ["video/webm", "video/webm", "webm"],
    ["audio/mp4", "audio/mp4", "m4a"],
  ])("a recording typed %j is declared %s with the extension %s", (type, mimeType, fileExtension) => {
    expect(recordingMediaType(type)).toEqual({ mimeType, fileExtension });
  });

  it.each([
    ["audio/mpeg", "cv-desktop-recording"],
    ["video/mp4", "cv-video"],
    ["application/pdf", "cv-document"],
    ["application/pdfx", "cv-supplementary"],
    ["", "cv-supplementary"],
  ])("%j uploads as %s", (mime, type) => {
    expect(uploadTypeForMime(mime)).toBe(type);
  });
});
