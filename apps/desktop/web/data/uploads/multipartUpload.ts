// Moves a recording or a picked file to the service in parts: the session
// under the client's id, an upload record, then each part to its own
// presigned address with retries, then completion with the ordered tags.
import { ensureRemoteSession } from "../sessions/sessionsApi";
import { createLogger } from "@shell/lib/logger";
import type { NativeRecordingFile } from "../recovery/nativeRecordingFile";
import {
  completeMultipartUpload,
  createPartUploadUrl,
  createUpload,
  deleteUpload,
  isUploadReceived,
  type UploadedPart,
  type UploadType,
} from "./uploadsApi";

const log = createLogger("Upload");

export const MIN_PART_SIZE = 5 * 1024 * 1024;
export const TARGET_PART_COUNT = 9_500;
export const MAX_PART_SIZE = 15 * 1024 * 1024;

export interface UploadRetryPolicy {
  attempts: number;
  baseDelayMs: number;
}

export const DEFAULT_UPLOAD_RETRY: UploadRetryPolicy = { attempts: 3, baseDelayMs: 2000 };

export class UploadInvariantError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "UploadInvariantError";
  }
}

export class PartUploadError extends Error {
  readonly status: number;
  constructor(status: number, body: string) {
    super(`Part upload failed with status ${status}: ${body}`);
    this.name = "PartUploadError";
    this.status = status;
  }
}

export class UploadAbortedError extends Error {
  constructor() {
    super("Upload aborted");
    this.name = "UploadAbortedError";
  }
}

export type UploadProgressCallback = (done: number, total: number) => void;

export function computePartSize(totalSizeBytes: number): number {
  if (!Number.isFinite(totalSizeBytes) || totalSizeBytes < 0)
    throw new UploadInvariantError(`Invalid upload size: ${totalSizeBytes}`);
  const size = Math.max(MIN_PART_SIZE, Math.ceil(totalSizeBytes / TARGET_PART_COUNT));
  if (size > MAX_PART_SIZE)
    throw new UploadInvariantError(
      `Recording is too large to upload (${totalSizeBytes} bytes; the limit is ~${MAX_PART_SIZE * TARGET_PART_COUNT})`,
    );
  return size;
}

/** "audio/…" recordings, "video/…", PDFs; everything else is a supplementary file. */
export function uploadTypeForMime(mimeType: string): UploadType {
  if (mimeType.startsWith("audio/")) return "cv-desktop-recording";
  if (mimeType.startsWith("video/")) return "cv-video";
  if (mimeType === "application/pdf") return "cv-document";
  return "cv-supplementary";
}

/** The text after the last "." of a name, lower-cased; the whole name when it has no dot. */
export function fileExtensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
}

const RECORDING_EXTENSIONS: Record<string, string> = {
  "audio/webm": "webm",
  "video/webm": "webm",
  "audio/mp4": "m4a",
  "video/mp4": "mp4",
  "audio/ogg": "ogg",
  "audio/wav": "wav",
};

/** A recording's MIME type as declared (empty reads as WebM audio) and the extension that goes with it. */
export function recordingMediaType(mimeType: string): { mimeType: string; fileExtension: string } {
  const declared = mimeType || "audio/webm";
  const base = declared.split(";")[0]!.trim().toLowerCase();
  return { mimeType: declared, fileExtension: RECORDING_EXTENSIONS[base] ?? "webm" };
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function isHttpUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

async function putPart(url: string, body: Blob | Uint8Array): Promise<string> {
  // The address comes from the service: only an absolute http(s) address is ever requested.
  if (!isHttpUrl(url)) throw new Error("Part upload address is not an absolute http(s) address");
  const res = await fetch(url, { method: "PUT", body: body as BodyInit, credentials: "omit" });
  if (res.status < 200 || res.status > 299) {
    const text = await res.text().catch(() => "");
    log.error(`Part upload failed: ${res.status}`, text);
    throw new PartUploadError(res.status, text);
  }
  const raw = res.headers.get("ETag");
  log.debug(`Part uploaded, ETag: ${raw}`);
  const tag = (raw ?? "").replaceAll('"', "");
  if (!tag) throw new UploadInvariantError("Part upload response had no ETag header (is it CORS-exposed?)");
  return tag;
}

async function sendPartWithRetries(
  uploadId: string,
  partNumber: number,
  body: Blob | Uint8Array,
  retry: UploadRetryPolicy,
): Promise<string> {
  const attempts = Number.isInteger(retry.attempts) && retry.attempts >= 1 ? retry.attempts : 1;
  let last: unknown;
  for (let attempt = 1; attempt <= attempts; attempt++) {
    try {
      const url = await createPartUploadUrl(uploadId, partNumber);
      return await putPart(url, body);
    } catch (err) {
      if (err instanceof UploadInvariantError) throw err;
      last = err;
      if (attempt < attempts) await sleep(retry.baseDelayMs * attempt);
    }
  }
  throw last;
}

export interface UploadMultipartOptions {
  uploadId: string;
  totalSizeBytes: number;
  readRange: (offset: number, length: number) => Blob | Uint8Array | Promise<Blob | Uint8Array>;
  onProgress?: UploadProgressCallback;
  retry?: UploadRetryPolicy;
  completedParts?: UploadedPart[];
  onPartComplete?: (part: UploadedPart) => void;
  signal?: AbortSignal;
}

export async function uploadMultipart(options: UploadMultipartOptions): Promise<void> {
  const { uploadId, totalSizeBytes: size, readRange, onProgress, signal } = options;
  const retry = options.retry ?? DEFAULT_UPLOAD_RETRY;
  const partSize = computePartSize(size);
  const partCount = Math.max(1, Math.ceil(size / partSize));
  const done = new Map<number, UploadedPart>();
  for (const p of options.completedParts ?? []) done.set(p.partNumber, p);
  onProgress?.(done.size, partCount);
  for (let n = 1; n <= partCount; n++) {
    if (done.has(n)) continue;
    if (signal?.aborted) throw new UploadAbortedError();
    const offset = (n - 1) * partSize;
    const length = Math.min(offset + partSize, size) - offset;
    const body = await readRange(offset, length);
    const read = body instanceof Blob ? body.size : body.byteLength;
    if (read !== length)
      throw new UploadInvariantError(`Recording read returned ${read} of ${length} bytes at offset ${offset}`);
    const eTag = await sendPartWithRetries(uploadId, n, body, retry);
    const part = { partNumber: n, eTag };
    done.set(n, part);
    options.onPartComplete?.(part);
    onProgress?.(done.size, partCount);
  }
  if (signal?.aborted) throw new UploadAbortedError();
  const parts = [...done.values()].sort((a, b) => a.partNumber - b.partNumber);
  await completeMultipartUpload(uploadId, parts, false);
}

/** What a recording's bytes are: a blob in the page, or a file the native side wrote. */
export type RecordingMedia = Blob | NativeRecordingFile;

/**
 * Each part is a slice of the blob, or a range read from the native file,
 * taken when its turn comes; the whole is never copied.
 */
export function uploadBlob(uploadId: string, blob: RecordingMedia, onProgress?: UploadProgressCallback): Promise<void> {
  return uploadMultipart({
    uploadId,
    totalSizeBytes: blob.size,
    readRange: (offset, length) =>
      blob instanceof Blob ? blob.slice(offset, offset + length) : blob.readRange(offset, length),
    onProgress,
  });
}

/** Removes an upload record that will never get its bytes; a failure only leaves it behind. */
async function dropUploadRecord(uploadId: string): Promise<void> {
  try {
    await deleteUpload(uploadId);
  } catch (err) {
    log.warn(`Could not remove the unfinished upload ${uploadId}`, err);
  }
}

async function remoteSessionId(input: { title: string; localSessionId: string; renameOnReuse?: boolean }) {
  const session = await ensureRemoteSession(input);
  if (!session.remoteId) throw new Error("Session was not created on the server");
  return session.remoteId;
}

export interface UploadRecordingBlobInput {
  localSessionId: string;
  title: string;
  audioBlob: RecordingMedia;
  durationMs: number | null;
  onProgress?: UploadProgressCallback;
  renameOnReuse?: boolean;
}

export async function uploadRecordingBlob(
  input: UploadRecordingBlobInput,
): Promise<{ sessionId: string; uploadId: string }> {
  const sessionId = await remoteSessionId(input);
  const media = recordingMediaType(input.audioBlob.type);
  const upload = await createUpload({
    sessionId,
    type: "cv-desktop-recording",
    duration: input.durationMs,
    ...media,
    multipart: true,
  });
  await uploadBlob(upload.id, input.audioBlob, input.onProgress);
  return { sessionId, uploadId: upload.id };
}

export interface UploadFileInput {
  file: RecordingMedia;
  title: string;
  filename: string;
  durationMs: number | null;
  onProgress?: UploadProgressCallback;
  localSessionId?: string;
  renameOnReuse?: boolean;
}

export async function uploadFile(input: UploadFileInput): Promise<string> {
  const sessionId = await remoteSessionId({
    title: input.title,
    localSessionId: input.localSessionId ?? crypto.randomUUID(),
    renameOnReuse: input.renameOnReuse,
  });
  const mimeType = input.file.type || "application/octet-stream";
  const upload = await createUpload({
    sessionId,
    type: uploadTypeForMime(input.file.type),
    duration: input.durationMs,
    mimeType,
    fileExtension: fileExtensionOf(input.filename),
    multipart: true,
    fileSize: input.file.size,
    title: input.filename,
  });
  await uploadBlob(upload.id, input.file, input.onProgress);
  return upload.id;
}

export interface UploadCaptionerAudioInput {
  localSessionId: string;
  title: string;
  audioBlob: RecordingMedia;
  durationMs: number | null;
  onProgress?: UploadProgressCallback;
}

/**
 * A submit may be retried many times. Each attempt leaves the service at most
 * one captioner upload: an attempt that fails removes its record, a retry
 * first removes what earlier attempts could not, and audio the service
 * already has (an answer lost on the way back) is not sent again.
 */
export async function uploadCaptionerAudio(input: UploadCaptionerAudioInput): Promise<string> {
  const session = await ensureRemoteSession({ title: input.title, localSessionId: input.localSessionId });
  if (!session.remoteId) throw new Error("Session was not created on the server");
  const sessionId = session.remoteId;
  const earlier = session.uploads.filter((u) => u.type === "cv-instant-session");
  if (earlier.some(isUploadReceived)) {
    input.onProgress?.(1, 1);
    return sessionId;
  }
  for (const stale of earlier) await dropUploadRecord(stale.id);
  const upload = await createUpload({
    sessionId,
    type: "cv-instant-session",
    duration: input.durationMs,
    ...recordingMediaType(input.audioBlob.type),
    multipart: true,
  });
  try {
    await uploadBlob(upload.id, input.audioBlob, input.onProgress);
  } catch (err) {
    await dropUploadRecord(upload.id);
    throw err;
  }
  return sessionId;
}

export interface UploadSupplementaryFileInput {
  sessionId: string;
  file: File;
  onProgress?: UploadProgressCallback;
  /** The record is made: its id, before any part is sent. */
  onCreated?: (uploadId: string) => void;
}

/** Attaches a file to a session that exists already; no session step. */
export async function uploadSupplementaryFile(input: UploadSupplementaryFileInput): Promise<string> {
  const { file } = input;
  const upload = await createUpload({
    sessionId: input.sessionId,
    type: "cv-supplementary",
    duration: null,
    mimeType: file.type || "application/octet-stream",
    fileExtension: fileExtensionOf(file.name),
    multipart: true,
    fileSize: file.size,
    title: file.name,
  });
  input.onCreated?.(upload.id);
  await uploadBlob(upload.id, file, input.onProgress);
  return upload.id;
}
