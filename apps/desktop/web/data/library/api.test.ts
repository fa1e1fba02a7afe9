import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import { demoUserId, freshClient, startTestStandin, storeTokensFor, waitFor, type Standin } from "@shell/test/standin";
import {
  archiveFolder,
  createRemoteFolder,
  getFolder,
  isArchivedFolder,
  listFolders,
  listFoldersWithCounts,
  looseBoolean,
  shareFolder,
  unarchiveFolder,
  unshareFolder,
  updateFolder,
} from "./folders";
import {
  grantFolderAccess,
  inviteStudents,
  isGrantSuccess,
  listFolderAuthors,
  listFolderViewers,
  revokeFolderAccess,
  searchCollaborators,
  searchStudents,
} from "./people";

const logs = vi.hoisted(() => [] as { name: string; level: string; message: string }[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logs.push({ name, level, message });
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
const logged = (level: string, name?: string) => logs.filter((l) => l.level === level && (!name || l.name === name));

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  freshClient(standin, { reseed: true });
  logs.length = 0;
  await storeTokensFor(standin, "instructor");
});

const day = 86_400_000;
const iso = (ms: number) => new Date(ms).toISOString();
const folder = (extra: Record<string, unknown> = {}) => ({
  id: "f-1",
  title: "Biology",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
  archivedAt: null,
  deletedAt: null,
  ...extra,
});
const folderSession = (id: string, archivedAt: string | null) => ({
  id,
  title: id,
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
  deletedAt: null,
  archivedAt,
  originalCreatedAt: "2026-01-01T00:00:00.000Z",
  folderId: "f-1",
});
/** Answers the next request of `path` with this body. */
const answer = (path: string, data: unknown, extra: Record<string, unknown> = {}, method = "GET") =>
  standin.control.addRule({ method, path, status: 200, body: { status: "success", data, ...extra } });
const lastPath = (prefix: string) => {
  const entry = standin.control.requests({ path: `${prefix}*` }).at(-1)!;
  return `${entry.path}${entry.search ?? ""}`;
};

describe("loose booleans", () => {
  it.each([
    [1, true],
    ["1", true],
    ["true", true],
    [true, true],
    [7, true],
    [0, false],
    ["0", false],
    ["false", false],
    ["", false],
    [null, false],
    [undefined, false],
    [false, false],
  ])("%j reads as %s", (value, expected) => {
    expect(z.object({ v: looseBoolean }).parse(value === undefined ? {} : { v: value }).v).toBe(expected);
  });

  it.each([["yes"], ["TRUE"], [{}]])("%j fails the whole answer", async (value) => {
    answer("/self/folders/list", [folder({ isShared: value })]);
    await expect(listFolders()).rejects.toThrow(/schema/);
    expect(logged("error", "Folders")).toHaveLength(1);
  });
});

describe("folder answers", () => {
  it.each([
    ["null authors", { authors: null }],
    ["null sharedWithCount", { sharedWithCount: null }],
    ["an unknown role", { myAccessRole: "admin" }],
    ["a missing archivedAt", { archivedAt: undefined }],
  ])("%s fails the answer; nothing is mapped in part", async (_name, extra) => {
    answer("/self/folders/list", [folder({ id: "ok" }), folder(extra)]);
    await expect(listFolders()).rejects.toThrow();
    expect(logged("error", "Folders")).toHaveLength(1);
  });

  it("reads absent members as their defaults, and any meta, null included, is ignored", async () => {
    answer("/self/folders/list", [folder({ sharedBy: null })], { meta: null });
    const [f] = await listFolders();
    expect(f).toMatchObject({
      localId: "f-1",
      remoteId: "f-1",
      sharedBy: null,
      authors: [],
      myAccessRole: null,
      remoteIsShared: false,
    });
    expect(f).not.toHaveProperty("sharedWithCount");
    answer("/self/folders/list", [folder({ sharedWithCount: 3, authors: [{ fullName: "A" }, { fullName: "B" }] })], {
      meta: "x",
    });
    expect((await listFolders())[0]).toMatchObject({ sharedWithCount: 3, authors: ["A", "B"] });
  });

  it("maps the detail's sessions without uploads and keeps the service's order", async () => {
    answer("/self/folders/f-1", { ...folder(), sessions: [folderSession("s2", null), folderSession("s1", null)] });
    const d = await getFolder("f-1");
    expect(d.sessions.map((s) => s.localId)).toEqual(["s2", "s1"]);
    expect(d.sessions[0]).toMatchObject({ remoteId: "s2", remoteIsShared: false, folderId: "f-1", uploads: [] });
  });

  it("counts a shared folder's visible sessions only, an unshared one all", async () => {
    const now = Date.now();
    const sessions = [
      folderSession("past", iso(now - day)),
      folderSession("future", iso(now + 7 * day)),
      folderSession("empty", ""),
    ];
    for (const [isShared, count] of [
      [true, 2],
      [false, 3],
    ] as const) {
      answer("/self/folders/list", [folder({ isShared })]);
      answer("/self/folders/f-1", { ...folder({ isShared }), sessions });
      const [f] = await listFoldersWithCounts();
      expect(f!.sessionCount).toBe(count);
    }
  });

  it("takes the role from the detail when it has one; only a changed folder becomes the owner's", async () => {
    answer("/self/folders/list", [folder(), folder({ id: "f-2" })]);
    answer("/self/folders/f-1", { ...folder({ myAccessRole: "author" }), sessions: [] });
    answer("/self/folders/f-2", { ...folder({ id: "f-2" }), sessions: [] });
    const [a, b] = await listFoldersWithCounts();
    expect(a!.myAccessRole).toBe("author");
    expect(b!.myAccessRole).toBeNull();
    answer("/self/folders/f-2", folder({ id: "f-2" }), {}, "PUT");
    expect((await updateFolder({ remoteFolderId: "f-2", title: "New" })).myAccessRole).toBe("owner");
    expect(standin.control.requests({ method: "PUT", path: "/self/folders/f-2" }).at(-1)!.body).toEqual({
      title: "New",
    });
  });

  it("a failed detail counts 0 with one warning; the rest still count", async () => {
    const list = await listFolders();
    const mechanics = list.find((f) => f.title === "Mechanics lectures")!;
    standin.control.addRule({ path: `/self/folders/${mechanics.localId}`, status: 500 });
    const counted = await listFoldersWithCounts();
    expect(counted.map((f) => f.title)).toEqual(list.map((f) => f.title));
    expect(counted.find((f) => f.localId === mechanics.localId)).toMatchObject({
      sessionCount: 0,
      myAccessRole: "owner",
    });
    expect(logged("warn", "Folders").map((l) => l.message)).toEqual(["Failed to fetch session count for folder"]);
  });

  it("a held detail ends at the time-out while its answer is still held", async () => {
    const mechanics = (await listFolders()).find((f) => f.title === "Mechanics lectures")!;
    standin.control.addRule({ path: `/self/folders/${mechanics.localId}`, hold: "stuck" });
    const result = listFoldersWithCounts({ detailTimeoutMs: 50 });
    await waitFor(() => standin.control.heldCount("stuck") === 1, "the held detail");
    const counted = await result;
    expect(standin.control.heldCount("stuck")).toBe(1);
    expect(counted.find((f) => f.localId === mechanics.localId)!.sessionCount).toBe(0);
    expect(counted.find((f) => f.title === "Mechanics lectures")).toBeDefined();
    standin.control.release("stuck");
  });

  it("an empty list asks for no detail", async () => {
    answer("/self/folders/list", []);
    expect(await listFoldersWithCounts()).toEqual([]);
    expect(
      standin.control.requests({ path: "/self/folders/*" }).filter((r) => r.path !== "/self/folders/list"),
    ).toEqual([]);
  });

  it("creates with the service's id, sends isShared only when given, and shares, unshares, archives and restores", async () => {
    const made = await createRemoteFolder({ title: "Optics", localFolderId: "11111111-2222-4333-8444-555555555555" });
    expect(standin.control.requests({ method: "POST", path: "/self/folders" })[0]!.body).toEqual({
      title: "Optics",
      localFolderId: "11111111-2222-4333-8444-555555555555",
    });
    expect(made.localId).not.toBe("11111111-2222-4333-8444-555555555555");
    expect(made).toMatchObject({ remoteId: made.localId, myAccessRole: "owner" });
    expect((await shareFolder(made.localId)).remoteIsShared).toBe(true);
    expect((await unshareFolder(made.localId)).remoteIsShared).toBe(false);
    await archiveFolder(made.localId);
    expect(standin.state.folders.get(made.localId)!.archivedAt).not.toBeNull();
    standin.control.addRule({ method: "PUT", path: `/self/folders/${made.localId}/unarchive`, status: 204 });
    await unarchiveFolder(made.localId);
    standin.control.addRule({ method: "PUT", path: `/self/folders/${made.localId}/archive`, status: 200, rawBody: "" });
    await expect(archiveFolder(made.localId)).resolves.toBeUndefined();
  });

  it("percent-encodes folder ids in every path", async () => {
    standin.control.addRule({ path: "*", status: 404, times: null });
    const id = "../a/b?c";
    for (const call of [
      () => getFolder(id),
      () => updateFolder({ remoteFolderId: id, title: "x" }),
      () => shareFolder(id),
      () => archiveFolder(id),
      () => unarchiveFolder(id),
    ]) {
      await expect(call()).rejects.toMatchObject({ status: 404 });
      expect(lastPath("/self/folders/")).toMatch(/^\/self\/folders\/..%2Fa%2Fb%3Fc(\/|$)/);
    }
  });

  it("treats any archive time, a future one too, as archived", () => {
    expect(isArchivedFolder({ remoteArchivedAt: iso(Date.now() + day) })).toBe(true);
    expect(isArchivedFolder({ remoteArchivedAt: "" })).toBe(false);
  });
});

describe("people and access", () => {
  const ids = { a: "0f0e0d0c-0b0a-4909-8808-070605040302", B: "ABCDEF01-2345-4678-9ABC-DEF012345678" };

  it.each([
    ["no options, no question mark", {}, "/self/students"],
    ["two words then a cursor", { query: "a b", cursor: "c1" }, "/self/students?q=a+b&cursor=c1"],
    ["the query is sent untrimmed", { query: " a " }, "/self/students?q=+a+"],
    ["UUIDs joined by %2C", { userIds: [ids.a, ids.B] }, `/self/students?userIds=${ids.a}%2C${ids.B}`],
    ["malformed and empty ids dropped", { userIds: ["x", "", ids.B, `${ids.a}x`] }, `/self/students?userIds=${ids.B}`],
    ["no UUID left, no parameter", { userIds: ["nope"] }, "/self/students"],
    [
      "at most 100 ids, the first ones",
      { userIds: Array.from({ length: 2500 }, (_, i) => `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`) },
      `/self/students?userIds=${Array.from({ length: 100 }, (_, i) => `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`).join("%2C")}`,
    ],
  ])("student search: %s", async (_name, options, expected) => {
    standin.control.addRule({
      path: "/self/students",
      status: 200,
      body: { status: "success", data: { students: [], nextCursor: null } },
    });
    await searchStudents(options);
    expect(lastPath("/self/students")).toBe(expected);
  });

  it("searches the stand-in's organisation page by page", async () => {
    await fetch(`${standin.url}/__standin/config`, {
      method: "PUT",
      headers: { "Content-Type": "application/json" },
      body: '{"peoplePageSize":2}',
    });
    const first = await searchStudents({ query: "" });
    expect(first.students).toHaveLength(2);
    const second = await searchStudents({ cursor: first.nextCursor! });
    expect(second.students.map((s) => s.userId)).not.toContain(first.students[0]!.userId);
    await expect(searchStudents({ query: "x", cursor: first.nextCursor! })).rejects.toMatchObject({ status: 400 });
    expect((await searchCollaborators({ query: "MENTOR" })).students.map((s) => s.lastName)).toEqual(["Mentor"]);
    await fetch(`${standin.url}/__standin/reset`, { method: "POST" });
  });

  it.each([
    ["a student without email", { students: [{ userId: "u", firstName: "a", lastName: "b" }], nextCursor: null }],
    ["a page without nextCursor", { students: [] }],
  ])("a people page with %s fails", async (_name, data) => {
    answer("/self/students", data);
    await expect(searchStudents()).rejects.toThrow(/schema/);
  });

  it("access listings: role=author before the cursor, ids encoded, absent members defaulted", async () => {
    const page = { grants: [] };
    answer("/self/folders/a%2Fb/access", page);
    expect(await listFolderViewers("a/b")).toEqual({ grants: [], nextCursor: null, totalCount: 0 });
    expect(lastPath("/self/folders/")).toBe("/self/folders/a%2Fb/access");
    answer("/self/folders/a%2Fb/access", page);
    await listFolderAuthors("a/b", "c 1");
    expect(lastPath("/self/folders/")).toBe("/self/folders/a%2Fb/access?role=author&cursor=c+1");
    answer("/self/folders/f/access", {
      grants: [{ userId: "u", firstName: "a", lastName: "b", email: "e", createdAt: "t", role: "owner" }],
    });
    await expect(listFolderViewers("f")).rejects.toThrow(/schema/);
  });

  it("grants and revokes on the stand-in; unknown results are no success", async () => {
    const mechanics = (await listFolders()).find((f) => f.title === "Mechanics lectures")!;
    const bea = [...standin.state.users.values()].find((u) => u.lastName === "Archer")!.id;
    const { results } = await grantFolderAccess(mechanics.localId, [{ userId: bea }]);
    expect(results).toEqual([{ userId: bea, result: "granted" }]);
    expect(standin.control.requests({ method: "POST" }).at(-1)!.body).toEqual({
      grants: [{ userId: bea }],
      role: "viewer",
    });
    expect((await listFolderViewers(mechanics.localId)).grants.map((g) => g.userId)).toContain(bea);
    await revokeFolderAccess(mechanics.localId, bea);
    await expect(revokeFolderAccess(mechanics.localId, bea)).rejects.toMatchObject({ status: 404 });
    await revokeFolderAccess(mechanics.localId, demoUserId(standin, "student")).catch(() => undefined);
    expect(lastPath("/self/folders/")).toBe(
      `/self/folders/${mechanics.localId}/access/${demoUserId(standin, "student")}`,
    );

    answer(
      `/self/folders/${mechanics.localId}/access`,
      { results: [{ userId: "u1", result: "denied" }, { userId: "u2" }] },
      {},
      "POST",
    );
    const odd = await grantFolderAccess(mechanics.localId, [{ userId: "u1" }, { userId: "u2" }], "author");
    expect(odd.results.map((r) => r.result)).toEqual(["unknown", "unknown"]);
    expect(odd.results.some((r) => isGrantSuccess(r.result))).toBe(false);
    expect(["granted", "regranted", "already_shared"].every((r) => isGrantSuccess(r as never))).toBe(true);
  });

  it("invites against the stand-in and reads each welcome-mail outcome", async () => {
    const sent = await inviteStudents({ students: [{ email: "new@x.test", firstName: "N", lastName: "P" }] });
    expect(sent.results[0]).toMatchObject({ status: "invited", student: { email: "new@x.test" } });
    expect(sent.welcomeEmails).toEqual({ status: "sent" });

    const invite = () => inviteStudents({ students: [{ email: "e@x.test", firstName: "a", lastName: "b" }] });
    const cases: [unknown, unknown][] = [
      [undefined, { status: "sent" }],
      [{ status: "bounced" }, { status: "unknown" }],
      [
        { status: "partial", skipped: 2 },
        { status: "partial", skipped: 2 },
      ],
    ];
    for (const [welcomeEmails, expected] of cases) {
      answer("/self/students/invite", { results: [], welcomeEmails }, {}, "POST");
      expect((await invite()).welcomeEmails).toEqual(expected);
    }
    for (const bad of [
      { results: [], welcomeEmails: { status: "partial", skipped: -1 } },
      { results: [], welcomeEmails: null },
      { results: [{ email: "e", status: "invited" }] },
      { results: [{ email: "e", status: "error", message: null }] },
      { results: [{ email: "e" }] },
    ]) {
      answer("/self/students/invite", bad, {}, "POST");
      await expect(invite()).rejects.toThrow(/schema/);
    }
    answer("/self/students/invite", { results: [{ email: "q@x", status: "queued" }] }, {}, "POST");
    expect((await invite()).results).toEqual([{ email: "q@x", status: "unknown" }]);
  });
});
