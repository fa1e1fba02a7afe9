// People search, student invitations and folder access grants.
import { createHmac, randomBytes } from "node:crypto";
import { HttpError, badRequest, fields, forbidden, notFound, ok } from "../http.js";
import { folderRole, isInstructorUser } from "./access.js";

const CURSOR_KEY = randomBytes(32);
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const unprocessable = (message, code = "UNPROCESSABLE") => new HttpError(422, message, code);

/** An opaque cursor that only opens the listing it was made for. */
function makeCursor(binding, offset) {
  const payload = Buffer.from(JSON.stringify({ b: binding, o: offset })).toString("base64url");
  const mac = createHmac("sha256", CURSOR_KEY).update(payload).digest("base64url");
  return `${payload}.${mac}`;
}

function readCursor(cursor, binding) {
  if (cursor === null || cursor === "") return 0;
  const [payload, mac, extra] = cursor.split(".");
  if (!payload || !mac || extra !== undefined) throw badRequest("Invalid cursor", "INVALID_CURSOR");
  const expected = createHmac("sha256", CURSOR_KEY).update(payload).digest("base64url");
  if (mac !== expected) throw badRequest("Invalid cursor", "INVALID_CURSOR");
  const { b, o } = JSON.parse(Buffer.from(payload, "base64url").toString("utf8"));
  if (JSON.stringify(b) !== JSON.stringify(binding) || !Number.isInteger(o) || o < 0) {
    throw badRequest("The cursor belongs to another listing", "INVALID_CURSOR");
  }
  return o;
}

const person = (u) => ({ userId: u.id, firstName: u.firstName, lastName: u.lastName, email: u.email });
const isInstructorRecord = (u) => isInstructorUser(u);

function instructorOnly(ctx) {
  const user = ctx.user();
  if (!isInstructorUser(user)) throw forbidden("Only instructors may search the organisation");
  return user;
}

function searchRoute(kind, base) {
  return (ctx) => {
    const user = instructorOnly(ctx);
    const q = ctx.query.get("q") ?? "";
    const needle = q.trim().toLowerCase();
    const userIds = (ctx.query.get("userIds") ?? "").split(",").filter(Boolean);
    const pageSize = base.config.peoplePageSize ?? 20;
    const members = [...ctx.state.users.values()].filter(
      (u) =>
        u.id !== user.id &&
        u.orgId &&
        u.orgId === user.orgId &&
        (kind === "collaborators" ? isInstructorRecord(u) : !isInstructorRecord(u)),
    );
    const named = userIds.map((id) => members.find((m) => m.id === id)).filter(Boolean);
    const namedIds = new Set(named.map((m) => m.id));
    const matches = members
      .filter((m) => !namedIds.has(m.id))
      .filter(
        (m) =>
          !needle ||
          `${m.firstName} ${m.lastName}`.toLowerCase().includes(needle) ||
          m.email.toLowerCase().includes(needle),
      )
      .sort((a, b) => `${a.lastName} ${a.firstName} ${a.id}`.localeCompare(`${b.lastName} ${b.firstName} ${b.id}`));
    const all = [...named, ...matches];
    const binding = { kind, user: user.id, q, userIds };
    const offset = readCursor(ctx.query.get("cursor"), binding);
    const page = all.slice(offset, offset + pageSize);
    const next = offset + pageSize < all.length ? makeCursor(binding, offset + pageSize) : null;
    return ok({ students: page.map(person), nextCursor: next });
  };
}

function welcomeEmails(config) {
  switch (config.welcomeEmails ?? "sent") {
    case "failed":
      return { status: "failed" };
    case "partial":
      return { status: "partial", skipped: config.welcomeEmailsSkipped ?? 1 };
    case "absent":
      return undefined;
    default:
      return { status: "sent" };
  }
}

function grantsOf(folder, role) {
  return folder.members
    .filter((m) => m.role === role)
    .map((m) => ({ ...m, createdAt: m.createdAt ?? folder.createdAt }))
    .sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : a.userId < b.userId ? -1 : 1));
}

function accessFolder(ctx) {
  const user = ctx.user();
  const folder = ctx.state.folders.get(ctx.params.id);
  if (!folder || folder.deletedAt) throw notFound("Folder");
  const role = folderRole(ctx.state, folder, user.id);
  if (!role) throw forbidden("You do not have access to this folder");
  if (role === "viewer") throw forbidden("Only the owner and authors may manage access");
  return { user, folder, role };
}

export function registerPeopleRoutes(router, base) {
  router.get("/self/students", searchRoute("students", base));
  router.get("/self/collaborators", searchRoute("collaborators", base));

  router.post("/self/students/invite", (ctx) => {
    const user = instructorOnly(ctx);
    const list = fields(ctx.body).raw.students;
    if (!Array.isArray(list) || list.length < 1 || list.length > 15)
      throw badRequest("students must hold 1 to 15 entries", "VALIDATION");
    const results = list.map((entry) => {
      const email = typeof entry?.email === "string" ? entry.email.trim() : "";
      const firstName = typeof entry?.firstName === "string" ? entry.firstName.trim() : "";
      const lastName = typeof entry?.lastName === "string" ? entry.lastName.trim() : "";
      if (!EMAIL.test(email))
        return { email: String(entry?.email ?? ""), status: "error", message: "A valid e-mail address is required" };
      if (!firstName || !lastName) return { email, status: "error", message: "First and last name are required" };
      const existing = [...ctx.state.users.values()].find((u) => u.email.toLowerCase() === email.toLowerCase());
      if (existing && existing.orgId === user.orgId) return { email, status: "already_in_org" };
      if (existing) return { email, status: "error", message: "This user belongs to another organisation" };
      const t = new Date(ctx.now()).toISOString();
      const id = ctx.state.newId();
      const created = {
        id,
        email,
        firstName,
        lastName,
        role: "student",
        orgId: user.orgId,
        location: "CA",
        createdAt: t,
        updatedAt: t,
        password: null,
      };
      ctx.state.users.set(id, created);
      ctx.state.sentEmails.push({ kind: "welcome", email });
      return { email, status: "invited", student: person(created) };
    });
    const welcome = welcomeEmails(base.config);
    return ok(welcome === undefined ? { results } : { results, welcomeEmails: welcome });
  });

  router.post("/self/folders/:id/access", (ctx) => {
    const { user, folder, role: myRole } = accessFolder(ctx);
    const f = fields(ctx.body);
    const role = f.raw.role ?? "viewer";
    if (role !== "viewer" && role !== "author") throw badRequest("role must be viewer or author", "VALIDATION");
    if (myRole !== "owner" && role === "author") throw forbidden("Only the owner may add authors");
    const grants = f.raw.grants;
    if (!Array.isArray(grants) || grants.some((g) => typeof g?.userId !== "string"))
      throw badRequest("grants must be a list of {userId}", "VALIDATION");
    if (folder.archivedAt) throw unprocessable("The folder is archived", "FOLDER_ARCHIVED");
    const seen = new Set();
    const results = grants.map(({ userId }) => {
      const target = ctx.state.users.get(userId);
      if (!target) return { userId, result: "not_found" };
      if (!target.orgId || target.orgId !== user.orgId) return { userId, result: "org_mismatch" };
      const instructor = isInstructorRecord(target);
      if (userId === folder.ownerId || (role === "author") !== instructor) return { userId, result: "not_eligible" };
      const held = folder.members.find((m) => m.userId === userId);
      if (held || seen.has(userId)) return { userId, result: "already_shared" };
      seen.add(userId);
      const key = `${folder.id}:${userId}`;
      folder.members.push({ userId, role, createdAt: new Date(ctx.now()).toISOString() });
      const regranted = ctx.state.revokedGrants.delete(key);
      return { userId, result: regranted ? "regranted" : "granted" };
    });
    return ok({ results });
  });

  router.delete("/self/folders/:id/access/:userId", (ctx) => {
    const { folder, role: myRole } = accessFolder(ctx);
    const grant = folder.members.find((m) => m.userId === ctx.params.userId);
    if (!grant) throw notFound("Grant");
    if (myRole !== "owner" && grant.role === "author") throw forbidden("Only the owner may remove authors");
    folder.members = folder.members.filter((m) => m !== grant);
    ctx.state.revokedGrants.add(`${folder.id}:${grant.userId}`);
    return ok({ revoked: true });
  });

  router.get("/self/folders/:id/access", (ctx) => {
    const { user, folder } = accessFolder(ctx);
    const role = ctx.query.get("role") ?? "viewer";
    if (role !== "viewer" && role !== "author") throw badRequest("role must be viewer or author", "VALIDATION");
    const list = grantsOf(folder, role);
    const binding = { kind: "access", user: user.id, folder: folder.id, role };
    const offset = readCursor(ctx.query.get("cursor"), binding);
    const pageSize = base.config.accessPageSize ?? 50;
    const page = list.slice(offset, offset + pageSize).map((m) => {
      const u = ctx.state.users.get(m.userId);
      return {
        userId: m.userId,
        firstName: u?.firstName ?? "",
        lastName: u?.lastName ?? "",
        email: u?.email ?? "",
        createdAt: m.createdAt,
        role: m.role,
      };
    });
    const next = offset + pageSize < list.length ? makeCursor(binding, offset + pageSize) : null;
    return ok({ grants: page, nextCursor: next, totalCount: list.length });
  });
}

/** Takes back every grant of a folder (stop sharing). */
export function revokeAllGrants(state, folder) {
  for (const m of folder.members) state.revokedGrants.add(`${folder.id}:${m.userId}`);
  folder.members = [];
}
