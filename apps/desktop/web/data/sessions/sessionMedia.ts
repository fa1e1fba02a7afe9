// What a session's uploads and the user's orders tell the lists.
import type { NoteStatus } from "@shell/config/constants";
import type { SessionUpload } from "./types";
import { OrderStatusSets } from "../orders/orderStatus";

export type { NoteStatus };
export type MediaType = "video" | "audio" | "pdf";
type UploadLike = Pick<SessionUpload, "mimeType" | "duration">;

/** The number shown after the slash; the supplementary dialog enforces the same limit. */
export const SUPPLEMENTARY_LIMIT = 5;

export const isMediaUpload = (u: UploadLike): boolean =>
  u.mimeType.startsWith("audio/") || u.mimeType.startsWith("video/");
export const hasDuration = (u: UploadLike): boolean => u.duration !== null && u.duration > 0;

export function mediaTypeOf(uploads: readonly UploadLike[]): MediaType {
  if (uploads.some((u) => u.mimeType.startsWith("video/"))) return "video";
  if (uploads.some((u) => u.mimeType.startsWith("audio/"))) return "audio";
  if (uploads.some((u) => u.mimeType === "application/pdf")) return "pdf";
  return "audio";
}

export function pickDurationUpload<U extends UploadLike>(uploads: readonly U[]): U | undefined {
  return (
    uploads.find((u) => isMediaUpload(u) && hasDuration(u)) ?? uploads.find(hasDuration) ?? uploads.find(isMediaUpload)
  );
}

/** The upload professional notes are ordered for. */
export function pickMediaUpload<U extends UploadLike>(uploads: readonly U[]): U | undefined {
  const media = uploads.filter(isMediaUpload);
  return media.find(hasDuration) ?? media[0];
}

export const uploadDuration = (u: UploadLike | undefined | null): number | null =>
  u && hasDuration(u) ? u.duration : null;
export const sessionDuration = (uploads: readonly UploadLike[]): number | null =>
  uploadDuration(pickDurationUpload(uploads));
export const supplementaryCount = (uploads: readonly UploadLike[]): number =>
  uploads.filter((u) => !isMediaUpload(u)).length;

const REQUESTED = new Set(["pending-task-creation", "pending-task-completion", "pending-completion"]);
const IN_PROGRESS = new Set(["assigned", "in-review", "pending", "task-in-progress"]);

export function noteStatusFromOrder(status: string): NoteStatus {
  if (REQUESTED.has(status)) return "requested";
  if (IN_PROGRESS.has(status)) return "in-progress";
  if (status === "completed") return "done";
  if (OrderStatusSets.cancelled.has(status)) return "error";
  return "none";
}

export interface OrderLike {
  sessionId?: string | null;
  orderType?: string;
  orderStatus?: string;
}

/** The first order's status stands unless it is "none", or "error" and a later one is not. */
export function noteStatusesBySession(orders: readonly OrderLike[]): Map<string, NoteStatus> {
  const map = new Map<string, NoteStatus>();
  for (const order of orders) {
    if (!order.sessionId || order.orderType !== "pro-notes") continue;
    const s = noteStatusFromOrder(order.orderStatus ?? "");
    const c = map.get(order.sessionId);
    if (c === undefined || c === "none" || (c === "error" && s !== "error")) map.set(order.sessionId, s);
  }
  return map;
}
