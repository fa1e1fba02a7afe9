// A deterministic large world on top of the demo state, for lists and paging:
// folders and sessions of the demo instructor, students of the organisation,
// and grants on the first seeded folder.
import { ORG_ID } from "./state.js";

const id = (prefix, n) => `${prefix}-0000-4000-8000-${String(n).padStart(12, "0")}`;
const BASE = Date.UTC(2025, 6, 1, 9, 0, 0);
const iso = (ms) => new Date(ms).toISOString();

export function seedWorld(state, { folders = 0, sessions = 0, students = 0, grants = 0 }) {
  const owner = state.demo.instructor;
  const made = { folders: [], sessions: 0, students: 0, grants: 0 };
  for (let i = 1; i <= folders; i++) {
    const t = iso(BASE + i * 60_000);
    const folder = {
      id: id("5eedf01d", i),
      title: `Seeded folder ${String(i).padStart(4, "0")}`,
      createdAt: t,
      updatedAt: t,
      archivedAt: null,
      deletedAt: null,
      isShared: i === 1,
      ownerId: owner.id,
      members: [],
    };
    state.folders.set(folder.id, folder);
    made.folders.push(folder.id);
  }
  for (let i = 1; i <= sessions; i++) {
    const sessionId = id("5eed5e55", i);
    const t = iso(BASE + i * 1000);
    const slot = folders > 0 ? i % (folders + 1) : 0;
    state.sessions.set(sessionId, {
      id: sessionId,
      userId: owner.id,
      title: `Seeded session ${String(i).padStart(5, "0")}`,
      createdAt: t,
      updatedAt: t,
      originalCreatedAt: t,
      deletedAt: null,
      archivedAt: null,
      isShared: slot === 1,
      folderId: slot === 0 ? null : made.folders[slot - 1],
      noteTakerId: null,
      kestrumHardwareId: null,
      uploads: [
        {
          id: id("5eedf11e", i),
          sessionId,
          type: "cv-desktop-recording",
          filename: "recording.webm",
          mimeType: "audio/webm",
          sizeBytes: 1_000_000 + i,
          duration: 60_000 + i * 1000,
          status: "completed",
          createdAt: t,
          updatedAt: t,
          deletedAt: null,
        },
      ],
      orders: [],
    });
    made.sessions++;
  }
  const studentIds = [];
  for (let i = 1; i <= students; i++) {
    const userId = id("5eed57d0", i);
    const t = iso(BASE - i * 1000);
    const n = String(i).padStart(5, "0");
    state.users.set(userId, {
      id: userId,
      email: `student${n}@seed.corvane.test`,
      firstName: "Student",
      lastName: n,
      role: "student",
      orgId: ORG_ID,
      location: "CA",
      createdAt: t,
      updatedAt: t,
      password: null,
    });
    studentIds.push(userId);
    made.students++;
  }
  const target = made.folders[0] ? state.folders.get(made.folders[0]) : null;
  if (target) {
    for (const userId of studentIds.slice(0, grants)) {
      target.members.push({ userId, role: "viewer", createdAt: iso(BASE + made.grants * 1000) });
      made.grants++;
    }
  }
  return made;
}
