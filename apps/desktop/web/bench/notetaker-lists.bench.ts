// The note-taker tables over 1,000 loaded sessions: a search keystroke or a
// sort header click recomputes the whole list before paging slices it. Floor:
// the same list copied once; both should stay well under a frame (16 ms).
import { bench, describe } from "vitest";
import type { NoteTakerSession } from "../data/sessions/types";
import {
  filterAssignedSessions,
  sortAssignedSessions,
  sortLiveSessions,
  type LiveSessionRow,
} from "../live/notetaker/noteTakerModel";

const STATUSES = ["completed", "in-review", "task-in-progress", "pending-task-creation", "pending-payment"];
const sessions: NoteTakerSession[] = Array.from({ length: 1000 }, (_, i) => ({
  id: `s${i}`,
  title: `Lecture ${(i * 7919) % 1000} on thermodynamics`,
  orderId: `order-${i}`,
  orderStatus: STATUSES[i % STATUSES.length]!,
  orderOptions: { turnaroundTime: i % 2 ? 24 : 48 },
  uploads: [{ mimeType: "audio/webm", duration: 600_000 + i }],
}));
const rows: LiveSessionRow[] = sessions.map((s, i) => ({
  id: s.id,
  title: s.title,
  startTime: i % 10 ? new Date(Date.UTC(2026, 0, 1) + i * 3_600_000).toISOString() : null,
  endTime: null,
  status: i % 3 ? "task-in-progress" : null,
  cvSubmitted: false,
}));

describe("1,000 note-taker sessions", () => {
  bench("floor: one copy of the list", () => void sessions.slice());
  bench(
    "search keystroke, then sort by title",
    () => void sortAssignedSessions(filterAssignedSessions(sessions, "lecture 4"), { key: "name", direction: "asc" }),
  );
  bench("sort by status", () => void sortAssignedSessions(sessions, { key: "status", direction: "desc" }));
  bench("live rows by start time", () => void sortLiveSessions(rows, { key: "date", direction: "desc" }));
});
