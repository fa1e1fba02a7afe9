import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";

const folderByTitle = (s, title) => [...s.state.folders.values()].find((f) => f.title === title);

test("people search: instructors only, case-blind match, pages bound to their query, named users first", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("instructor");
  const student = await login("student");

  for (const path of ["/self/students", "/self/collaborators"]) {
    assert.equal((await call("GET", path, { token: student.accessToken })).status, 403);
  }
  const all = await call("GET", "/self/students?q=", { token });
  assert.equal(all.status, 200);
  const emails = all.body.data.students.map((x) => x.email);
  assert.ok(emails.includes("student@demo.corvane.test"));
  assert.ok(!emails.includes("mentor@demo.corvane.test"), "instructors are not students");
  assert.equal(all.body.data.nextCursor, null);

  const byCase = await call("GET", "/self/students?q=ARCHER", { token });
  assert.deepEqual(
    byCase.body.data.students.map((x) => x.lastName),
    ["Archer"],
  );
  const byMail = await call("GET", `/self/students?q=${encodeURIComponent("Cruz@Demo")}`, { token });
  assert.deepEqual(
    byMail.body.data.students.map((x) => x.lastName),
    ["Cruz"],
  );

  const colleagues = await call("GET", "/self/collaborators", { token });
  assert.deepEqual(
    colleagues.body.data.students.map((x) => x.email),
    ["mentor@demo.corvane.test"],
  );

  // Pages of 2, walked to the end: every student once; a cursor only opens its own query.
  await fetch(`${s.url}/__standin/config`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ peoplePageSize: 2 }),
  });
  const named = [...s.state.users.values()].find((u) => u.lastName === "Ellis").id;
  const seen = [];
  let cursor = null;
  let first = null;
  do {
    const r = await call(
      "GET",
      `/self/students?userIds=${named}${cursor ? `&cursor=${encodeURIComponent(cursor)}` : ""}`,
      { token },
    );
    assert.equal(r.status, 200);
    first ??= r.body.data.students;
    seen.push(...r.body.data.students.map((x) => x.userId));
    cursor = r.body.data.nextCursor;
  } while (cursor);
  assert.equal(first[0].userId, named, "the named user leads the first page");
  assert.equal(new Set(seen).size, seen.length, "no repeats");
  assert.equal(seen.length, 6);

  const page1 = await call("GET", "/self/students", { token });
  const next = page1.body.data.nextCursor;
  assert.equal(
    (await call("GET", `/self/students?q=a&cursor=${encodeURIComponent(next)}`, { token })).status,
    400,
    "foreign cursor",
  );
  assert.equal(
    (await call("GET", `/self/collaborators?cursor=${encodeURIComponent(next)}`, { token })).status,
    400,
    "another listing's cursor",
  );
  const forged = next.replace(/^./, (c) => (c === "A" ? "B" : "A"));
  assert.equal(
    (await call("GET", `/self/students?cursor=${encodeURIComponent(forged)}`, { token })).status,
    400,
    "forged cursor",
  );
});

test("invitations: 1 to 15 entries, a result per entry, welcome mails as configured", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("instructor");
  const entry = (email) => ({ email, firstName: "New", lastName: "Person" });

  assert.equal((await call("POST", "/self/students/invite", { token, body: { students: [] } })).status, 400);
  const sixteen = Array.from({ length: 16 }, (_, i) => entry(`p${i}@x.test`));
  assert.equal((await call("POST", "/self/students/invite", { token, body: { students: sixteen } })).status, 400);

  const r = await call("POST", "/self/students/invite", {
    token,
    body: {
      students: [
        entry("fresh@x.test"),
        entry("student@demo.corvane.test"),
        { email: "broken", firstName: "A", lastName: "B" },
      ],
    },
  });
  assert.equal(r.status, 200);
  const [invited, already, failed] = r.body.data.results;
  assert.equal(invited.status, "invited");
  assert.equal(invited.student.email, "fresh@x.test");
  assert.equal(already.status, "already_in_org");
  assert.equal(failed.status, "error");
  assert.ok(failed.message);
  assert.deepEqual(r.body.data.welcomeEmails, { status: "sent" });
  const found = await call("GET", "/self/students?q=fresh", { token });
  assert.equal(found.body.data.students.length, 1, "the invited student is now in the organisation");

  const configure = (body) =>
    fetch(`${s.url}/__standin/config`, {
      method: "PUT",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
  for (const [mode, expected] of [
    ["failed", { status: "failed" }],
    ["partial", { status: "partial", skipped: 3 }],
    ["absent", undefined],
  ]) {
    await configure({ welcomeEmails: mode, welcomeEmailsSkipped: 3 });
    const a = await call("POST", "/self/students/invite", { token, body: { students: [entry(`${mode}@x.test`)] } });
    assert.deepEqual(a.body.data.welcomeEmails, expected, mode);
  }
  assert.equal((await configure({ welcomeEmails: "bounced" })).status, 400);
});

test("folder access: who may grant what, results per user, 422 archived, 404 revoke, pages with a total", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const owner = (await login("instructor")).accessToken;
  const folder = folderByTitle(s, "Mechanics lectures");
  const users = [...s.state.users.values()];
  const u = (last) => users.find((x) => x.lastName === last).id;
  const mentor = users.find((x) => x.email === "mentor@demo.corvane.test");
  // The seeded co-instructor is an author of the shared folder.
  const coAuthor = s.auth.issuePair(mentor.id).accessToken;
  const path = `/self/folders/${folder.id}/access`;

  const grant = (token, grants, role) =>
    call("POST", path, { token, body: { grants: grants.map((userId) => ({ userId })), role } });
  const r = await grant(
    owner,
    [
      u("Archer"),
      u("Student"),
      "00000000-0000-4000-8000-000000000000",
      u("Writer"),
      mentor.id,
      s.state.demo.instructor.id,
    ],
    "viewer",
  );
  assert.equal(r.status, 200);
  assert.deepEqual(
    r.body.data.results.map((x) => x.result),
    ["granted", "already_shared", "not_found", "org_mismatch", "not_eligible", "not_eligible"],
  );
  assert.deepEqual(
    (await grant(owner, [u("Brooks")], "author")).body.data.results[0].result,
    "not_eligible",
    "a student is no author",
  );
  assert.equal((await grant(coAuthor, [u("Brooks")], "author")).status, 403, "an author grants viewers only");
  assert.equal((await grant(coAuthor, [u("Brooks")], "viewer")).body.data.results[0].result, "granted");
  assert.equal((await grant((await login("student")).accessToken, [u("Cruz")], "viewer")).status, 403);

  assert.equal((await call("DELETE", `${path}/${u("Archer")}`, { token: owner })).status, 200);
  assert.equal((await call("DELETE", `${path}/${u("Archer")}`, { token: owner })).status, 404);
  assert.equal((await grant(owner, [u("Archer")], "viewer")).body.data.results[0].result, "regranted");

  await fetch(`${s.url}/__standin/config`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ accessPageSize: 2 }),
  });
  const viewers = [];
  let cursor = null;
  let total = null;
  do {
    const page = await call("GET", `${path}${cursor ? `?cursor=${encodeURIComponent(cursor)}` : ""}`, {
      token: coAuthor,
    });
    assert.equal(page.status, 200);
    total = page.body.data.totalCount;
    viewers.push(...page.body.data.grants);
    cursor = page.body.data.nextCursor;
  } while (cursor);
  assert.equal(viewers.length, total);
  assert.ok(viewers.every((g) => g.role === "viewer"));
  const again = await call("GET", path, { token: owner });
  assert.deepEqual(
    again.body.data.grants.map((g) => g.userId),
    viewers.slice(0, 2).map((g) => g.userId),
    "stable order",
  );
  const authors = await call("GET", `${path}?role=author`, { token: owner });
  assert.ok(authors.body.data.grants.some((g) => g.userId === mentor.id));
  assert.equal(
    (await call("GET", path, { token: (await login("student")).accessToken })).status,
    403,
    "viewers do not list access",
  );

  await call("PUT", `/self/folders/${folder.id}/archive`, { token: owner });
  assert.equal((await grant(owner, [u("Dunn")], "viewer")).status, 422);
});

test("stopping sharing revokes every grant; the folder's owner may take out and archive any session", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const owner = (await login("instructor")).accessToken;
  const student = (await login("student")).accessToken;
  const folder = folderByTitle(s, "Mechanics lectures");
  const mentor = [...s.state.users.values()].find((x) => x.email === "mentor@demo.corvane.test");
  const coAuthor = s.auth.issuePair(mentor.id).accessToken;
  const made = await call("POST", "/self/sessions", {
    token: coAuthor,
    body: { title: "Guest lecture", localSessionId: "guest-1", folderId: folder.id },
  });
  assert.equal(made.status, 201);
  assert.equal(
    (await call("PUT", "/self/sessions/guest-1", { token: owner, body: { title: "Renamed" } })).status,
    403,
    "rename stays the author's",
  );
  const out = await call("PUT", "/self/sessions/guest-1", { token: owner, body: { folderId: null } });
  assert.equal(out.status, 200);
  assert.equal(out.body.data.folderId, null);
  await call("PUT", "/self/sessions/guest-1", { token: coAuthor, body: { folderId: folder.id } });
  assert.equal((await call("PUT", "/self/sessions/guest-1/archive", { token: owner })).status, 200);

  assert.equal(
    (await call("PUT", `/self/folders/${folder.id}`, { token: owner, body: { isShared: false } })).status,
    200,
  );
  assert.equal((await call("GET", `/self/folders/${folder.id}`, { token: student })).status, 403);
  assert.equal((await call("GET", `/self/folders/${folder.id}/access`, { token: owner })).body.data.totalCount, 0);
});

test("the session list: up to 1000 a page, shared folders' sessions included, matching folders by session title", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = (await login("student")).accessToken;
  assert.equal((await call("GET", "/self/sessions/list?perPage=1000", { token: student })).status, 200);
  assert.equal((await call("GET", "/self/sessions/list?perPage=1001", { token: student })).status, 400);

  const folder = folderByTitle(s, "Mechanics lectures");
  const only = await call("GET", "/self/sessions/list?perPage=1000&includeSessionsInFolders=only", { token: student });
  const inShared = only.body.data
    .filter((x) => x.folderId === folder.id)
    .map((x) => x.title)
    .sort();
  assert.deepEqual(
    inShared,
    ["Lecture 1: Motion", "Lecture 2: Forces"],
    "a viewer gets the visible sessions with their uploads",
  );
  assert.ok(only.body.data.find((x) => x.folderId === folder.id).uploads.length > 0);
  const excluded = await call("GET", "/self/sessions/list?perPage=1000&includeSessionsInFolders=exclude", {
    token: student,
  });
  assert.ok(excluded.body.data.every((x) => x.folderId === null));

  const forces = await call("GET", "/self/sessions/list?search=forces", { token: student });
  assert.deepEqual(forces.body.meta.matchingFolderIds, [folder.id]);
  const withdrawn = await call("GET", "/self/sessions/list?search=withdrawn", { token: student });
  assert.deepEqual(withdrawn.body.meta.matchingFolderIds, [], "an archived session matches nothing");
  const byFolderTitle = await call("GET", "/self/sessions/list?search=mechanics", { token: student });
  assert.deepEqual(byFolderTitle.body.meta.matchingFolderIds, []);
});

test("seeding a large world is deterministic and pages through", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const seed = (body) =>
    fetch(`${s.url}/__standin/seed`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    }).then((r) => r.json());
  const made = await seed({ folders: 30, sessions: 1200, students: 120, grants: 75 });
  assert.equal(made.data.folders.length, 30);
  assert.equal(made.data.grants, 75);
  const owner = (await login("instructor")).accessToken;
  const list = await call("GET", "/self/folders/list", { token: owner });
  assert.ok(list.body.data.filter((f) => f.title.startsWith("Seeded folder")).length === 30);
  const page = await call("GET", "/self/sessions/list?perPage=1000&includeSessionsInFolders=include", { token: owner });
  assert.equal(page.body.data.length, 1000);
  assert.ok(page.body.meta.pagination.total >= 1200);
  const access = await call("GET", `/self/folders/${made.data.folders[0]}/access`, { token: owner });
  assert.equal(access.body.data.totalCount, 75);
  assert.equal(access.body.data.grants.length, 50);
  const students = await call("GET", "/self/students?q=student0", { token: owner });
  assert.equal(students.body.data.students.length, 20);
  assert.ok(students.body.data.nextCursor);
  assert.equal((await seed({ folders: -1 })).status, "error");
});
