import { badRequest, conflict, created, fields, forbidden, notFound, ok } from "../http.js";
import { folderRole, isInstructorUser } from "./access.js";
import { revokeAllGrants } from "./people.js";

const fullName = (state, userId) => {
  const u = state.users.get(userId);
  return u ? [u.firstName, u.lastName].filter(Boolean).join(" ") : "Unknown";
};

/** The folder as the service sends it to this user. */
export function wireFolder(state, folder, userId) {
  const role = folderRole(state, folder, userId);
  const { ownerId, members, ...rest } = folder;
  const received = role !== "owner";
  return {
    ...structuredClone(rest),
    sharedBy: received ? { fullName: fullName(state, ownerId) } : null,
    authors: [ownerId, ...members.filter((m) => m.role === "author").map((m) => m.userId)].map((id) => ({
      fullName: fullName(state, id),
    })),
    sharedWithCount: members.length,
    myAccessRole: role,
  };
}

function readable(ctx) {
  const user = ctx.user();
  const folder = ctx.state.folders.get(ctx.params.id);
  if (!folder || folder.deletedAt) throw notFound("Folder");
  const role = folderRole(ctx.state, folder, user.id);
  if (!role) throw forbidden("You do not have access to this folder");
  return { user, folder, role };
}

function owned(ctx) {
  const r = readable(ctx);
  if (r.role !== "owner") throw forbidden("Only the owner may change this folder");
  return r;
}

export function registerFolderRoutes(router) {
  router.get("/self/folders/list", (ctx) => {
    const user = ctx.user();
    const list = [...ctx.state.folders.values()].filter((f) => !f.deletedAt && folderRole(ctx.state, f, user.id));
    return ok(list.map((f) => wireFolder(ctx.state, f, user.id)));
  });

  router.get("/self/folders/:id", (ctx) => {
    const { user, folder } = readable(ctx);
    const sessions = [...ctx.state.sessions.values()]
      .filter((s) => s.folderId === folder.id)
      .map((s) => ({
        id: s.id,
        title: s.title,
        createdAt: s.createdAt,
        updatedAt: s.updatedAt,
        deletedAt: s.deletedAt,
        archivedAt: s.archivedAt,
        originalCreatedAt: s.originalCreatedAt,
        folderId: s.folderId,
        isShared: s.isShared,
      }));
    return ok({ ...wireFolder(ctx.state, folder, user.id), sessions });
  });

  router.post("/self/folders", (ctx) => {
    const user = ctx.user();
    const f = fields(ctx.body);
    const title = f.string("title", { min: 1, max: 200 });
    const localFolderId = f.string("localFolderId", { max: 80 });
    if (!/^[A-Za-z0-9-]{1,80}$/.test(localFolderId))
      throw badRequest("localFolderId must be 1 to 80 letters, digits or hyphens", "VALIDATION");
    const isShared = f.boolean("isShared", { optional: true }) ?? false;
    if (isShared && !isInstructorUser(user)) throw forbidden("Only instructors may create shared folders");
    if ([...ctx.state.folders.values()].some((x) => x.localFolderId === localFolderId && x.ownerId === user.id)) {
      throw conflict("A folder with this local id already exists", "FOLDER_EXISTS");
    }
    const t = new Date(ctx.now()).toISOString();
    const folder = {
      id: ctx.state.newId(),
      localFolderId,
      title: title.trim(),
      createdAt: t,
      updatedAt: t,
      archivedAt: null,
      deletedAt: null,
      isShared,
      ownerId: user.id,
      members: [],
    };
    ctx.state.folders.set(folder.id, folder);
    const { localFolderId: _drop, ...wire } = wireFolder(ctx.state, folder, user.id);
    return created(wire);
  });

  router.put("/self/folders/:id", (ctx) => {
    const { user, folder } = owned(ctx);
    const f = fields(ctx.body);
    const title = f.string("title", { optional: true, max: 200 });
    const isShared = f.boolean("isShared", { optional: true });
    if (title !== undefined && !title.trim()) throw badRequest("title must not be empty", "VALIDATION");
    if (isShared && !isInstructorUser(user)) throw forbidden("Only instructors may share folders");
    if (title !== undefined) folder.title = title.trim();
    if (isShared !== undefined) folder.isShared = isShared;
    // Stopping sharing takes back every grant, as the client's text promises.
    if (isShared === false) revokeAllGrants(ctx.state, folder);
    folder.updatedAt = new Date(ctx.now()).toISOString();
    return ok(wireFolder(ctx.state, folder, user.id));
  });

  for (const [action, value] of [
    ["archive", true],
    ["unarchive", false],
  ]) {
    router.put(`/self/folders/:id/${action}`, (ctx) => {
      const { user, folder } = owned(ctx);
      folder.archivedAt = value ? new Date(ctx.now()).toISOString() : null;
      folder.updatedAt = new Date(ctx.now()).toISOString();
      return ok(wireFolder(ctx.state, folder, user.id));
    });
  }
}
