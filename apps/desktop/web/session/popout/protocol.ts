// The messages between the main window and its panel windows: panel ids,
// event names, one record per payload and the versioned session-state
// snapshot, which is checked slice by slice.
import { z } from "zod";
import type { Logger } from "@shell/lib/logger";
import { bookmarkColourSchema, bookmarkSchema, type Bookmark } from "../bookmarks";

export const PANEL_IDS = ["transcript", "notes", "proNotes", "assistant", "document", "bookmarks", "video"] as const;
export type PanelId = (typeof PANEL_IDS)[number];

export const POPOUT_PANEL_LABEL_KEYS: Record<PanelId, string> = {
  transcript: "session.transcript",
  notes: "session.personalNotes",
  proNotes: "session.proNotes",
  assistant: "session.studyAssistant",
  document: "session.document",
  bookmarks: "session.bookmarks",
  video: "session.video",
};

const PANEL_ID_SET: ReadonlySet<string> = new Set(PANEL_IDS);
export const isPanelId = (value: unknown): value is PanelId => typeof value === "string" && PANEL_ID_SET.has(value);

export const PopoutEventNames = {
  sessionState: "cv:session-state",
  hello: "cv:popout-hello",
  goodbye: "cv:popout-goodbye",
  notesInsert: "cv:notes-insert",
  lifecycle: "cv:popout-lifecycle",
  seekRequest: "cv:seek-request",
  addBookmark: "cv:add-bookmark",
  addToNotesRequest: "cv:add-to-notes-request",
  bookmarkRemove: "cv:bookmark-remove",
  bookmarkColour: "cv:bookmark-colour",
} as const;
export type PopoutEventName = (typeof PopoutEventNames)[keyof typeof PopoutEventNames];

export const PROTOCOL_VERSION = 1;

export const panelIdSchema = z.enum(PANEL_IDS);
const sourceLabel = z.string().optional();

export const seekRequestSchema = z.object({ sessionId: z.string(), timeMs: z.number(), sourceLabel });
export const addBookmarkRequestSchema = z.object({ sessionId: z.string(), sourceLabel });
export const addToNotesRequestSchema = z.object({ sessionId: z.string(), html: z.string(), sourceLabel });
export const notesInsertSchema = z.object({ sessionId: z.string(), html: z.string() });
export const popoutLifecycleSchema = z.object({
  sessionId: z.string(),
  panelId: panelIdSchema,
  windowLabel: z.string(),
  state: z.enum(["opened", "ready", "closed"]),
  sourceLabel,
});
export const popoutHelloSchema = z.object({ sessionId: z.string().optional() });
export const popoutGoodbyeSchema = z.object({ sessionId: z.string() });
export const bookmarkRemoveSchema = z.object({ sessionId: z.string(), bookmarkId: z.string(), sourceLabel });
export const bookmarkColourChangeSchema = z.object({
  sessionId: z.string(),
  bookmarkId: z.string(),
  colour: bookmarkColourSchema,
  sourceLabel,
});

export const playbackStateSchema = z.object({
  currentTimeMs: z.number(),
  isPlaying: z.boolean(),
  durationMs: z.number().nullable(),
  /**
   * When main read `currentTimeMs`, on the wall clock (`Date.now()`) its
   * pop-outs share: a busy machine delivers a snapshot late, and a playing
   * pop-out moves the position on by the snapshot's age. Absent from older
   * senders, whose positions are taken as they come.
   */
  atMs: z.number().optional(),
  /** Main's playback speed, 1 for normal; absent from older senders, which mean 1. */
  playbackRate: z.number().positive().finite().optional(),
});
export const transcriptPrefsSchema = z.object({
  names: z.record(z.string(), z.string()),
  colours: z.record(z.string(), z.string()),
  showSpeakers: z.boolean(),
  showTimestamps: z.boolean(),
});
const bookmarksSliceSchema = z.array(bookmarkSchema);

/**
 * Where a snapshot stands among its sender's: each of the shell's calls is a
 * request of its own, and a busy machine can deliver two in either order.
 * `epoch` names the sending page's load, `seq` counts up within it.
 */
export const snapshotOrderSchema = z.object({ epoch: z.string(), seq: z.number() });
export type SnapshotOrder = z.infer<typeof snapshotOrderSchema>;

/** The envelope alone: the slices may hold anything until checked one by one. */
export const snapshotEnvelopeSchema = z.object({
  protocolVersion: z.number(),
  sessionId: z.string(),
  order: snapshotOrderSchema.optional(),
  playback: z.unknown().optional(),
  bookmarks: z.unknown().optional(),
  transcript: z.unknown().optional(),
});

export type SeekRequest = z.infer<typeof seekRequestSchema>;
export type AddBookmarkRequest = z.infer<typeof addBookmarkRequestSchema>;
export type AddToNotesRequest = z.infer<typeof addToNotesRequestSchema>;
export type NotesInsert = z.infer<typeof notesInsertSchema>;
export type PopoutLifecycle = z.infer<typeof popoutLifecycleSchema>;
export type PopoutLifecycleState = PopoutLifecycle["state"];
export type PopoutHello = z.infer<typeof popoutHelloSchema>;
export type PopoutGoodbye = z.infer<typeof popoutGoodbyeSchema>;
export type BookmarkRemove = z.infer<typeof bookmarkRemoveSchema>;
export type BookmarkColourChange = z.infer<typeof bookmarkColourChangeSchema>;
export type PlaybackState = z.infer<typeof playbackStateSchema>;
export type TranscriptPrefs = z.infer<typeof transcriptPrefsSchema>;
export type SnapshotEnvelope = z.infer<typeof snapshotEnvelopeSchema>;

export interface SnapshotSlices {
  playback?: PlaybackState;
  bookmarks?: Bookmark[];
  transcript?: TranscriptPrefs;
}

export interface SessionStateSnapshot extends SnapshotSlices {
  protocolVersion: number;
  sessionId: string;
  order?: SnapshotOrder;
}

export type SliceName = "playback" | "bookmarks" | "transcript";
export interface SliceFailure {
  slice: SliceName;
  message: string;
}

/** The problems of a failed check: at most five, "path: problem", joined by "; ". */
export function describeProblems(error: unknown): string {
  if (error instanceof z.ZodError && error.issues.length > 0)
    return error.issues
      .slice(0, 5)
      .map((i) => `${i.path.map(String).join(".")}: ${i.message}`)
      .join("; ");
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Checks each present slice alone; a slice that fails is listed, not answered. */
export function checkSnapshotSlices(envelope: SnapshotEnvelope): SnapshotSlices & { failures: SliceFailure[] } {
  const out: SnapshotSlices & { failures: SliceFailure[] } = { failures: [] };
  const check = <T>(slice: SliceName, schema: z.ZodType<T>, value: unknown, take: (v: T) => void) => {
    if (value === undefined) return;
    const r = schema.safeParse(value);
    if (r.success) take(r.data);
    else out.failures.push({ slice, message: describeProblems(r.error) });
  };
  check("playback", playbackStateSchema, envelope.playback, (v) => (out.playback = v));
  check("bookmarks", bookmarksSliceSchema, envelope.bookmarks, (v) => (out.bookmarks = v));
  check("transcript", transcriptPrefsSchema, envelope.transcript, (v) => (out.transcript = v));
  return out;
}

export const UNRECOGNISED_PROTOCOL_WARNING =
  "Ignoring session-state from an unrecognised protocol; this window is showing stale state";
export const MALFORMED_SLICES_WARNING = "Dropped malformed session-state slices";

/** Stamps a sender's snapshots in the order it sends them. */
export function createSnapshotOrder(epoch = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`) {
  let seq = 0;
  return (): SnapshotOrder => ({ epoch, seq: ++seq });
}

const SLICE_NAMES: readonly SliceName[] = ["playback", "bookmarks", "transcript"];

/**
 * One listener's reading of session-state snapshots: other sessions ignored,
 * another version discarded (warned once), failed slices warned once, and a
 * slice older than one already read (a late delivery) dropped.
 */
export function createSnapshotReader(sessionId: string, log: Logger) {
  let versionWarned = false;
  let slicesWarned = false;
  let epoch: string | null = null;
  const newest: Partial<Record<SliceName, number>> = {};
  // Drops from `slices` each one an earlier-read snapshot already overtook.
  const inOrder = (order: SnapshotOrder | undefined, slices: SnapshotSlices): SnapshotSlices => {
    if (!order) return slices;
    if (order.epoch !== epoch) {
      // A new load of the sender starts its count again.
      epoch = order.epoch;
      for (const name of SLICE_NAMES) delete newest[name];
    }
    const kept: SnapshotSlices = {};
    for (const name of SLICE_NAMES) {
      if (slices[name] === undefined) continue;
      if ((newest[name] ?? -Infinity) >= order.seq) continue;
      newest[name] = order.seq;
      Object.assign(kept, { [name]: slices[name] });
    }
    return kept;
  };
  return (envelope: SnapshotEnvelope): SnapshotSlices | null => {
    if (envelope.sessionId !== sessionId) return null;
    if (envelope.protocolVersion !== PROTOCOL_VERSION) {
      if (!versionWarned) {
        versionWarned = true;
        log.warn(UNRECOGNISED_PROTOCOL_WARNING, { received: envelope.protocolVersion, expected: PROTOCOL_VERSION });
      }
      return null;
    }
    const { failures, ...slices } = checkSnapshotSlices(envelope);
    if (failures.length > 0 && !slicesWarned) {
      slicesWarned = true;
      log.warn(MALFORMED_SLICES_WARNING, { failures });
    }
    return inOrder(envelope.order, slices);
  };
}

/** `main` takes requests only from pop-outs (or from senders the shell did not stamp). */
export const fromPopout = (payload: { sourceLabel?: string }): boolean =>
  payload.sourceLabel === undefined || payload.sourceLabel.startsWith("panel-");
