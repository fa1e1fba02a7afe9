// Kestrum room devices of the demo organisation: a stateful mock of the devices,
// their recordings and previews, with test controls under /__standin/kestrums.
import { randomUUID } from "node:crypto";
import { HttpError, badRequest, conflict, fields, forbidden, notFound, ok } from "../http.js";

/** Stable device ids (UUIDs, so the client's `resume` link accepts them). */
export const KESTRUM_IDS = {
  room101: "0e570000-0000-4000-8000-000000000101",
  room12: "0e570000-0000-4000-8000-000000000012",
  labB: "0e570000-0000-4000-8000-0000000000b0",
  studio: "0e570000-0000-4000-8000-0000000000a1",
  annex: "0e570000-0000-4000-8000-0000000000a2",
  hall: "0e570000-0000-4000-8000-0000000000a3",
};

const STATUSES = new Set(["standby", "recording", "paused", "offline"]);
const MALFORMED = new Set(["TRUE", "status", "cameras"]);
const PREVIEW_URL = "wss://preview.standin.invalid";

const device = (id, name, type, isActive = false) => ({ id, name, type, isActive });

function seedDevices(state) {
  const now = state.now();
  const minutesAgo = (m) => new Date(now - m * 60_000).toISOString();
  const base = (id, name, hardware, extra = {}) => ({
    id,
    name,
    hardware_id: hardware,
    description: null,
    local_stream_id: `stream-${hardware}`,
    needs_rotating: false,
    status: "standby",
    is_online: true,
    cameras: [device(`${hardware}-cam-1`, "Front camera", "camera", true)],
    microphones: [device(`${hardware}-mic-1`, "Ceiling microphone", "microphone", true)],
    camera_permission: "authorized",
    microphone_permission: "authorized",
    deviceError: null,
    session: null, // {sessionId, ownerId, title, startedAt}
    releaseAt: null, // reads left before a release frees the device
    ...extra,
  });
  const map = new Map();
  const add = (k) => map.set(k.id, k);
  add(
    base(KESTRUM_IDS.room101, "Room 101", "hw-101", {
      cameras: [
        device("hw-101-cam-1", "Front camera", "camera", true),
        device("hw-101-cam-2", "Rear camera", "camera"),
      ],
    }),
  );
  const co = state.demo.coInstructor;
  const coSession = addSession(state, co, "Thermodynamics review", null, KESTRUM_IDS.room12);
  add(
    base(KESTRUM_IDS.room12, "Room 12", "hw-12", {
      status: "recording",
      session: { sessionId: coSession.id, ownerId: co.id, title: coSession.title, startedAt: minutesAgo(25) },
    }),
  );
  add(base(KESTRUM_IDS.labB, "Lab B", "hw-lab-b", { is_online: false, status: "offline" }));
  add(base(KESTRUM_IDS.studio, "Studio", "hw-studio", { camera_permission: "denied" }));
  add(base(KESTRUM_IDS.annex, "Annex", "hw-annex", { cameras: [] }));
  add(
    base(KESTRUM_IDS.hall, "Hall", "hw-hall", {
      cameras: undefined,
      microphones: undefined,
      camera_permission: null,
      microphone_permission: null,
    }),
  );
  return map;
}

function addSession(state, owner, title, folderId, kestrumId) {
  const id = randomUUID();
  const t = new Date(state.now()).toISOString();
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
    folderId: folderId ?? null,
    noteTakerId: null,
    kestrumHardwareId: kestrumId,
    uploads: [],
    orders: [],
  };
  state.sessions.set(id, session);
  return session;
}

function mock(state) {
  if (!state.kestrumMock) {
    state.kestrumMock = { devices: seedDevices(state), releaseReads: 2, malformed: null, previews: 0 };
  }
  return state.kestrumMock;
}

/** Kestrums are for instructors of the organisation. */
function instructor(ctx) {
  const user = ctx.user();
  const type = user.org?.user_type;
  if (typeof type !== "string" || type.toLowerCase() !== "instructor") throw forbidden("No access to Kestrums");
  return user;
}

function find(ctx, id = ctx.params.id) {
  const k = mock(ctx.state).devices.get(id);
  if (!k) throw notFound("Kestrum");
  return k;
}

const busy = (k) => k.status === "recording" || k.status === "paused";

function wire(k, userId) {
  const w = {
    id: k.id,
    org_id: "org-demo",
    hardware_id: k.hardware_id,
    needs_rotating: k.needs_rotating,
    name: k.name,
    description: k.description,
    local_stream_id: k.local_stream_id,
    status: k.status,
    is_online: k.is_online,
    recording_started_at: k.session?.startedAt ?? null,
    activeSession: k.session
      ? { sessionId: k.session.sessionId, title: k.session.title, isMine: k.session.ownerId === userId }
      : null,
    camera_permission: k.camera_permission,
    microphone_permission: k.microphone_permission,
    deviceError: k.deviceError,
  };
  if (k.cameras) w.cameras = structuredClone(k.cameras);
  if (k.microphones) w.microphones = structuredClone(k.microphones);
  return w;
}

/** Applies a malformed field asked for by a test to the next answer, once. */
function spoil(m, w) {
  const kind = m.malformed;
  if (!kind) return w;
  m.malformed = null;
  if (kind === "TRUE") w.is_online = "TRUE";
  else if (kind === "status") w.status = "weird";
  else w.cameras = null;
  return w;
}

/** A release frees the device after the configured number of reads. */
function countRead(k) {
  if (k.releaseAt === null) return;
  if (k.releaseAt > 0) k.releaseAt -= 1;
  if (k.releaseAt === 0) endRecording(k);
}

function endRecording(k) {
  k.session = null;
  k.releaseAt = null;
  k.status = k.is_online ? "standby" : "offline";
}

function ownRecording(ctx) {
  const user = instructor(ctx);
  const f = fields(ctx.body ?? {});
  const k = find(ctx, f.string("kestrumId", { min: 1 }));
  if (!k.session || k.session.sessionId !== ctx.params.id) throw notFound("Kestrum recording");
  if (k.session.ownerId !== user.id) throw forbidden("This recording belongs to another user");
  return k;
}

export function registerKestrumRoutes(router) {
  router.get("/self/kestrums/organisation", (ctx) => {
    const user = instructor(ctx);
    const m = mock(ctx.state);
    const list = [...m.devices.values()].map((k) => wire(k, user.id));
    if (list.length) spoil(m, list[0]);
    return ok(list);
  });

  router.get("/self/kestrums/active-session", (ctx) => {
    const user = instructor(ctx);
    const k = [...mock(ctx.state).devices.values()].find((d) => busy(d) && d.session?.ownerId === user.id);
    if (!k) return ok(null);
    return ok({
      sessionId: k.session.sessionId,
      title: k.session.title,
      status: k.status,
      startedAt: k.session.startedAt,
      kestrum: { id: k.id, name: k.name, hardwareId: k.hardware_id },
    });
  });

  router.get("/self/kestrums/:id", (ctx) => {
    const user = instructor(ctx);
    const k = find(ctx);
    countRead(k);
    return ok(spoil(mock(ctx.state), wire(k, user.id)));
  });

  router.post("/self/kestrums/:id/release", (ctx) => {
    instructor(ctx);
    const k = find(ctx);
    const reads = mock(ctx.state).releaseReads;
    if (busy(k) && k.releaseAt === null) {
      if (reads === 0) endRecording(k);
      else k.releaseAt = reads ?? -1;
    }
    return ok({ released: true });
  });

  router.post("/self/kestrums/:id/start-preview-stream", (ctx) => {
    instructor(ctx);
    const k = find(ctx);
    if (!k.is_online) throw conflict("The Kestrum is offline");
    if (!permitted(k)) throw permissionDenied();
    const m = mock(ctx.state);
    m.previews += 1;
    return ok({ roomName: `preview-${k.hardware_id}`, livekitUrl: PREVIEW_URL, viewerToken: randomUUID() });
  });

  router.post("/self/kestrums/:id/set-devices", (ctx) => {
    instructor(ctx);
    const k = find(ctx);
    const f = fields(ctx.body);
    const keys = Object.keys(f.raw);
    if (keys.length !== 1 || !["camera", "mic"].includes(keys[0])) throw badRequest("Give exactly one of camera, mic");
    const list = keys[0] === "camera" ? k.cameras : k.microphones;
    const id = f.string(keys[0], { min: 1 });
    if (!list?.some((d) => d.id === id)) throw badRequest("No such device on this Kestrum");
    for (const d of list) d.isActive = d.id === id;
    return ok({ updated: true });
  });

  router.post("/self/sessions/start-kestrum-recording", (ctx) => {
    const user = instructor(ctx);
    const f = fields(ctx.body);
    const k = find(ctx, f.string("kestrumId", { min: 1 }));
    const title = f.string("title", { max: 500 });
    const folderId = f.string("folderId", { optional: true, min: 1 });
    if (folderId !== undefined && !ctx.state.folders.has(folderId)) throw notFound("Folder");
    if (!k.is_online) throw conflict("The Kestrum is offline");
    if (busy(k)) throw conflict("The Kestrum is recording another session");
    if (!permitted(k)) throw permissionDenied();
    const session = addSession(ctx.state, user, title, folderId, k.hardware_id);
    k.session = {
      sessionId: session.id,
      ownerId: user.id,
      title,
      startedAt: new Date(ctx.state.now()).toISOString(),
    };
    k.status = "recording";
    k.deviceError = null;
    return ok({ sessionId: session.id });
  });

  router.post("/self/sessions/:id/stop-kestrum-recording", (ctx) => {
    endRecording(ownRecording(ctx));
    return ok({ stopped: true });
  });
  router.post("/self/sessions/:id/pause-kestrum-recording", (ctx) => {
    const k = ownRecording(ctx);
    k.status = "paused";
    return ok({ paused: true });
  });
  router.post("/self/sessions/:id/resume-kestrum-recording", (ctx) => {
    const k = ownRecording(ctx);
    k.status = "recording";
    return ok({ resumed: true });
  });
  router.post("/self/sessions/:id/discard-kestrum-recording", (ctx) => {
    const k = ownRecording(ctx);
    ctx.state.sessions.delete(k.session.sessionId);
    endRecording(k);
    return ok({ discarded: true });
  });

  // Test controls.
  router.get("/__standin/kestrums", (ctx) =>
    ok({
      releaseReads: mock(ctx.state).releaseReads,
      previews: mock(ctx.state).previews,
      devices: [...mock(ctx.state).devices.values()].map((k) => ({ ...wire(k, null), session: k.session })),
    }),
  );
  router.post("/__standin/kestrums/config", (ctx) => {
    const f = fields(ctx.body);
    const m = mock(ctx.state);
    if (f.has("releaseReads")) {
      const n = f.number("releaseReads", { nullable: true, integer: true, minValue: 0 });
      m.releaseReads = n; // null: a release never frees the device
    }
    if (f.has("malformed")) {
      const kind = f.string("malformed", { nullable: true });
      if (kind !== null && !MALFORMED.has(kind)) throw badRequest("malformed must be TRUE, status or cameras");
      m.malformed = kind;
    }
    return ok({ releaseReads: m.releaseReads, malformed: m.malformed });
  });
  router.post("/__standin/kestrums/:id", (ctx) => {
    const k = find(ctx);
    const f = fields(ctx.body);
    const online = f.boolean("online", { optional: true });
    if (online !== undefined) k.is_online = online;
    if (f.has("status")) {
      const status = f.string("status");
      if (!STATUSES.has(status)) throw badRequest("status must be standby, recording, paused or offline");
      k.status = status;
    }
    if (f.has("deviceError")) {
      const e = f.raw.deviceError;
      k.deviceError =
        e === null
          ? null
          : {
              sessionId: typeof e?.sessionId === "string" ? e.sessionId : (k.session?.sessionId ?? ""),
              stage: e?.stage ?? null,
              message: e?.message ?? null,
              at: typeof e?.at === "string" ? e.at : new Date(ctx.state.now()).toISOString(),
            };
    }
    return ok(wire(k, null));
  });
  // The device starts recording a new session for any user (a take-over from the device's side).
  router.post("/__standin/kestrums/:id/give", (ctx) => {
    const k = find(ctx);
    const f = fields(ctx.body);
    const email = f.string("email").toLowerCase();
    const user = [...ctx.state.users.values()].find((u) => u.email.toLowerCase() === email);
    if (!user) throw notFound("User");
    const title = f.string("title", { optional: true }) ?? "Kestrum recording";
    const startedAt = f.string("startedAt", { optional: true }) ?? new Date(ctx.state.now()).toISOString();
    const session = addSession(ctx.state, user, title, null, k.hardware_id);
    k.session = { sessionId: session.id, ownerId: user.id, title, startedAt };
    k.status = f.boolean("paused", { optional: true }) ? "paused" : "recording";
    k.releaseAt = null;
    return ok({ sessionId: session.id });
  });
  // The recording is ended on the device itself.
  router.post("/__standin/kestrums/:id/end", (ctx) => {
    endRecording(find(ctx));
    return ok({ ended: true });
  });
}

/** Only "authorized" grants; null or empty means the device did not say. */
const granted = (p) => !p || p === "authorized";
const permitted = (k) => granted(k.camera_permission) && granted(k.microphone_permission);

function permissionDenied() {
  return new HttpError(422, "Camera or microphone access is not granted on the Kestrum", "kestrum-permission-denied");
}
