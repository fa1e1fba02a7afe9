import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { connectCollab, waitFor } from "../src/collab/client.js";

const control = async (s, method, path, body) => {
  const res = await fetch(`${s.url}${path}`, {
    method,
    headers: body ? { "Content-Type": "application/json" } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  return { status: res.status, body: await res.json() };
};

function wav(seconds = 1, rate = 8000) {
  const data = rate * seconds * 2;
  const b = Buffer.alloc(44 + data);
  b.write("RIFF", 0, "ascii");
  b.writeUInt32LE(36 + data, 4);
  b.write("WAVEfmt ", 8, "ascii");
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write("data", 36, "ascii");
  b.writeUInt32LE(data, 40);
  for (let i = 44; i < b.length; i += 2) b.writeInt16LE(Math.round(Math.sin(i) * 9000), i);
  return b;
}

test("a seeded submitted live session plays its own audio with ranges; later uploads answer the silent WAV", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const audio = wav(3);
  const seeded = await control(s, "POST", "/__standin/live/sessions", {
    name: "Seeded review",
    submitted: true,
    uploads: 2,
    audioBase64: audio.toString("base64"),
  });
  assert.equal(seeded.status, 200);
  const { id, uploadIds } = seeded.body.data;
  const { accessToken: token } = await login("notetaker");
  const detail = (await call("GET", `/self/sessions/${id}`, { token })).body.data;
  assert.deepEqual(
    detail.uploads.map((u) => [u.id, u.type]),
    uploadIds.map((u) => [u, "cv-instant-session"]),
  );
  const first = (await call("GET", `/self/uploads/${uploadIds[0]}/get-presigned-url`, { token })).body.data;
  const part = await fetch(first, { headers: { Range: "bytes=100-199" } });
  assert.equal(part.status, 206);
  assert.equal(part.headers.get("content-type"), "audio/wav");
  assert.equal(part.headers.get("content-range"), `bytes 100-199/${audio.length}`);
  assert.deepEqual(Buffer.from(await part.arrayBuffer()), audio.subarray(100, 200));
  const whole = await fetch(first);
  assert.equal(Buffer.from(await whole.arrayBuffer()).length, audio.length);

  const second = (await call("GET", `/self/uploads/${uploadIds[1]}/get-presigned-url`, { token })).body.data;
  const silent = Buffer.from(await (await fetch(second)).arrayBuffer());
  assert.notEqual(silent.length, audio.length);
  assert.equal(silent.subarray(0, 4).toString("ascii"), "RIFF");

  // The public information of the live session answers without a sign-in.
  const info = await call("GET", `/sessions/${id}/notetaker-info`);
  assert.equal(info.body.data.calendar_tasks_by_pk.name, "Seeded review");
});

test("multipart bytes come back from the media address with their type", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { id } = (await control(s, "POST", "/__standin/live/sessions", {})).body.data;
  const { accessToken: token } = await login("notetaker");
  assert.equal(
    (await call("POST", "/self/sessions", { token, body: { title: "Live", localSessionId: id } })).status,
    201,
  );
  const made = await call("POST", "/self/uploads", {
    token,
    body: {
      sessionId: id,
      type: "cv-instant-session",
      duration: 1000,
      mimeType: "audio/webm",
      fileExtension: "webm",
      multipart: true,
    },
  });
  const uploadId = made.body.data.id;
  const url = (
    await call("POST", `/self/uploads/${uploadId}/create-multipart-upload-url`, { token, body: { partNumber: 1 } })
  ).body.data;
  const bytes = Buffer.from("webm bytes of the captioner's microphone");
  const put = await fetch(url, { method: "PUT", body: bytes });
  const eTag = put.headers.get("etag");
  await call("POST", `/self/uploads/${uploadId}/complete-multipart-upload`, {
    token,
    body: { parts: [{ partNumber: 1, eTag }] },
  });
  const address = (await call("GET", `/self/uploads/${uploadId}/get-presigned-url`, { token })).body.data;
  const r = await fetch(address, { headers: { Range: "bytes=5-" } });
  assert.equal(r.status, 206);
  assert.equal(r.headers.get("content-type"), "audio/webm");
  assert.equal(Buffer.from(await r.arrayBuffer()).toString(), bytes.subarray(5).toString());
});

test("guests join a live session's caption document without a token; other documents stay closed", async (t) => {
  const { s } = await withStandin();
  const clients = [];
  t.after(async () => {
    for (const c of clients) c.destroy();
    await s.close();
  });
  const { id } = (await control(s, "POST", "/__standin/live/sessions", { id: "live-guest-1" })).body.data;
  const seeded = await control(s, "PUT", `/__standin/collab/captions/${id}`, {
    paragraphs: ["First caption", "<b>not markup</b>"],
    sessionMeta: { sessionEnded: "true" },
    channels: [{ uuid: "g-1", entry: { name: "Ana", firstMessageAt: 5 }, messages: [{ id: "m1", text: "hi" }] }],
  });
  assert.equal(seeded.status, 200);
  assert.equal(seeded.body.data.sessionMeta.sessionEnded, "true");
  assert.deepEqual(seeded.body.data.chatRegistry, { "g-1": { name: "Ana", firstMessageAt: 5 } });

  const url = `ws://127.0.0.1:${s.port}/collaboration`;
  const guest = connectCollab({ url, name: id, token: "" });
  clients.push(guest);
  await guest.synced;
  assert.match(guest.text(), /First caption/);
  guest.document.getMap("guestRegistry").set("g-2", { name: "Bo", joinedAt: 1 });
  await waitFor(
    async () => (await control(s, "GET", `/__standin/collab/captions/${id}`)).body.data.guestRegistry["g-2"],
    { what: "the guest's entry on the server" },
  );

  const stranger = connectCollab({ url, name: "not-a-live-session", token: "" });
  clients.push(stranger);
  await waitFor(() => stranger.events.authFailures.length > 0, { what: "the refusal" });
  const log = (await control(s, "GET", "/__standin/collab/auth-log")).body.data;
  assert.deepEqual(
    log.map((e) => [e.documentName, e.scope]),
    [
      [id, "guest"],
      ["not-a-live-session", null],
    ],
  );
});

test("the seeding control refuses bad input", async (t) => {
  const { s } = await withStandin();
  t.after(() => s.close());
  for (const body of [
    { id: "a/b" },
    { id: "x".repeat(81) },
    { submitted: true, audioPath: "relative.wav" },
    { submitted: true, audioPath: "/definitely/not/here.wav" },
    { submitted: true, audioPath: "/tmp" },
    { uploads: 11, submitted: true },
  ])
    assert.equal((await control(s, "POST", "/__standin/live/sessions", body)).status, 400, JSON.stringify(body));
  await control(s, "POST", "/__standin/live/sessions", { id: "twice" });
  assert.equal((await control(s, "POST", "/__standin/live/sessions", { id: "twice" })).status, 400);
});
