// Session detail, bookmarks, voices and media addresses as the viewer loads them.
import { z } from "zod";
import { $ZodError } from "zod/v4/core";
import { apiRequest, envelopeOf } from "@shell/api/client";
import { parseLooseBoolean, optionalText as optText, seg } from "@shell/api/wire";
import { createLogger } from "@shell/lib/logger";

const mediaLog = createLogger("SessionMedia");

/** A flag in any of the service's forms; the converted value must be a boolean. */
export const LooseBoolean = z.preprocess(parseLooseBoolean, z.boolean());
/** As `LooseBoolean`, but absent or null stay so. */
export const OptionalLooseBoolean = z.preprocess(
  (v) => (v === undefined || v === null ? v : parseLooseBoolean(v)),
  z.boolean().nullish(),
);
/** As `LooseBoolean`, with null and absent read as false. */
export const LooseBooleanDefaultFalse = z.preprocess((v) => parseLooseBoolean(v ?? false), z.boolean());

const optionalNumber = z
  .number()
  .nullish()
  .transform((v) => v ?? null);

const uploadWire = z.object({
  id: z.string(),
  type: z.string(),
  mimeType: z.string(),
  status: z.string(),
  duration: optionalNumber,
  createdAt: z.string(),
  deletedAt: z.string().nullish(),
  cindaraProjectStatus: optText,
  abstract: optText,
  keywords: z.unknown().optional(),
  quiz: z.unknown().optional(),
  title: optText,
  fileSize: z.union([z.number(), z.string()]).nullish(),
  uploadSource: optText,
});

const orderWire = z.object({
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
  uploads: z.array(uploadWire),
  orders: z.array(orderWire),
  isShared: LooseBooleanDefaultFalse,
  kestrumHardwareId: optText,
});
export const sessionDetailEnvelope = envelopeOf(sessionDetailWire);

export interface SessionDetailUpload {
  id: string;
  type: string;
  mimeType: string;
  status: string;
  duration: number | null;
  createdAt: string;
  cindaraProjectStatus: string | null;
  abstract: string | null;
  keywords: string[] | null;
  /** As the service sent it; the viewer reads it with the shared quiz reader. */
  quiz: unknown;
  title: string | null;
  fileSize: number | null;
  uploadSource: string | null;
}
export type OrderSummary = z.infer<typeof orderWire>;
export type SessionDetail = Omit<z.infer<typeof sessionDetailWire>, "uploads"> & { uploads: SessionDetailUpload[] };

export class SessionNotFoundError extends Error {
  readonly sessionId: string;
  constructor(sessionId: string) {
    super(`Session ${sessionId} not found`);
    this.name = "SessionNotFoundError";
    this.sessionId = sessionId;
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;

/** A success envelope whose record has no id: the service's way of saying the session is gone. */
export function isMissingSessionEnvelope(answer: unknown): boolean {
  if (!isRecord(answer) || answer.status !== "success" || !isRecord(answer.data)) return false;
  return !("id" in answer.data) || answer.data.id === null;
}

/** One line per issue of a validation error ("data.title: Required"), or null for any other error. */
export function describeSchemaIssues(error: unknown): string[] | null {
  // The envelope is checked by the small schema build, whose errors are the core class.
  if (!(error instanceof $ZodError)) return null;
  return error.issues.map((i) => `${i.path.length ? i.path.join(".") : "(root)"}: ${i.message}`);
}

const jsonOrNull = (text: string): unknown => {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
};

export function parseKeywords(value: unknown): string[] | null {
  const list = typeof value === "string" ? jsonOrNull(value) : value;
  return Array.isArray(list) ? list.filter((k): k is string => typeof k === "string") : null;
}

export function parseFileSize(v: unknown): number | null {
  if (v === null || v === undefined || v === 0 || v === "") return null;
  const n = typeof v === "number" ? v : Number(v);
  return Number.isFinite(n) ? n : null;
}

export function toSessionDetail(d: z.infer<typeof sessionDetailWire>): SessionDetail {
  return {
    ...d,
    uploads: d.uploads
      .filter((u) => !u.deletedAt)
      .map(({ deletedAt: _gone, keywords, quiz, fileSize, ...u }) => ({
        ...u,
        keywords: parseKeywords(keywords),
        quiz: quiz ?? null,
        fileSize: parseFileSize(fileSize),
      })),
    orders: d.orders.map((o) => ({ ...o, noteTakerId: o.noteTakerId ?? null })),
  };
}

export async function fetchSessionDetail(sessionId: string): Promise<SessionDetail> {
  const answer = await apiRequest<unknown>(`/self/sessions/${seg(sessionId)}`);
  const r = sessionDetailEnvelope.safeParse(answer);
  if (!r.success) {
    if (isMissingSessionEnvelope(answer)) throw new SessionNotFoundError(sessionId);
    throw r.error;
  }
  return toSessionDetail(r.data.data);
}

const MEDIA_TYPES = new Set(["cv-mobile-recording", "cv-desktop-recording", "cv-video"]);

export function primaryMediaUpload<U extends { type: string }>(uploads: readonly U[]): U | undefined {
  return uploads.find((u) => MEDIA_TYPES.has(u.type));
}

export const documentUpload = <U extends { type: string }>(uploads: readonly U[]): U | undefined =>
  uploads.find((u) => u.type === "cv-document");

export const isVideoUpload = (u: { type: string; mimeType: string }): boolean =>
  u.type === "cv-video" || u.mimeType.startsWith("video/");

export function proNotesOrderForNoteTaker(orders: readonly OrderSummary[], userId: string | null | undefined) {
  if (!userId) return null;
  return orders.find((o) => o.orderType === "pro-notes" && o.noteTakerId === userId) ?? null;
}

// The bookmark records and calls live with the bookmarks; kept here for this module's callers.
export { BOOKMARK_COLOURS, parseBookmarkColour, type Bookmark, type BookmarkColour } from "../bookmarks/bookmarks";
export { listBookmarks } from "../bookmarks/bookmarksApi";

/** Media and documents play only from http(s): anything else counts as a failed request. */
export function checkedMediaAddress(address: unknown): string {
  if (typeof address === "string") {
    try {
      const url = new URL(address);
      if (url.protocol === "http:" || url.protocol === "https:") return address;
    } catch {
      // falls through to the refusal
    }
  }
  throw new Error("The media address is not an http(s) address");
}

export async function getUploadPresignedUrl(uploadId: string): Promise<string> {
  const answer = envelopeOf(z.string()).parse(await apiRequest(`/self/uploads/${seg(uploadId)}/get-presigned-url`));
  return checkedMediaAddress(answer.data);
}

export const transcriptWordSchema = z.object({
  text: z.string(),
  start: z.number(),
  end: z.number(),
  speaker_id: z.union([z.string(), z.number()]).nullish(),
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

/** A transcript that holds words, none of which could be read. */
export class TranscriptUnreadableError extends Error {
  constructor(readonly wordCount: number) {
    super(`None of the transcript's ${wordCount} words could be read`);
    this.name = "TranscriptUnreadableError";
  }
}

/** The words that fit, in order; one malformed word costs only itself. */
export function readTranscriptWords(raw: readonly unknown[]): TranscriptWord[] {
  const words: TranscriptWord[] = [];
  for (const item of raw) {
    const word = transcriptWordSchema.safeParse(item);
    if (word.success) words.push(word.data);
  }
  if (words.length < raw.length) mediaLog.warn(`Skipped ${raw.length - words.length} malformed transcript words`);
  if (raw.length > 0 && words.length === 0) throw new TranscriptUnreadableError(raw.length);
  return words;
}

// The words are read one by one below, not by the schema.
const voiceTrackSchema = z.object({ id: z.string(), alignmentJson: z.array(z.unknown()) });
export interface VoiceTrack {
  id: string;
  alignmentJson: TranscriptWord[];
}

export const DEFAULT_VOICE_ID = "default";

export async function listUploadVoices(uploadId: string): Promise<ReadingVoice[]> {
  const answer = envelopeOf(z.object({ voices: z.array(readingVoiceSchema) })).parse(
    await apiRequest(`/self/uploads/${seg(uploadId)}/voices/list`),
  );
  return answer.data.voices;
}

/** The voice track, or null while the dub is not ready. */
export async function getUploadVoice(uploadId: string, voiceId: string): Promise<VoiceTrack | null> {
  const answer = envelopeOf(voiceTrackSchema.nullish()).parse(
    await apiRequest(`/self/uploads/${seg(uploadId)}/voices/${seg(voiceId)}`),
  );
  const track = answer.data;
  return track ? { id: track.id, alignmentJson: readTranscriptWords(track.alignmentJson) } : null;
}

export async function getVoicePresignedUrl(voiceAudioId: string): Promise<string> {
  const answer = envelopeOf(z.string()).parse(await apiRequest(`/self/voices/${seg(voiceAudioId)}/get-presigned-url`));
  return checkedMediaAddress(answer.data);
}

/** Speech of a text in a voice, as Base64 MPEG audio. */
export async function synthesizeSpeech(text: string, voiceId: string): Promise<{ audioBase64: string }> {
  const answer = envelopeOf(z.object({ audioBase64: z.string() })).parse(
    await apiRequest("/self/voices/tts", { method: "POST", body: { text, voiceId } }),
  );
  return { audioBase64: answer.data.audioBase64 };
}

/** The words of the recording: the "default" voice, else the first, when ready. */
export async function loadRecordingWords(uploadId: string): Promise<TranscriptWord[] | null> {
  const voices = await listUploadVoices(uploadId);
  const voice = voices.find((v) => v.voiceId === DEFAULT_VOICE_ID) ?? voices[0];
  if (!voice || voice.status !== "ready") return null;
  return (await getUploadVoice(uploadId, voice.voiceId))?.alignmentJson ?? null;
}

export { getVoiceSample } from "./voiceSamples";

export const SessionMediaApi = {
  listUploadVoices,
  getUploadVoice,
  getVoicePresignedUrl,
  synthesizeSpeech,
  getUploadPresignedUrl,
};
