// The note-taker tables' rows, badges and orders.
import { sortItems, timeValue, type SortState, type SortValue } from "@shell/ui/lists/sort";
import { type NoteTakerSession, type ScheduledSession } from "../../data/sessions/types";
import { hasCaptionerAudio, isCaptionerUpload } from "../captioning/captionerUploads";

export type BadgeColour = "success" | "info" | "warning" | "error" | "accent" | "muted";
/** A translation key, or a raw text shown as it is. */
export interface Badge {
  labelKey?: string;
  text?: string;
  colour: BadgeColour;
}

/** One live-captioning assignment as the live table shows it. */
export interface LiveSessionRow {
  id: string | null;
  title: string;
  startTime: string | null;
  endTime: string | null;
  status: string | null;
  /** The service has the captioner's audio of this session: a completed upload. */
  cvSubmitted: boolean;
  /** A submission reached the service but its audio never completed. */
  cvUploadFailed?: boolean;
}

export const liveSessionColumns = [
  { key: "name", labelKey: "noteTaker.columnSession", className: "" },
  { key: "date", labelKey: "noteTaker.columnStartTime", className: "w-44" },
  { key: "endTime", labelKey: "noteTaker.columnEndTime", className: "w-44" },
  { key: "status", labelKey: "noteTaker.columnStatus", className: "w-36" },
] as const;

// The turnaround column shows from the small breakpoint up.
export const assignedSessionColumns = [
  { key: "name", labelKey: "noteTaker.columnSession", className: "" },
  { key: "status", labelKey: "noteTaker.columnStatus", className: "w-36" },
  { key: "turnaround", labelKey: "noteTaker.columnTurnaround", className: "hidden w-36 sm:table-cell" },
] as const;

export const ASSIGNED_PAGE_SIZES = [10, 20, 50] as const;
export const COPIED_MARK_MS = 2000;

export function liveSessionStatusBadge(status: string | null, submitted: boolean, uploadFailed = false): Badge {
  if (status === "completed") return { labelKey: "noteTaker.statusConfirmed", colour: "success" };
  if (submitted) return { labelKey: "noteTaker.statusSubmitted", colour: "info" };
  if (uploadFailed) return { labelKey: "noteTaker.statusUploadFailed", colour: "error" };
  if (status === "task-in-progress" || status === "in-progress")
    return { labelKey: "noteTaker.statusInProgress", colour: "info" };
  if (status === "canceled" || status === "cancelled")
    return { labelKey: "noteTaker.statusCancelled", colour: "error" };
  if (status === null) return { labelKey: "noteTaker.statusScheduled", colour: "warning" };
  return { text: status, colour: "warning" };
}

const PENDING_ORDER = new Set(["pending-task-creation", "pending-task-completion", "pending-completion"]);
const CANCELLED_ORDER = new Set(["canceled", "order-cancelled", "task-cancelled"]);

export function orderStatusBadge(orderStatus: string): Badge {
  if (PENDING_ORDER.has(orderStatus)) return { labelKey: "noteStatus.pending", colour: "warning" };
  if (orderStatus === "task-in-progress") return { labelKey: "noteStatus.inProgress", colour: "info" };
  if (orderStatus === "in-review") return { labelKey: "noteStatus.inReview", colour: "accent" };
  if (orderStatus === "completed") return { labelKey: "noteStatus.done", colour: "success" };
  if (CANCELLED_ORDER.has(orderStatus)) return { labelKey: "noteStatus.error", colour: "error" };
  return { text: orderStatus, colour: "muted" };
}

export const turnaroundKey = (hours: number | null | undefined): string =>
  typeof hours === "number" && hours <= 24 ? "noteTaker.turnaround24" : "noteTaker.turnaround48";

// A missing or unreadable time counts as the time origin.
const instant = (text: string | null): number => timeValue(text) ?? 0;

/** What each column of the live sessions sorts by. */
export function liveSessionValue(row: LiveSessionRow, key: string): SortValue {
  if (key === "name") return row.title;
  if (key === "date") return instant(row.startTime);
  if (key === "endTime") return instant(row.endTime);
  if (key === "status") return row.status ?? "";
  return null;
}

export function sortLiveSessions(rows: readonly LiveSessionRow[], sort: SortState): readonly LiveSessionRow[] {
  return sortItems(rows, sort, liveSessionValue);
}

export function sortAssignedSessions(
  sessions: readonly NoteTakerSession[],
  sort: SortState,
): readonly NoteTakerSession[] {
  return sortItems(sessions, sort, assignedSessionValue);
}

/** What each column of the assigned sessions sorts by. */
export function assignedSessionValue(s: NoteTakerSession, key: string): SortValue {
  if (key === "name") return s.title;
  if (key === "status") return s.orderStatus;
  if (key === "turnaround") return s.orderOptions.turnaroundTime;
  return null;
}

/** Title or order id holds the query, as typed; a query of spaces alone matches all. */
export function filterAssignedSessions(
  sessions: readonly NoteTakerSession[],
  query: string,
): readonly NoteTakerSession[] {
  if (!query.trim()) return sessions;
  const q = query.toLowerCase();
  return sessions.filter((s) => s.title.toLowerCase().includes(q) || s.orderId.toLowerCase().includes(q));
}

/** Newest first by start, or by the last update where no start is set. */
export function orderAssignments(tasks: readonly ScheduledSession[]): ScheduledSession[] {
  const when = (t: ScheduledSession) => instant(t.start_time ?? t.updated_at);
  return tasks
    .map((task, index) => ({ task, index, at: when(task) }))
    .sort((a, b) => b.at - a.at || a.index - b.index)
    .map((x) => x.task);
}

/** The uploads of each of the user's own sessions, by session id. */
export type OwnSessionUploads = ReadonlyMap<string, readonly { type: string; status: string }[]>;

export function toLiveSessionRows(
  tasks: readonly ScheduledSession[],
  ownSessions: OwnSessionUploads,
  fallbackTitle: string,
): LiveSessionRow[] {
  return orderAssignments(tasks).map((task) => {
    // The session alone, or an upload that never completed, is no submission.
    const uploads = ownSessions.get(task.id) ?? [];
    const cvSubmitted = hasCaptionerAudio(uploads);
    return {
      id: task.id,
      title: task.name ?? fallbackTitle,
      startTime: task.start_time,
      endTime: task.end_time,
      status: task.status,
      cvSubmitted,
      cvUploadFailed: !cvSubmitted && uploads.some(isCaptionerUpload),
    };
  });
}

export { guestLink } from "../guestLink";
