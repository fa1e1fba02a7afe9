// The in-memory world of the stand-in: users, sessions, folders, uploads and
// what hangs off them. Seeded with demo data; tests may reset or add to it.
import { randomUUID } from "node:crypto";
import { hashPassword } from "./passwords.js";
import { seedNoteTakerWork } from "./noteTakerSeeds.js";

export const DEMO_PASSWORD_DEFAULT = "Corvane-demo-1";

/** Stable ids for seeded records so tests and docs can name them. */
export const seedId = (kind, n) => {
  const prefix = { user: "a", session: "b", folder: "c", upload: "d", bookmark: "e", task: "f" }[kind] ?? "0";
  return `${prefix.repeat(8)}-0000-4000-8000-${String(n).padStart(12, "0")}`;
};

export const DEMO_USERS = {
  student: { email: "student@demo.corvane.test", firstName: "Alex", lastName: "Student", role: "student" },
  instructor: { email: "instructor@demo.corvane.test", firstName: "Robin", lastName: "Teacher", role: "instructor" },
  notetaker: { email: "notetaker@demo.corvane.test", firstName: "Sam", lastName: "Writer", role: "Note Taker" },
};

const iso = (ms) => new Date(ms).toISOString();

export const ORG_ID = "org-demo";
export const SEEDED_STUDENTS = [
  ["Bea", "Archer"],
  ["Carl", "Brooks"],
  ["Dana", "Cruz"],
  ["Eli", "Dunn"],
  ["Fay", "Ellis"],
];

export function userRecord(u) {
  return {
    id: u.id,
    email: u.email,
    name: {
      firstName: u.firstName,
      lastName: u.lastName,
      fullName: [u.firstName, u.lastName].filter(Boolean).join(" "),
    },
    role: u.role,
    meta: {
      tesmora: { createdAt: u.createdAt, updatedAt: u.updatedAt, isDeleted: false },
      vantrelAccount: { createdAt: u.createdAt, updatedAt: u.updatedAt, deletedAt: null },
      cv: { createdAt: u.createdAt, updatedAt: u.updatedAt },
      vantrelAdmin: u.org ?? null,
    },
    deleted: false,
    location: u.location,
  };
}

function orgMembership(userId, userType) {
  return {
    userId,
    user_type: userType,
    organization: {
      id: ORG_ID,
      email: "office@demo.corvane.test",
      name: "Demo College",
      created_date: "2024-01-15T09:00:00.000Z",
      address: "1 College Road",
      state: null,
      city: "Springfield",
      postcode: null,
      country: "CA",
      active: 1,
      department: "Physics",
      limit_users: 500,
      team_id: null,
      timezone: "America/Toronto",
    },
    credits: [],
    services: {},
  };
}

export function createState({ demoPassword = DEMO_PASSWORD_DEFAULT, now = () => Date.now() } = {}) {
  const state = {
    now,
    users: new Map(), // id -> user
    sessions: new Map(), // id -> session (wire shape plus ownerId)
    folders: new Map(), // id -> folder (wire shape plus ownerId, members)
    bookmarks: new Map(), // uploadId -> wire bookmarks
    voices: new Map(), // uploadId -> [{voice, track}]
    tasks: [], // calendar tasks {task, captionerId, notetakerId, info}
    magicLinks: new Map(), // key -> {userId, expiresAt, used}
    sentEmails: [], // {kind, email, key?}
    revokedGrants: new Set(), // "folderId:userId" of grants taken back
  };

  const base = Date.UTC(2025, 8, 1, 9, 0, 0);
  let n = 0;
  const addUser = (key, extra = {}) => {
    const d = DEMO_USERS[key];
    const id = seedId("user", ++n);
    const user = {
      id,
      ...d,
      ...extra,
      location: "CA",
      createdAt: iso(base - 86400000 * 200),
      updatedAt: iso(base - 86400000 * 10),
      password: hashPassword(demoPassword),
    };
    state.users.set(id, user);
    return user;
  };
  const student = addUser("student");
  const instructor = addUser("instructor");
  instructor.org = orgMembership(instructor.id, "instructor");
  const notetaker = addUser("notetaker");
  // The instructor's organisation: the demo student, a few more students and a
  // second instructor. `orgId` is the stand-in's own record of membership.
  const addPerson = (firstName, lastName, email, role, userType = null) => {
    const id = seedId("user", ++n);
    const user = {
      id,
      email,
      firstName,
      lastName,
      role,
      orgId: ORG_ID,
      location: "CA",
      createdAt: iso(base - 86400000 * 150),
      updatedAt: iso(base - 86400000 * 10),
      password: hashPassword(demoPassword),
    };
    if (userType) user.org = orgMembership(id, userType);
    state.users.set(id, user);
    return user;
  };
  student.orgId = ORG_ID;
  instructor.orgId = ORG_ID;
  for (const [first, last] of SEEDED_STUDENTS)
    addPerson(first, last, `${first}.${last}@demo.corvane.test`.toLowerCase(), "student");
  const coInstructor = addPerson("Jordan", "Mentor", "mentor@demo.corvane.test", "instructor", "instructor");

  let folderN = 0;
  const addFolder = (owner, title, { isShared = false, archivedAt = null, members = [] } = {}) => {
    const id = seedId("folder", ++folderN);
    const t = iso(base - 86400000 * (30 - folderN));
    const folder = {
      id,
      title,
      createdAt: t,
      updatedAt: t,
      archivedAt,
      deletedAt: null,
      isShared,
      ownerId: owner.id,
      members,
    };
    state.folders.set(id, folder);
    return folder;
  };
  const physics = addFolder(student, "Physics 101");
  const history = addFolder(student, "History notes");
  addFolder(student, "Last term", { archivedAt: iso(base - 86400000 * 40) });
  const lectures = addFolder(instructor, "Mechanics lectures", {
    isShared: true,
    members: [
      { userId: student.id, role: "viewer" },
      { userId: notetaker.id, role: "author" },
      { userId: coInstructor.id, role: "author" },
    ],
  });

  let sessionN = 0;
  let uploadN = 0;
  let bookmarkN = 0;
  const addSession = (
    owner,
    title,
    { folder = null, archivedAt = null, deletedAt = null, ageDays = 0, isShared = false, media = true } = {},
  ) => {
    const id = seedId("session", ++sessionN);
    const t = iso(base - 86400000 * ageDays + sessionN * 60000);
    const uploads = [];
    if (media) {
      const uploadId = seedId("upload", ++uploadN);
      uploads.push({
        id: uploadId,
        sessionId: id,
        type: "cv-desktop-recording",
        filename: "recording.webm",
        mimeType: "audio/webm",
        sizeBytes: 1_200_000 + sessionN * 1000,
        duration: 600_000 + sessionN * 1000,
        status: "completed",
        createdAt: t,
        updatedAt: t,
        deletedAt: null,
      });
      const words = ["Today", "we", "look", "at", "motion.", "Forces", "act", "on", "bodies."].map((text, i) => ({
        text,
        start: i * 0.5,
        end: i * 0.5 + 0.4,
        speaker_id: i < 5 ? 0 : 1,
      }));
      state.voices.set(uploadId, [
        {
          voice: {
            voiceId: "default",
            name: "Original audio",
            description: "The recording's own voice",
            accents: [],
            status: "ready",
          },
          track: { id: `voice-${uploadId}`, alignmentJson: words },
        },
        {
          voice: {
            voiceId: "aria",
            name: "Aria",
            description: "Calm and clear",
            accents: ["en-US"],
            status: "not-generated",
          },
          track: null,
        },
      ]);
      state.bookmarks.set(uploadId, [
        { id: seedId("bookmark", ++bookmarkN), uploadId, timestamp: 1500, wordIndex: 3, color: "blue", updatedAt: t },
      ]);
    }
    const session = {
      id,
      userId: owner.id,
      title,
      createdAt: t,
      updatedAt: t,
      originalCreatedAt: t,
      deletedAt,
      archivedAt,
      isShared,
      folderId: folder?.id ?? null,
      noteTakerId: null,
      kestrumHardwareId: null,
      uploads,
      orders: [],
    };
    state.sessions.set(id, session);
    return session;
  };

  const titles = [
    "Kinematics in one dimension",
    "Newton's laws",
    "Work and energy",
    "Momentum and collisions",
    "Rotational motion",
    "Oscillations",
    "Waves and sound",
  ];
  titles.forEach((title, i) => addSession(student, title, { ageDays: titles.length - i }));
  // The first lecture's recording carries a generated quiz, as the service sends it: JSON text
  // in which one item has no answer.
  state.sessions.get(seedId("session", 1)).uploads[0].quiz = JSON.stringify(DEMO_QUIZ);
  addSession(student, "Vectors refresher", { folder: physics, ageDays: 12 });
  addSession(student, "The French Revolution", { folder: history, ageDays: 14 });
  addSession(student, "Old seminar", { archivedAt: iso(base - 86400000 * 20), ageDays: 60 });
  addSession(student, "Deleted draft", { deletedAt: iso(base - 86400000 * 2), ageDays: 3 });
  const shared1 = addSession(instructor, "Lecture 1: Motion", { folder: lectures, ageDays: 9, isShared: true });
  addSession(instructor, "Lecture 2: Forces", { folder: lectures, ageDays: 8, isShared: true });
  addSession(instructor, "Lecture 0 (withdrawn)", {
    folder: lectures,
    ageDays: 10,
    isShared: true,
    archivedAt: iso(base - 86400000 * 5),
  });
  shared1.noteTakerId = notetaker.id;
  shared1.orders.push({
    id: "order-1",
    orderType: "pro-notes",
    orderStatus: "in-progress",
    createdAt: shared1.createdAt,
    noteTakerId: notetaker.id,
  });

  let taskN = 0;
  const addTask = (name, { captioner = null, notetakerUser = null, startInHours = 1, status = "scheduled" } = {}) => {
    const start = base + 3600000 * startInHours;
    const task = {
      id: seedId("task", ++taskN),
      name,
      status,
      start_time: iso(start),
      end_time: iso(start + 3600000),
      service_type: "captioning",
      updated_at: iso(base),
    };
    state.tasks.push({
      task,
      captionerId: captioner?.id ?? null,
      notetakerId: notetakerUser?.id ?? null,
      info: {
        calendar_tasks_by_pk: {
          name,
          start_time: task.start_time,
          end_time: task.end_time,
          tz: "America/Toronto",
          service_type: "captioning",
          labels: { "Course Code": "PHY101", College: "Demo College" },
        },
        booking_labels: [{ course_name: "Introductory Physics" }],
      },
    });
  };
  addTask("PHY101 live captioning", { captioner: notetaker, notetakerUser: notetaker, startInHours: 2 });
  addTask("PHY101 lab", { notetakerUser: notetaker, startInHours: 26 });

  state.demo = { password: demoPassword, student, instructor, notetaker, coInstructor };
  state.newId = () => randomUUID();
  seedNoteTakerWork(state, { notetaker });
  return state;
}

export const DEMO_QUIZ = [
  { question: "What does kinematics describe?", answer: "How bodies move, without asking what causes the motion." },
  { question: "What is the unit of acceleration?", answer: "Metres per second squared (m/s²)." },
  { question: "Which quantity has no answer here?" },
  { question: "Is speed a <vector> & a scalar?", answer: "Speed is a scalar; velocity is the vector." },
];
