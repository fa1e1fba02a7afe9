// The uploads family of the service API.
import { z } from "zod";
import { apiRequest, type ApiEnvelope } from "@shell/api/client";
import { seg } from "@shell/api/wire";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("Upload");

export type UploadType =
  "cv-desktop-recording" | "cv-video" | "cv-document" | "cv-supplementary" | "cv-instant-session";

/** One sent part as the completion call carries it; the tag has no double quotes. */
export interface UploadedPart {
  partNumber: number;
  eTag: string;
}

/** The creation body; the members are listed in the order the service is sent them. */
export interface CreateUploadBody {
  sessionId: string;
  type: UploadType;
  duration: number | null;
  mimeType: string;
  fileExtension: string;
  multipart: true;
  fileSize?: number;
  title?: string;
}

export interface UploadRecord {
  id: string;
  multipartUpload: unknown;
  [k: string]: unknown;
}

export interface UploadStatusInfo {
  status: string;
  abstract: string | null;
  cindaraProjectStatus: string | null;
}

const uploadRecordSchema = z.looseObject({ id: z.string().min(1), multipartUpload: z.unknown().optional() });

const uploadStatusSchema = z.object({
  status: z.string(),
  abstract: z
    .string()
    .nullish()
    .transform((v) => v ?? null),
  cindaraProjectStatus: z
    .string()
    .nullish()
    .transform((v) => v ?? null),
});

/** The status of an upload that was created and has not been completed. */
export const UPLOAD_IN_PROGRESS_STATUS = "uploading";

/** The service has the upload's bytes: it went past the upload itself. */
export const isUploadReceived = (u: { status: string }): boolean => u.status !== UPLOAD_IN_PROGRESS_STATUS;

const path = (uploadId: string, rest = "") => `/self/uploads/${seg(uploadId)}${rest}`;

export async function createUpload(body: CreateUploadBody): Promise<UploadRecord> {
  // Rebuilt member by member so that the order on the wire never depends on the caller's object.
  const wire: Record<string, unknown> = {
    sessionId: body.sessionId,
    type: body.type,
    duration: body.duration,
    mimeType: body.mimeType,
    fileExtension: body.fileExtension,
    multipart: true,
  };
  if (body.fileSize !== undefined) wire.fileSize = body.fileSize;
  if (body.title !== undefined) wire.title = body.title;
  const answer = await apiRequest<ApiEnvelope<unknown>>("/self/uploads", { method: "POST", body: wire });
  const parsed = uploadRecordSchema.safeParse(answer?.data);
  if (!parsed.success) throw new Error("Upload was created without an id");
  return { ...parsed.data, multipartUpload: parsed.data.multipartUpload ?? null };
}

export async function createPartUploadUrl(uploadId: string, partNumber: number): Promise<string> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(path(uploadId, "/create-multipart-upload-url"), {
    method: "POST",
    body: { partNumber },
  });
  if (typeof answer?.data !== "string") throw new Error(`Part address for part ${partNumber} was not a text`);
  return answer.data;
}

export async function completeMultipartUpload(
  uploadId: string,
  parts: UploadedPart[],
  compressed = false,
): Promise<unknown> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(path(uploadId, "/complete-multipart-upload"), {
    method: "POST",
    body: { parts, compressed },
  });
  return answer?.data;
}

/** The transcription's progress; an answer of another shape reads as "unparseable", never as a failure. */
export async function getUploadStatus(uploadId: string): Promise<UploadStatusInfo> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(path(uploadId));
  const parsed = uploadStatusSchema.safeParse(answer?.data);
  if (parsed.success) return parsed.data;
  log.warn(`Upload status response did not parse for ${uploadId}`, parsed.error);
  return { status: "unparseable", abstract: null, cindaraProjectStatus: null };
}

export async function deleteUpload(uploadId: string): Promise<void> {
  await apiRequest(path(uploadId), { method: "DELETE" });
}
