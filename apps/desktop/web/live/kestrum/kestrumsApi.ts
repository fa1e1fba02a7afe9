// The client's whole contract with the service about Kestrum room devices:
// models, decoding of the wire records, availability rules and the calls.
import { z } from "zod";
import { $ZodError } from "zod/v4/core";
import { apiRequest, envelopeOf } from "@shell/api/client";
import { ApiError } from "@shell/api/ApiError";
import { looseBoolean, seg } from "@shell/api/wire";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("KestrumsApi");

export type KestrumStatus = "standby" | "recording" | "paused" | "offline";
export type KestrumPhase = "STANDBY" | "PREPARE_PREVIEW" | "PREVIEWING";
export type KestrumUnavailability = "offline" | "noDevices" | "noCamera" | "noMicrophone" | "permission";

export interface KestrumDevice {
  id: string;
  isActive: boolean;
  name: string;
  type: "camera" | "microphone";
}

export interface KestrumSessionRef {
  sessionId: string | null;
  title: string | null;
  isMine: boolean;
  startedAt: string | null;
}

export interface KestrumDeviceError {
  sessionId: string;
  stage: string | null;
  message: string | null;
  at: string;
}

export interface Kestrum {
  id: string;
  orgId: string | null;
  hardwareId: string | null;
  needsRotating: boolean;
  name: string | null;
  description: string | null;
  localStreamId: string;
  status: KestrumStatus;
  isOnline: boolean;
  recordingStartedAt: string | null;
  activeSession: KestrumSessionRef | null;
  cameras?: KestrumDevice[];
  microphones?: KestrumDevice[];
  cameraPermission: string | null;
  microphonePermission: string | null;
  deviceError: KestrumDeviceError | null;
}

export interface KestrumPreview {
  roomName: string;
  livekitUrl: string;
  /** A credential: held in memory only, never logged or shown. */
  viewerToken: string;
}

export interface ActiveKestrumSession {
  sessionId: string;
  title?: string | null;
  status: "recording" | "paused";
  startedAt?: string | null;
  kestrum: { id: string; name?: string | null; hardwareId?: string | null };
}

const text = z.string().nullish();
const orNull = <T>(v: T | null | undefined): T | null => v ?? null;

const wireDevice = z.object({
  id: z.string(),
  isActive: looseBoolean,
  name: z.string(),
  type: z.enum(["camera", "microphone"]),
});

const STATUSES: readonly KestrumStatus[] = ["standby", "recording", "paused", "offline"];

/** Known statuses pass; anything else reads as offline, unknown texts with a warning. */
export function normaliseKestrumStatus(value: string | null | undefined): KestrumStatus {
  if (value === null || value === undefined || value === "") return "offline";
  if ((STATUSES as readonly string[]).includes(value)) return value as KestrumStatus;
  log.warn(`Unknown kestrum status "${value}" from backend; treating as offline`);
  return "offline";
}

const wireKestrum = z.object({
  id: z.string(),
  org_id: text,
  hardware_id: text,
  needs_rotating: looseBoolean,
  name: text,
  description: text,
  local_stream_id: text,
  status: text,
  is_online: looseBoolean,
  recording_started_at: text,
  activeSession: z.object({ sessionId: text, title: text, isMine: looseBoolean, startedAt: text }).nullish(),
  cameras: z.array(wireDevice).optional(),
  microphones: z.array(wireDevice).optional(),
  camera_permission: text,
  microphone_permission: text,
  deviceError: z.object({ sessionId: z.string(), stage: text, message: text, at: z.string() }).nullish(),
});
type WireKestrum = z.infer<typeof wireKestrum>;

/** Maps one validated wire record; the status is normalised here, once per decoding. */
export function toKestrum(w: WireKestrum): Kestrum {
  const k: Kestrum = {
    id: w.id,
    orgId: orNull(w.org_id),
    hardwareId: orNull(w.hardware_id),
    needsRotating: w.needs_rotating,
    name: orNull(w.name),
    description: orNull(w.description),
    localStreamId: w.local_stream_id ?? "",
    status: normaliseKestrumStatus(w.status),
    isOnline: w.is_online,
    recordingStartedAt: orNull(w.recording_started_at),
    activeSession: w.activeSession
      ? {
          sessionId: orNull(w.activeSession.sessionId),
          title: orNull(w.activeSession.title),
          isMine: w.activeSession.isMine,
          startedAt: w.activeSession.startedAt ?? w.recording_started_at ?? null,
        }
      : null,
    cameraPermission: orNull(w.camera_permission),
    microphonePermission: orNull(w.microphone_permission),
    deviceError: w.deviceError
      ? {
          sessionId: w.deviceError.sessionId,
          stage: orNull(w.deviceError.stage),
          message: orNull(w.deviceError.message),
          at: w.deviceError.at,
        }
      : null,
  };
  if (w.cameras) k.cameras = w.cameras.map((d) => ({ ...d }));
  if (w.microphones) k.microphones = w.microphones.map((d) => ({ ...d }));
  return k;
}

const previewSchema = z.object({ roomName: z.string(), livekitUrl: z.string(), viewerToken: z.string() });
const activeSessionSchema = z.object({
  sessionId: z.string(),
  title: z.string().nullish(),
  status: z.enum(["recording", "paused"]),
  startedAt: z.string().nullish(),
  kestrum: z.object({ id: z.string(), name: z.string().nullish(), hardwareId: z.string().nullish() }),
});

/** The validation error of an answer: where it failed, never the values it carried. */
export class KestrumAnswerError extends Error {
  constructor(
    what: string,
    readonly issues: string[],
  ) {
    super(`Invalid ${what} answer: ${issues.join("; ")}`);
    this.name = "KestrumAnswerError";
  }
}

function decode<T extends z.ZodType>(what: string, schema: T, answer: unknown): z.infer<T> {
  const r = envelopeOf(schema).safeParse(answer);
  if (r.success) return (r.data as { data: z.infer<T> }).data;
  const issues =
    r.error instanceof $ZodError
      ? r.error.issues.map((i) => `${i.path.length ? i.path.join(".") : "(root)"}: ${i.code}`)
      : ["(root): invalid"];
  const error = new KestrumAnswerError(what, issues);
  log.warn(`Rejected ${what} answer from backend`, issues);
  throw error;
}

// Statuses are normalised after validation, so a rejected list logs no status warnings.
const kestrumRecord = wireKestrum;

export async function listOrganisationKestrums(): Promise<Kestrum[]> {
  const wires = decode("kestrum list", z.array(kestrumRecord), await apiRequest("/self/kestrums/organisation"));
  return wires.map(toKestrum);
}

export async function getKestrum(kestrumId: string, signal?: AbortSignal): Promise<Kestrum> {
  return toKestrum(decode("kestrum", kestrumRecord, await apiRequest(`/self/kestrums/${seg(kestrumId)}`, { signal })));
}

export async function getActiveKestrumSession(): Promise<ActiveKestrumSession | null> {
  const answer = await apiRequest("/self/kestrums/active-session", { expectedStatuses: [403] });
  return decode("active kestrum session", activeSessionSchema.nullable(), answer);
}

export async function releaseKestrum(kestrumId: string): Promise<void> {
  await apiRequest(`/self/kestrums/${seg(kestrumId)}/release`, { method: "POST", body: {} });
}

export async function startPreviewStream(kestrumId: string): Promise<KestrumPreview> {
  const answer = await apiRequest(`/self/kestrums/${seg(kestrumId)}/start-preview-stream`, {
    method: "POST",
    body: {},
  });
  return decode("preview stream", previewSchema, answer);
}

export type KestrumDeviceSelection = { camera: string } | { mic: string };

export async function setKestrumDevices(kestrumId: string, selection: KestrumDeviceSelection): Promise<void> {
  const body = "camera" in selection ? { camera: selection.camera } : { mic: selection.mic };
  await apiRequest(`/self/kestrums/${seg(kestrumId)}/set-devices`, { method: "POST", body });
}

export interface StartKestrumRecordingRequest {
  kestrumId: string;
  title: string;
  folderId?: string | null;
}

export async function startKestrumRecording(request: StartKestrumRecordingRequest): Promise<string> {
  const body: Record<string, string> = { kestrumId: request.kestrumId, title: request.title };
  if (request.folderId) body.folderId = request.folderId;
  const answer = await apiRequest("/self/sessions/start-kestrum-recording", { method: "POST", body });
  return decode("start recording", z.object({ sessionId: z.string() }), answer).sessionId;
}

const sessionCall = (verb: string) => async (sessionId: string, kestrumId: string) => {
  await apiRequest(`/self/sessions/${seg(sessionId)}/${verb}-kestrum-recording`, {
    method: "POST",
    body: { kestrumId },
  });
};

export const stopKestrumRecording: (sessionId: string, kestrumId: string) => Promise<void> = sessionCall("stop");
export const pauseKestrumRecording: (sessionId: string, kestrumId: string) => Promise<void> = sessionCall("pause");
export const resumeKestrumRecording: (sessionId: string, kestrumId: string) => Promise<void> = sessionCall("resume");
export const discardKestrumRecording: (sessionId: string, kestrumId: string) => Promise<void> = sessionCall("discard");

export const isKestrumForbidden = (error: unknown): boolean => error instanceof ApiError && error.status === 403;

export function isKestrumPermissionDenied(error: unknown): boolean {
  if (!(error instanceof ApiError) || error.status !== 422) return false;
  const body = error.body as { code?: unknown } | null;
  return typeof body === "object" && body !== null && body.code === "kestrum-permission-denied";
}

export const isKestrumConflict = (error: unknown): boolean => error instanceof ApiError && error.status === 409;

export const isKestrumBusy = (k: Pick<Kestrum, "status">): boolean => k.status === "recording" || k.status === "paused";

const blocked = (p: string | null): boolean => !!p && p !== "authorized";

export function kestrumBlockedPermission(k: Kestrum): "camera" | "microphone" | null {
  if (blocked(k.cameraPermission)) return "camera";
  if (blocked(k.microphonePermission)) return "microphone";
  return null;
}

export function kestrumMissingDevices(k: Kestrum): ("camera" | "microphone")[] {
  const missing: ("camera" | "microphone")[] = [];
  if (k.cameras && k.cameras.length === 0) missing.push("camera");
  if (k.microphones && k.microphones.length === 0) missing.push("microphone");
  return missing;
}

export function kestrumUnavailability(k: Kestrum): KestrumUnavailability | null {
  if (!k.isOnline) return "offline";
  if (isKestrumBusy(k)) return null;
  const missing = kestrumMissingDevices(k);
  if (missing.length === 2) return "noDevices";
  if (missing[0] === "camera") return "noCamera";
  if (missing[0] === "microphone") return "noMicrophone";
  if (kestrumBlockedPermission(k)) return "permission";
  return null;
}
