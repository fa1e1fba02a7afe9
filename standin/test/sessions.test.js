import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";

test("the paged list filters, sorts, searches and paginates the user's own sessions", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login();
  const q =
    "perPage=3&currentPage=2&orderBy=createdAt&order=desc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude";
  const r = await call("GET", `/self/sessions/list?${q}`, { token });
  assert.equal(r.status, 200);
  assert.equal(r.body.status, "success");
  assert.deepEqual(r.body.meta.pagination, {
    total: 7,
    perPage: 3,
    currentPage: 2,
    lastPage: 3,
    from: 4,
    to: 6,
    prevPage: 1,
    nextPage: 3,
  });
  const dates = r.body.data.map((x) => x.createdAt);
  assert.deepEqual(dates, [...dates].sort().reverse());
  assert.ok(r.body.data.every((x) => x.folderId === null && !x.archivedAt && !x.deletedAt));

  // Matching folders are those holding a matching session, not those with a matching title.
  const search = await call("GET", "/self/sessions/list?perPage=20&currentPage=1&search=physics", { token });
  assert.deepEqual(search.body.data, []);
  assert.deepEqual(search.body.meta.matchingFolderIds, []);
  const vectors = await call("GET", "/self/sessions/list?perPage=20&currentPage=1&search=vectors", { token });
  assert.deepEqual(vectors.body.meta.matchingFolderIds, [
    [...s.state.folders.values()].find((f) => f.title === "Physics 101").id,
  ]);

  const bad = await call("GET", "/self/sessions/list?perPage=0", { token });
  assert.equal(bad.status, 400);
});

test("sessions are created under the client's id; a repeat is a conflict; others' sessions are refused", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const other = await login("notetaker");
  const id = "4f7d2a9e-1c3b-4e5f-8a6b-7c8d9e0f1a2b";
  const made = await call("POST", "/self/sessions", {
    token: student.accessToken,
    body: { title: "New", localSessionId: id },
  });
  assert.equal(made.status, 201);
  assert.equal(made.body.data.id, id);
  assert.equal(
    (await call("POST", "/self/sessions", { token: student.accessToken, body: { title: "New", localSessionId: id } }))
      .status,
    409,
  );
  assert.equal((await call("GET", `/self/sessions/${id}`, { token: other.accessToken })).status, 403);
  assert.equal(
    (await call("PUT", `/self/sessions/${id}`, { token: other.accessToken, body: { title: "x" } })).status,
    403,
  );
  assert.equal((await call("GET", "/self/sessions/no-such-id", { token: student.accessToken })).status, 404);
  const bad = await call("POST", "/self/sessions", {
    token: student.accessToken,
    body: { title: "x", localSessionId: "../etc" },
  });
  assert.equal(bad.status, 400);
  const renamed = await call("PUT", `/self/sessions/${encodeURIComponent(id)}`, {
    token: student.accessToken,
    body: { title: "Renamed" },
  });
  assert.equal(renamed.body.data.title, "Renamed");
});

test("roles: only instructors create shared folders; folder lists carry the access role", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const instructor = await login("instructor");
  const body = { title: "Shared", localFolderId: "9a8b7c6d-0000-4000-8000-000000000001", isShared: true };
  assert.equal((await call("POST", "/self/folders", { token: student.accessToken, body })).status, 403);
  const made = await call("POST", "/self/folders", { token: instructor.accessToken, body });
  assert.equal(made.status, 201);
  assert.equal(made.body.data.myAccessRole, "owner");
  assert.notEqual(made.body.data.id, body.localFolderId);

  const list = await call("GET", "/self/folders/list", { token: student.accessToken });
  const roles = Object.fromEntries(list.body.data.map((f) => [f.title, f.myAccessRole]));
  assert.deepEqual(roles, {
    "Physics 101": "owner",
    "History notes": "owner",
    "Last term": "owner",
    "Mechanics lectures": "viewer",
  });
  const shared = list.body.data.find((f) => f.title === "Mechanics lectures");
  assert.equal(shared.sharedBy.fullName, "Robin Teacher");
  const detail = await call("GET", `/self/folders/${shared.id}`, { token: student.accessToken });
  assert.equal(detail.body.data.sessions.length, 3);
});

test("uploads: bookmarks, voices and the media address for readers only", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const list = await call("GET", "/self/sessions", { token: student.accessToken });
  const upload = list.body.data[0].uploads[0];
  const voices = await call("GET", `/self/uploads/${upload.id}/voices/list`, { token: student.accessToken });
  assert.deepEqual(
    voices.body.data.voices.map((v) => [v.voiceId, v.status]),
    [
      ["default", "ready"],
      ["aria", "not-generated"],
    ],
  );
  const track = await call("GET", `/self/uploads/${upload.id}/voices/default`, { token: student.accessToken });
  assert.ok(track.body.data.alignmentJson.length > 0);
  assert.equal(
    (await call("GET", `/self/uploads/${upload.id}/voices/aria`, { token: student.accessToken })).body.data,
    null,
  );
  const url = await call("GET", `/self/uploads/${upload.id}/get-presigned-url`, { token: student.accessToken });
  assert.match(url.body.data, /^http:\/\//);
  const media = await fetch(url.body.data);
  assert.equal(media.status, 200);
  assert.equal(media.headers.get("content-type"), "audio/wav");
  assert.equal(
    Buffer.from(await media.arrayBuffer())
      .subarray(0, 4)
      .toString("ascii"),
    "RIFF",
  );
  const stale = await fetch(url.body.data.replace(/expires=\d+/, "expires=1"));
  assert.equal(stale.status, 404);
  const notetaker = await login("notetaker");
  assert.equal(
    (await call("GET", `/self/uploads/${upload.id}/bookmarks`, { token: notetaker.accessToken })).status,
    403,
  );
});
