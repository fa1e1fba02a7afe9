import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { withStandin } from "./helpers.js";

const MiB = 1024 * 1024;
const md5 = (b) => createHash("md5").update(b).digest("hex");

async function setup(t, options = {}) {
  let clock = Date.now();
  const { s, call, login } = await withStandin({ now: () => clock, ...options });
  t.after(() => s.close());
  const { accessToken: token } = await login();
  const localSessionId = "6f1d8e5a-2b3c-4d5e-8f90-a1b2c3d4e5f6";
  assert.equal((await call("POST", "/self/sessions", { token, body: { title: "Lab", localSessionId } })).status, 201);
  const body = {
    sessionId: localSessionId,
    type: "cv-desktop-recording",
    duration: 5000,
    mimeType: "audio/mp4",
    fileExtension: "m4a",
    multipart: true,
  };
  const created = await call("POST", "/self/uploads", { token, body });
  assert.equal(created.status, 200);
  const uploadId = created.body.data.id;
  const partUrl = async (partNumber, id = uploadId) =>
    call("POST", `/self/uploads/${encodeURIComponent(id)}/create-multipart-upload-url`, {
      token,
      body: { partNumber },
    });
  const put = async (partNumber, bytes, id = uploadId) => {
    const url = (await partUrl(partNumber, id)).body.data;
    return fetch(url, { method: "PUT", body: bytes });
  };
  const complete = (parts) =>
    call("POST", `/self/uploads/${encodeURIComponent(uploadId)}/complete-multipart-upload`, {
      token,
      body: { parts, compressed: false },
    });
  return {
    s,
    call,
    token,
    body,
    uploadId,
    created,
    partUrl,
    put,
    complete,
    tick: (ms) => (clock += ms),
    localSessionId,
  };
}

test("an upload goes up in parts, is assembled, polled to its abstract and deleted", async (t) => {
  const u = await setup(t);
  assert.ok(u.uploadId);
  assert.ok("multipartUpload" in u.created.body.data);
  const a = Buffer.alloc(5 * MiB, 1);
  const b = Buffer.from("the last part");
  const r1 = await u.put(1, a);
  assert.equal(r1.status, 200);
  assert.equal(r1.headers.get("etag"), `"${md5(a)}"`);
  assert.match(r1.headers.get("access-control-expose-headers"), /ETag/);
  assert.equal(r1.headers.get("access-control-allow-origin"), "*");
  const r2 = await u.put(2, b);
  const done = await u.complete([
    { partNumber: 1, eTag: md5(a) },
    { partNumber: 2, eTag: r2.headers.get("etag") },
  ]);
  assert.equal(done.status, 200);
  const bytes = Buffer.from(await (await fetch(`${u.s.url}/__standin/uploads/${u.uploadId}/bytes`)).arrayBuffer());
  assert.ok(bytes.equals(Buffer.concat([a, b])));

  await fetch(`${u.s.url}/__standin/uploads/config`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ pollsUntilAbstract: 2 }),
  });
  const poll = () => u.call("GET", `/self/uploads/${u.uploadId}`, { token: u.token });
  const first = await poll();
  assert.deepEqual([first.body.data.status, first.body.data.abstract], ["processing", null]);
  const second = await poll();
  assert.equal(second.body.data.status, "completed");
  assert.equal(typeof second.body.data.abstract, "string");

  const session = await u.call("GET", `/self/sessions/${u.localSessionId}`, { token: u.token });
  assert.deepEqual(
    session.body.data.uploads.map((x) => [x.id, x.type, x.mimeType]),
    [[u.uploadId, "cv-desktop-recording", "audio/mp4"]],
  );
  assert.equal((await u.call("DELETE", `/self/uploads/${u.uploadId}`, { token: u.token })).status, 204);
  assert.equal((await poll()).status, 404);
});

test("the creation body is checked field by field and the session must be the caller's", async (t) => {
  const u = await setup(t);
  for (const [change, field] of [
    [{ type: "cv-other" }, null],
    [{ duration: undefined }, "duration"],
    [{ duration: "5" }, "duration"],
    [{ multipart: false }, null],
    [{ mimeType: 3 }, "mimeType"],
    [{ fileSize: -1 }, "fileSize"],
    [{ sessionId: undefined }, "sessionId"],
  ]) {
    const r = await u.call("POST", "/self/uploads", { token: u.token, body: { ...u.body, ...change } });
    assert.equal(r.status, 400, JSON.stringify(change));
    if (field) assert.equal(r.body.field, field);
  }
  const teacher = await u.call("POST", "/auth/login", {
    body: { email: "instructor@demo.corvane.test", password: "Corvane-demo-1" },
  });
  const other = await u.call("POST", "/self/uploads", { token: teacher.body.data.accessToken, body: u.body });
  assert.equal(other.status, 403);
  const none = await u.call("POST", "/self/uploads", { token: u.token, body: { ...u.body, sessionId: "nope" } });
  assert.equal(none.status, 404);
});

test("part addresses: numbers 1 to 9,500, signed, expiring; bodies up to 15 MiB", async (t) => {
  const u = await setup(t);
  for (const n of [0, 9_501, 1.5, "2", null]) assert.equal((await u.partUrl(n)).status, 400, String(n));
  const url = new URL((await u.partUrl(9_500)).body.data);
  assert.equal(url.pathname, `/__parts/${u.uploadId}`);
  assert.equal(url.searchParams.get("partNumber"), "9500");

  const forged = new URL(url);
  forged.searchParams.set("partNumber", "9499");
  assert.equal((await fetch(forged, { method: "PUT", body: "x" })).status, 403);
  const badSig = new URL(url);
  badSig.searchParams.set("sig", "0".repeat(64));
  assert.equal((await fetch(badSig, { method: "PUT", body: "x" })).status, 403);
  const otherUpload = new URL(url);
  otherUpload.pathname = "/__parts/another";
  assert.equal((await fetch(otherUpload, { method: "PUT", body: "x" })).status, 403);

  assert.equal((await u.put(1, Buffer.alloc(15 * MiB))).status, 200);
  const big = await u.put(2, Buffer.alloc(15 * MiB + 1));
  assert.equal(big.status, 400);

  const soon = (await u.partUrl(3)).body.data;
  u.tick(15 * 60_000);
  assert.equal((await fetch(soon, { method: "PUT", body: "x" })).status, 403);
});

test("completion needs ascending, complete parts with their tags; refusals keep the stored parts", async (t) => {
  const u = await setup(t);
  const other = await u.call("POST", "/self/uploads", { token: u.token, body: u.body });
  const a = Buffer.alloc(5 * MiB, 7);
  const b = Buffer.from("tail");
  await u.put(1, a);
  await u.put(2, b);
  const otherTail = Buffer.from("other");
  await u.put(3, otherTail, other.body.data.id);
  const ok1 = { partNumber: 1, eTag: md5(a) };
  const ok2 = { partNumber: 2, eTag: `"${md5(b)}"` };
  for (const parts of [
    [],
    [ok2, ok1],
    [ok1, { partNumber: "2", eTag: md5(b) }],
    [ok1, { ...ok2, eTag: md5(Buffer.from("forged")) }],
    [ok1, ok2, { partNumber: 3, eTag: md5(otherTail) }],
    [{ partNumber: 2, eTag: md5(b) }],
  ]) {
    assert.equal((await u.complete(parts)).status, 400, JSON.stringify(parts));
  }
  const listed = await (await fetch(`${u.s.url}/__standin/uploads`)).json();
  const mine = listed.data.find((x) => x.id === u.uploadId);
  assert.deepEqual(
    mine.parts.map((p) => p.partNumber),
    [1, 2],
  );
  assert.equal((await u.complete([ok1, ok2])).status, 200);
  assert.equal((await u.complete([ok1, ok2])).status, 400, "a second completion");
});

test("a small part before the last one is refused at completion", async (t) => {
  const u = await setup(t);
  const r1 = await u.put(1, Buffer.from("small"));
  const r2 = await u.put(2, Buffer.from("tail"));
  const r = await u.complete([
    { partNumber: 1, eTag: r1.headers.get("etag") },
    { partNumber: 2, eTag: r2.headers.get("etag") },
  ]);
  assert.equal(r.status, 400);
});

test("answer rules match a part by its number and may leave out the ETag", async (t) => {
  const u = await setup(t);
  u.s.control.addRule({ method: "PUT", path: "/__parts/*", query: { partNumber: 2 }, status: 500, times: 1 });
  u.s.control.addRule({ method: "PUT", path: "/__parts/*", query: { partNumber: 3 }, omitEtag: true });
  assert.equal((await u.put(1, Buffer.from("a"))).status, 200);
  assert.equal((await u.put(2, Buffer.from("b"))).status, 500);
  assert.equal((await u.put(2, Buffer.from("b"))).status, 200);
  const noTag = await u.put(3, Buffer.from("c"));
  assert.equal(noTag.status, 200);
  assert.equal(noTag.headers.get("etag"), null);
});
