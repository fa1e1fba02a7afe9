// Session detail, bookmarks, voices and media addresses as the viewer loads them.
import { z } from "zod";
import { apiRequest, envelopeOf } from "@shell/api/client";
import { looseBoolean, optionalText as optText, seg } from "@shell/api/wire";

const uploadSchema = z.object({
  id: z.string(),
  type: z.string(),
  mimeType: z.string(),
  status: z.string(),
  duration: z
    .number()
    .nullish()
    .transform((v) => v ?? null),
  createdAt: z.string(),
  deletedAt: z.string().nullish(),
  title: optText,
  fileSize: z.union([z.number(), z.string()]).nullish(),
});

const orderSchema = z.object({
  id: z.string(),
  orderType: z.string(),
  orderStatus: z.string(),
  createdAt: z.string(),
  noteTakerId: optText,
});

const sessionDetailWire = z.object({
  id: z.string(),
  userId: z.string(),
  title: z.string(),
  createdAt: z.string(),
  updatedAt: z.string(),
  originalCreatedAt: z.string(),
  folderId: optText,
  noteTakerId: optText,
  uploads: z.array(uploadSchema),
  orders: z.array(orderSchema),
  isShared: looseBoolean,
  kestrumHardwareId: optText,
});

export type SessionDetailUpload = Omit<z.infer<typeof uploadSchema>, "deletedAt" | "fileSize"> & {
  fileSize: number | null;
};
export type SessionDetail = Omit<z.infer<typeof sessionDetailWire>, "uploads"> & { uploads: SessionDetailUpload[] };

export class SessionNotFoundError extends Error {
  readonly sessionId: string;
  constructor(sessionId: string) {
    super(`Session ${sessionId} not found`);
    this.name = "SessionNotFoundError";
    this.sessionId = sessionId;
  }
}

function isMissingSessionEnvelope(answer: unknown): boolean {
  if (!answer || typeof answer !== "object") return false;
  const a = answer as { status?: unknown; data?: unknown };
  if (a.status !== "success" || !a.data || typeof a.data !== "object") return false;
  const data = a.data as Record<string, unknown>;
  return !("id" in data) || data.id === null;
}

const sizeOf = (v: number | string | null | undefined): number | null => {
  if (v === null || v === undefined || v === 0 || v === "") return null;
  const n = typeof v === "number" ? v : Number(v);
  return Number.isFinite(n) ? n : null;
};

export async function getSessionDetail(sessionId: string): Promise<SessionDetail> {
  const answer = await apiRequest<unknown>(`/self/sessions/${seg(sessionId)}`);
  const r = envelopeOf(sessionDetailWire).safeParse(answer);
  if (!r.success) {
    if (isMissingSessionEnvelope(answer)) throw new SessionNotFoundError(sessionId);
    throw r.error;
  }
  const d = r.data.data;
  return {
    ...d,
    uploads: d.uploads
      .filter((u) => !u.deletedAt)
      .map(({ deletedAt: _d, fileSize, ...u }) => ({ ...u, fileSize: sizeOf(fileSize) })),
  };
}

const MEDIA_TYPES = new Set(["cv-mobile-recording", "cv-desktop-recording", "cv-video"]);

export function primaryMediaUpload(uploads: SessionDetailUpload[]): SessionDetailUpload | undefined {
  return uploads.find((u) => MEDIA_TYPES.has(u.type));
}

// The bookmark records and calls live with the bookmarks; kept here for this module's callers.
export { BOOKMARK_COLOURS, listBookmarks, parseBookmarkColour, type Bookmark, type BookmarkColour } from "../bookmarks";

export async function getUploadPresignedUrl(uploadId: string): Promise<string> {
  return envelopeOf(z.string()).parse(await apiRequest(`/self/uploads/${seg(uploadId)}/get-presigned-url`)).data;
}

export const transcriptWordSchema = z.object({
  text: z.string(),
  start: z.number(),
  end: z.number(),
  speaker_id: z.union([z.string(), z.number()]).optional(),
});
export type TranscriptWord = z.infer<typeof transcriptWordSchema>;

const readingVoiceSchema = z.object({
  voiceId: z.string(),
  name: z.string(),
  description: z.string(),
  accents: z.unknown(),
  status: z.string(),
});
export type ReadingVoice = z.infer<typeof readingVoiceSchema>;

const voiceTrackSchema = z.object({ id: z.string(), alignmentJson: z.array(transcriptWordSchema) });
export type VoiceTrack = z.infer<typeof voiceTrackSchema>;

export async function listUploadVoices(uploadId: string): Promise<ReadingVoice[]> {
  const answer = envelopeOf(z.object({ voices: z.array(readingVoiceSchema) })).parse(
    await apiRequest(`/self/uploads/${seg(uploadId)}/voices/list`),
  );
  return answer.data.voices;
}

/** The voice track, or null while the dub is not ready. */
export async function getUploadVoice(uploadId: string, voiceId: string): Promise<VoiceTrack | null> {
  const answer = envelopeOf(voiceTrackSchema.nullable()).parse(
    await apiRequest(`/self/uploads/${seg(uploadId)}/voices/${seg(voiceId)}`),
  );
  return answer.data;
}
