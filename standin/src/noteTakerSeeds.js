// The demo note-taker's work: live-captioning assignments that cover every
// status the dashboard tells apart, and sessions with professional-notes orders
// in varied states, turnarounds and media.
import { randomUUID } from "node:crypto";

const BASE = Date.UTC(2025, 8, 1, 9, 0, 0);
const HOUR = 3_600_000;
const iso = (ms) => new Date(ms).toISOString();
// The form of the state's seeded ids (state.js imports this module, so not from there).
const seedId = (kind, n) =>
  `${{ session: "b", task: "f" }[kind].repeat(8)}-0000-4000-8000-${String(n).padStart(12, "0")}`;

// The lecturer who ordered the notes: no demo sign-in, so no demo account's own lists change.
export const ORDERING_LECTURER = { id: "aaaaaaaa-0000-4000-8000-000000000900" };

/** Stable ids the suites open directly. */
export const NOTE_TAKER_IDS = {
  submittedTask: seedId("task", 101),
  noStartTask: seedId("task", 102),
};

function addTask(state, captioner, n, name, { status = null, startInHours = null, updatedHoursAgo = 0 } = {}) {
  const start = startInHours === null ? null : BASE + HOUR * startInHours;
  const task = {
    id: seedId("task", n),
    name,
    status,
    start_time: start === null ? null : iso(start),
    end_time: start === null ? null : iso(start + HOUR),
    service_type: "captioning",
    updated_at: iso(BASE - HOUR * updatedHoursAgo),
  };
  state.tasks.push({
    task,
    captionerId: captioner.id,
    notetakerId: null,
    info: {
      calendar_tasks_by_pk: {
        name,
        start_time: task.start_time,
        end_time: task.end_time,
        tz: "America/Toronto",
        service_type: "captioning",
        labels: { "Course Code": "CHEM200", College: "Demo College" },
      },
      booking_labels: [{ course_name: "Organic Chemistry" }],
    },
  });
  return task;
}

function upload(sessionId, n, mimeType, duration, t, type = "cv-desktop-recording") {
  return {
    id: `${sessionId}-upload-${n}`,
    sessionId,
    type,
    filename: mimeType === "application/pdf" ? "slides.pdf" : "recording.webm",
    mimeType,
    sizeBytes: 100_000,
    duration,
    status: "completed",
    createdAt: t,
    updatedAt: t,
    deletedAt: null,
  };
}

/** A session owned by `owner`; with an order status, assigned to the note-taker with one professional-notes order. */
export function addNoteTakerSession(
  state,
  { id = randomUUID(), owner, notetaker, title, orderStatus, turnaroundTime = 48, uploads = [["audio/webm", 600_000]] },
) {
  const t = iso(BASE);
  const session = {
    id,
    userId: owner.id,
    title,
    createdAt: t,
    updatedAt: t,
    originalCreatedAt: t,
    deletedAt: null,
    archivedAt: null,
    isShared: false,
    folderId: null,
    noteTakerId: orderStatus ? notetaker.id : null,
    kestrumHardwareId: null,
    uploads: uploads.map(([mime, duration, type], i) => upload(id, i + 1, mime, duration, t, type)),
    orders: [],
  };
  if (orderStatus)
    session.orders.push({
      id: `order-${id.slice(-6)}`,
      orderType: "pro-notes",
      orderStatus,
      orderOptions: { turnaroundTime },
      createdAt: t,
      noteTakerId: notetaker.id,
    });
  state.sessions.set(id, session);
  return session;
}

export function seedNoteTakerWork(state, { notetaker }) {
  addTask(state, notetaker, 103, "CHEM200 lecture", { status: "completed", startInHours: -48 });
  addTask(state, notetaker, 104, "CHEM200 seminar", { status: "task-in-progress", startInHours: -1 });
  addTask(state, notetaker, 105, "CHEM200 tutorial", { status: "cancelled", startInHours: 5 });
  addTask(state, notetaker, 106, "CHEM200 lab", { startInHours: 30 });
  addTask(state, notetaker, 107, "CHEM200 review", { status: "pending", startInHours: 50 });
  addTask(state, notetaker, 102, "CHEM200 office hour", { updatedHoursAgo: 2 });
  // Submitted: the captioner's audio made a session of the note-taker's under this id.
  addTask(state, notetaker, 101, "CHEM200 recap", { status: "task-in-progress", startInHours: -24 });
  const sid = (n) => seedId("session", 900 + n);
  addNoteTakerSession(state, {
    id: NOTE_TAKER_IDS.submittedTask,
    owner: notetaker,
    notetaker,
    title: "CHEM200 recap",
    orderStatus: null,
    uploads: [["audio/webm", 120_000, "cv-instant-session"]],
  });
  const sessions = [
    ["Thermodynamics", "completed", 24, [["audio/webm", 3_725_000]]],
    ["Kinetics", "in-review", 48, [["video/mp4", 1_800_000]]],
    ["Equilibrium", "pending-task-creation", 24, [["application/pdf", null]]],
    ["Acids and bases", "task-in-progress", 48, [["audio/webm", 0]]],
    ["Electrochemistry", "task-cancelled", 48, []],
    ["Spectroscopy", "pending-payment", 24, [["audio/webm", 95_000]]],
  ];
  sessions.forEach(([title, orderStatus, turnaroundTime, uploads], i) =>
    addNoteTakerSession(state, {
      id: sid(i + 1),
      owner: ORDERING_LECTURER,
      notetaker,
      title,
      orderStatus,
      turnaroundTime,
      uploads,
    }),
  );
}
