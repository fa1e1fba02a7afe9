import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { KESTRUM_IDS } from "../src/routes/kestrums.js";

const control = (s, path, body) =>
  fetch(`${s.url}/__standin/kestrums${path}`, {
    method: body === undefined ? "GET" : "POST",
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  }).then(async (r) => ({ status: r.status, body: await r.json() }));

test("the demo organisation's devices, per caller, and the student refused", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const me = await login("instructor");
  const list = await call("GET", "/self/kestrums/organisation", { token: me.accessToken });
  assert.equal(list.status, 200);
  const byName = Object.fromEntries(list.body.data.map((k) => [k.name, k]));
  assert.deepEqual(Object.keys(byName), ["Room 101", "Room 12", "Lab B", "Studio", "Annex", "Hall"]);
  assert.equal(byName["Room 101"].cameras.length, 2);
  assert.equal(byName["Room 12"].status, "recording");
  assert.equal(byName["Room 12"].activeSession.isMine, false);
  assert.equal(typeof byName["Room 12"].recording_started_at, "string");
  assert.equal(byName["Lab B"].is_online, false);
  assert.equal(byName.Studio.camera_permission, "denied");
  assert.deepEqual(byName.Annex.cameras, []);
  assert.ok(!("cameras" in byName.Hall) && !("microphones" in byName.Hall));
  const student = await login("student");
  for (const path of ["/self/kestrums/organisation", "/self/kestrums/active-session"])
    assert.equal((await call("GET", path, { token: student.accessToken })).status, 403);
});

test("a recording moves through its states; busy and unpermitted devices refuse to start", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("instructor");
  const start = (kestrumId, extra = {}) =>
    call("POST", "/self/sessions/start-kestrum-recording", { token, body: { kestrumId, title: "Lecture", ...extra } });
  assert.equal((await start(KESTRUM_IDS.room12)).status, 409);
  const denied = await start(KESTRUM_IDS.studio);
  assert.equal(denied.status, 422);
  assert.equal(denied.body.code, "kestrum-permission-denied");
  assert.equal((await start(KESTRUM_IDS.labB)).status, 409);

  const started = await start(KESTRUM_IDS.room101);
  assert.equal(started.status, 200);
  const sessionId = started.body.data.sessionId;
  const active = await call("GET", "/self/kestrums/active-session", { token });
  assert.deepEqual(
    [active.body.data.sessionId, active.body.data.status, active.body.data.kestrum.name],
    [sessionId, "recording", "Room 101"],
  );
  const body = { kestrumId: KESTRUM_IDS.room101 };
  const status = async () => (await call("GET", `/self/kestrums/${KESTRUM_IDS.room101}`, { token })).body.data.status;
  assert.equal(
    (await call("POST", `/self/sessions/${sessionId}/pause-kestrum-recording`, { token, body })).status,
    200,
  );
  assert.equal(await status(), "paused");
  await call("POST", `/self/sessions/${sessionId}/resume-kestrum-recording`, { token, body });
  assert.equal(await status(), "recording");
  await call("POST", `/self/sessions/${sessionId}/stop-kestrum-recording`, { token, body });
  assert.equal(await status(), "standby");
  assert.equal((await call("GET", "/self/kestrums/active-session", { token })).body.data, null);
  assert.equal((await call("GET", `/self/sessions/${sessionId}`, { token })).status, 200);

  const again = (await start(KESTRUM_IDS.room101)).body.data.sessionId;
  await call("POST", `/self/sessions/${again}/discard-kestrum-recording`, { token, body });
  assert.equal((await call("GET", `/self/sessions/${again}`, { token })).status, 404);
});

test("a release frees the device after the configured reads; previews and devices", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("instructor");
  const path = `/self/kestrums/${KESTRUM_IDS.room12}`;
  await control(s, "/config", { releaseReads: 3 });
  await call("POST", `${path}/release`, { token, body: {} });
  const reads = [];
  for (let i = 0; i < 3; i++) reads.push((await call("GET", path, { token })).body.data.status);
  assert.deepEqual(reads, ["recording", "recording", "standby"]);

  const p1 = (await call("POST", `/self/kestrums/${KESTRUM_IDS.room101}/start-preview-stream`, { token, body: {} }))
    .body.data;
  const p2 = (await call("POST", `/self/kestrums/${KESTRUM_IDS.room101}/start-preview-stream`, { token, body: {} }))
    .body.data;
  assert.notEqual(p1.viewerToken, p2.viewerToken);
  assert.deepEqual(Object.keys(p1).sort(), ["livekitUrl", "roomName", "viewerToken"]);

  const set = (b) => call("POST", `/self/kestrums/${KESTRUM_IDS.room101}/set-devices`, { token, body: b });
  assert.equal((await set({ camera: "hw-101-cam-2" })).status, 200);
  assert.equal((await set({ microphone: "hw-101-mic-1" })).status, 400);
  assert.equal((await set({ camera: "hw-101-cam-1", mic: "hw-101-mic-1" })).status, 400);
  const cams = (await call("GET", `/self/kestrums/${KESTRUM_IDS.room101}`, { token })).body.data.cameras;
  assert.deepEqual(
    cams.map((c) => c.isActive),
    [false, true],
  );
});

test("controls: giving the session away, ending it on the device, a malformed next answer", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("instructor");
  const given = await control(s, `/${KESTRUM_IDS.room101}/give`, { email: "instructor@demo.corvane.test" });
  assert.equal(given.status, 200);
  const mine = (await call("GET", `/self/kestrums/${KESTRUM_IDS.room101}`, { token })).body.data;
  assert.equal(mine.activeSession.isMine, true);
  await control(s, `/${KESTRUM_IDS.room101}`, { deviceError: { stage: "upload", message: null } });
  const withError = (await call("GET", `/self/kestrums/${KESTRUM_IDS.room101}`, { token })).body.data;
  assert.equal(withError.deviceError.sessionId, given.body.data.sessionId);
  await control(s, `/${KESTRUM_IDS.room101}/end`, {});
  assert.equal((await call("GET", `/self/kestrums/${KESTRUM_IDS.room101}`, { token })).body.data.status, "standby");

  for (const [kind, check] of [
    ["TRUE", (k) => k.is_online === "TRUE"],
    ["status", (k) => k.status === "weird"],
    ["cameras", (k) => k.cameras === null],
  ]) {
    await control(s, "/config", { malformed: kind });
    assert.ok(check((await call("GET", "/self/kestrums/organisation", { token })).body.data[0]), kind);
    assert.ok(!check((await call("GET", "/self/kestrums/organisation", { token })).body.data[0]), kind);
  }
  const refused = await fetch(`${s.url}/__standin/kestrums`, { headers: { Origin: "http://evil.test" } });
  assert.equal(refused.status, 403);
});
