import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { seedViewerSessions } from "../src/viewerSeeds.js";

const control = (s, path, body) =>
  fetch(`${s.url}${path}`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });

test("a voice that is not generated turns processing, then ready after the set number of requests", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const ids = seedViewerSessions(s.state);
  const { accessToken: token } = await login("student");
  const upload = (await call("GET", `/self/sessions/${ids.audio}`, { token })).body.data.uploads[0].id;
  const status = async () =>
    (await call("GET", `/self/uploads/${upload}/voices/list`, { token })).body.data.voices.find(
      (v) => v.voiceId === "voice-ember",
    ).status;

  assert.equal(await status(), "not-generated");
  assert.equal((await control(s, "/__standin/voices", { readyAfter: 3 })).status, 200);
  for (const expected of ["processing", "processing"]) {
    const r = await call("GET", `/self/uploads/${upload}/voices/voice-ember`, { token });
    assert.equal(r.body.data, null);
    assert.equal(await status(), expected);
  }
  const ready = await call("GET", `/self/uploads/${upload}/voices/voice-ember`, { token });
  assert.equal(await status(), "ready");
  const own = (await call("GET", `/self/uploads/${upload}/voices/default`, { token })).body.data;
  assert.equal(ready.body.data.alignmentJson.length, own.alignmentJson.length);
  assert.notEqual(ready.body.data.alignmentJson.at(-1).end, own.alignmentJson.at(-1).end);

  const address = await call("GET", `/self/voices/${ready.body.data.id}/get-presigned-url`, { token });
  const audio = await fetch(address.body.data, { headers: { Range: "bytes=0-3" } });
  assert.equal(audio.status, 206);
  assert.equal(Buffer.from(await audio.arrayBuffer()).toString("ascii"), "RIFF");
  assert.equal((await call("GET", "/self/voices/nope/get-presigned-url", { token })).status, 404);
});

test("text-to-speech answers Base64 MP3 for a known voice and refuses bad input", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  seedViewerSessions(s.state);
  const { accessToken: token } = await login("student");
  const r = await call("POST", "/self/voices/tts", { token, body: { text: "Hello there", voiceId: "voice-ember" } });
  assert.equal(r.status, 200);
  const bytes = Buffer.from(r.body.data.audioBase64, "base64");
  // An MP3 starts with an ID3 tag or a frame sync.
  assert.ok(bytes.subarray(0, 3).toString("ascii") === "ID3" || (bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0));
  for (const [body, status] of [
    [{ text: "  ", voiceId: "voice-ember" }, 400],
    [{ text: "x".repeat(5001), voiceId: "voice-ember" }, 400],
    [{ text: "hi", voiceId: "unknown" }, 404],
    [{ text: 5, voiceId: "voice-ember" }, 400],
  ])
    assert.equal((await call("POST", "/self/voices/tts", { token, body })).status, status, JSON.stringify(body));
});

test("media faults: no length, slow, an HTML page and a cut-off body, each with CORS", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const ids = seedViewerSessions(s.state);
  const { accessToken: token } = await login("student");
  const upload = (await call("GET", `/self/sessions/${ids.audio}`, { token })).body.data.uploads[0].id;
  const address = (await call("GET", `/self/uploads/${upload}/get-presigned-url`, { token })).body.data;
  const fault = (mode) => control(s, "/__standin/media-fault", { uploadId: upload, mode });

  const whole = await fetch(address);
  const size = Number(whole.headers.get("content-length"));
  await whole.arrayBuffer();

  await fault("no-length");
  let r = await fetch(address);
  assert.equal(r.headers.get("content-length"), null);
  assert.equal(r.headers.get("access-control-allow-origin"), "*");
  assert.equal((await r.arrayBuffer()).byteLength, size);

  await fault("slow");
  r = await fetch(address);
  assert.equal(Number(r.headers.get("content-length")), size);
  assert.equal((await r.arrayBuffer()).byteLength, size);

  await fault("html");
  r = await fetch(address);
  assert.equal(r.status, 200);
  assert.match(r.headers.get("content-type"), /text\/html/);
  assert.equal(r.headers.get("access-control-allow-origin"), "*");

  await fault("cut");
  await assert.rejects(fetch(address).then((cut) => cut.arrayBuffer()));

  assert.equal((await fault("melt")).status, 400);
  await fault(null);
  assert.equal((await (await fetch(address)).arrayBuffer()).byteLength, size);
  const fromPage = await fetch(`${s.url}/__standin/media-fault`, {
    method: "PUT",
    headers: { "Content-Type": "application/json", Origin: "http://evil.test" },
    body: JSON.stringify({ uploadId: upload, mode: "html" }),
  });
  assert.equal(fromPage.status, 403);
});
