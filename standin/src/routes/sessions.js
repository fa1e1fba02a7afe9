import { badRequest, conflict, created, fields, forbidden, notFound, ok } from "../http.js";
import { canReadSession, folderRole, isNoteTakerUser } from "./access.js";

const ID = /^[A-Za-z0-9-]{1,80}$/;
const FILTER = new Set(["only", "include", "exclude"]);
const ORDER_BY = new Set(["createdAt", "title", "updatedAt"]);

/** The session as the service sends it. */
export const wireSession = (s) => structuredClone(s);

/** The detail record: each upload also with its file title and size. */
export function wireSessionDetail(s) {
  const wire = wireSession(s);
  wire.uploads = wire.uploads.map((u) => ({
    ...u,
    title: u.title ?? null,
    fileSize: u.fileSize ?? u.sizeBytes ?? null,
  }));
  return wire;
}

function filterBy(value, has, name) {
  if (value === null) return () => true;
  if (!FILTER.has(value)) throw badRequest(`${name} must be one of only, include, exclude`, "VALIDATION");
  if (value === "only") return has;
  if (value === "exclude") return (s) => !has(s);
  return () => true;
}

function intParam(query, name, fallback, { min, max }) {
  const raw = query.get(name);
  if (raw === null) return fallback;
  if (!/^\d+$/.test(raw)) throw badRequest(`${name} must be a whole number`, "VALIDATION");
  const n = Number(raw);
  if (n < min || n > max) throw badRequest(`${name} must be between ${min} and ${max}`, "VALIDATION");
  return n;
}

const inEffect = (time, nowMs) => Boolean(time) && !Number.isNaN(Date.parse(time)) && Date.parse(time) <= nowMs;
const isVisible = (s, nowMs) => !inEffect(s.archivedAt, nowMs) && !inEffect(s.deletedAt, nowMs);

/** The session's folder owner may take it out of the folder and archive it. */
function ownedOrInOwnedFolder(ctx) {
  const user = ctx.user();
  const session = findSession(ctx);
  if (session.userId === user.id) return { user, session, asFolderOwner: false };
  const folder = session.folderId ? ctx.state.folders.get(session.folderId) : null;
  if (folder && folder.ownerId === user.id) return { user, session, asFolderOwner: true };
  throw forbidden("Only the owner may change this session");
}

function findSession(ctx) {
  const session = ctx.state.sessions.get(ctx.params.id);
  if (!session) throw notFound("Session");
  return session;
}

function ownSession(ctx) {
  const user = ctx.user();
  const session = findSession(ctx);
  if (session.userId !== user.id) throw forbidden("Only the owner may change this session");
  return { user, session };
}

export function registerSessionRoutes(router) {
  router.get("/self/sessions", (ctx) => {
    const user = ctx.user();
    const list = [...ctx.state.sessions.values()].filter((s) => s.userId === user.id && !s.deletedAt);
    return ok(list.map(wireSession));
  });

  router.get("/self/sessions/list", (ctx) => {
    const user = ctx.user();
    const q = ctx.query;
    const perPage = intParam(q, "perPage", 20, { min: 1, max: 1000 });
    const currentPage = intParam(q, "currentPage", 1, { min: 1, max: 100_000 });
    const orderBy = q.get("orderBy") ?? "createdAt";
    const order = q.get("order") ?? "desc";
    if (!ORDER_BY.has(orderBy)) throw badRequest("orderBy must be one of createdAt, title, updatedAt", "VALIDATION");
    if (order !== "asc" && order !== "desc") throw badRequest("order must be asc or desc", "VALIDATION");
    const archived = filterBy(q.get("includeArchived") ?? "exclude", (s) => Boolean(s.archivedAt), "includeArchived");
    const deleted = filterBy(q.get("includeDeleted") ?? "exclude", (s) => Boolean(s.deletedAt), "includeDeleted");
    const inFolders = filterBy(
      q.get("includeSessionsInFolders") ?? "include",
      (s) => s.folderId !== null,
      "includeSessionsInFolders",
    );
    const search = (q.get("search") ?? "").trim().toLowerCase();
    if (search.length > 200) throw badRequest("search must be at most 200 characters", "VALIDATION");

    // With folders included, the visible sessions of folders shared with the user come too.
    const folderSetting = q.get("includeSessionsInFolders") ?? "include";
    const others = folderSetting !== "exclude";
    const nowMs = ctx.now();
    const visibleInFolder = (s) =>
      s.folderId !== null &&
      isVisible(s, nowMs) &&
      folderRole(ctx.state, ctx.state.folders.get(s.folderId), user.id) !== null;
    const mine = (s) => s.userId === user.id || (others && visibleInFolder(s));
    let list = [...ctx.state.sessions.values()].filter((s) => mine(s) && archived(s) && deleted(s) && inFolders(s));
    if (search) list = list.filter((s) => s.title.toLowerCase().includes(search));
    const dir = order === "asc" ? 1 : -1;
    list.sort((a, b) => (a[orderBy] < b[orderBy] ? -dir : a[orderBy] > b[orderBy] ? dir : 0));

    const total = list.length;
    const lastPage = Math.max(1, Math.ceil(total / perPage));
    const start = (currentPage - 1) * perPage;
    const page = list.slice(start, start + perPage);
    // Folders the user may read that hold a visible session whose title matches.
    const matchingFolderIds = search
      ? [...ctx.state.folders.values()]
          .filter((f) => !f.deletedAt && folderRole(ctx.state, f, user.id))
          .filter((f) =>
            [...ctx.state.sessions.values()].some(
              (s) =>
                s.folderId === f.id &&
                isVisible(s, nowMs) &&
                canReadSession(ctx.state, s, user.id) &&
                s.title.toLowerCase().includes(search),
            ),
          )
          .map((f) => f.id)
      : [];
    return ok(page.map(wireSession), {
      pagination: {
        total,
        perPage,
        currentPage,
        lastPage,
        from: page.length ? start + 1 : 0,
        to: start + page.length,
        prevPage: currentPage > 1 ? currentPage - 1 : null,
        nextPage: currentPage < lastPage ? currentPage + 1 : null,
      },
      matchingFolderIds,
    });
  });

  router.post("/self/sessions", (ctx) => {
    const user = ctx.user();
    const f = fields(ctx.body);
    const title = f.string("title", { max: 500 });
    const localSessionId = f.string("localSessionId", { max: 80 });
    if (!ID.test(localSessionId))
      throw badRequest("localSessionId must be 1 to 80 letters, digits or hyphens", "VALIDATION");
    const folderId = f.string("folderId", { optional: true, nullable: true, max: 80 }) ?? null;
    if (folderId !== null) {
      const role = folderRole(ctx.state, ctx.state.folders.get(folderId), user.id);
      if (role !== "owner" && role !== "author") throw forbidden("You may not add sessions to this folder");
    }
    if (ctx.state.sessions.has(localSessionId))
      throw conflict("A session with this id already exists", "SESSION_EXISTS");
    const t = new Date(ctx.now()).toISOString();
    const session = {
      id: localSessionId,
      userId: user.id,
      title,
      createdAt: t,
      updatedAt: t,
      originalCreatedAt: t,
      deletedAt: null,
      archivedAt: null,
      isShared: false,
      folderId,
      noteTakerId: null,
      kestrumHardwareId: null,
      uploads: [],
      orders: [],
    };
    ctx.state.sessions.set(session.id, session);
    return created(wireSession(session));
  });

  router.get("/self/sessions/assigned-sessions", (ctx) => {
    const user = ctx.user();
    const asCaptioner = ctx.query.get("isCaptioner") === "true";
    const asNoteTaker = ctx.query.get("isNotetaker") === "true";
    const tasks = ctx.state.tasks
      .filter((t) => (asCaptioner && t.captionerId === user.id) || (asNoteTaker && t.notetakerId === user.id))
      .map((t) => structuredClone(t.task));
    return ok({ calendar_tasks: tasks });
  });

  router.get("/self/sessions/list/notetaker", (ctx) => {
    const user = ctx.user();
    const list = [...ctx.state.sessions.values()]
      .filter((s) => s.noteTakerId === user.id && !s.deletedAt)
      .map((s) => {
        const order = s.orders.find((o) => o.orderType === "pro-notes" && o.noteTakerId === user.id);
        return {
          ...wireSession(s),
          orderId: order?.id ?? null,
          orderStatus: order?.orderStatus ?? null,
          orderOptions: order?.orderOptions ?? { turnaroundTime: 48 },
        };
      });
    return ok(list);
  });

  router.get("/self/sessions/:id", (ctx) => {
    const user = ctx.user();
    const session = findSession(ctx);
    if (!canReadSession(ctx.state, session, user.id)) throw forbidden("You do not have access to this session");
    return ok(wireSessionDetail(session));
  });

  router.put("/self/sessions/:id", (ctx) => {
    const { user, session, asFolderOwner } = ownedOrInOwnedFolder(ctx);
    const f = fields(ctx.body);
    if (asFolderOwner && (Object.keys(f.raw).some((k) => k !== "folderId") || f.raw.folderId !== null)) {
      throw forbidden("The folder's owner may only take the session out of the folder");
    }
    const title = f.string("title", { optional: true, max: 500 });
    if (title !== undefined && !title.trim()) throw badRequest("title must not be empty", "VALIDATION");
    let folderId;
    if (f.has("folderId")) {
      folderId = f.string("folderId", { nullable: true, max: 80 });
      if (folderId !== null) {
        const role = folderRole(ctx.state, ctx.state.folders.get(folderId), user.id);
        if (!role) throw notFound("Folder");
        if (role === "viewer") throw forbidden("You may not add sessions to this folder");
      }
    }
    if (title !== undefined) session.title = title;
    if (folderId !== undefined) session.folderId = folderId;
    session.updatedAt = new Date(ctx.now()).toISOString();
    return ok(wireSession(session));
  });

  router.put("/self/sessions/:id/archive", (ctx) => {
    const { session } = ownedOrInOwnedFolder(ctx);
    session.archivedAt = new Date(ctx.now()).toISOString();
    session.updatedAt = session.archivedAt;
    return ok(wireSession(session));
  });

  router.put("/self/sessions/:id/unarchive", (ctx) => {
    const { session } = ownSession(ctx);
    session.archivedAt = null;
    session.updatedAt = new Date(ctx.now()).toISOString();
    return ok(wireSession(session));
  });

  const noteTakerInfo = (ctx) => {
    const task = ctx.state.tasks.find((t) => t.task.id === ctx.params.id);
    return ok(task ? structuredClone(task.info) : { calendar_tasks_by_pk: null });
  };
  router.get("/self/sessions/:id/notetaker-info", (ctx) => {
    const user = ctx.user();
    if (
      !isNoteTakerUser(user) &&
      !ctx.state.tasks.some(
        (t) => t.task.id === ctx.params.id && (t.captionerId === user.id || t.notetakerId === user.id),
      )
    ) {
      throw forbidden("Only the assigned captioner or note-taker may read this");
    }
    return noteTakerInfo(ctx);
  });
  // The guest join page reads this without signing in.
  router.get("/sessions/:id/notetaker-info", noteTakerInfo);
}
