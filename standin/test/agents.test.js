import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";

test("the agent token needs read access to the session; voices and samples answer playable addresses", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const other = await login("notetaker");
  const own = (await call("GET", "/self/sessions", { token: student.accessToken })).body.data[0];

  const agent = await call("GET", `/self/agents/${encodeURIComponent(own.id)}`, { token: student.accessToken });
  assert.equal(agent.status, 200);
  assert.equal(typeof agent.body.data.token, "string");
  assert.ok(agent.body.data.token.length > 0);
  assert.equal(typeof agent.body.data.agent.elevenLabsAgentId, "string");
  assert.equal((await call("GET", `/self/agents/${own.id}`, { token: other.accessToken })).status, 403);
  assert.equal((await call("GET", "/self/agents/no-such-session", { token: student.accessToken })).status, 404);
  assert.equal((await call("GET", `/self/agents/${own.id}`)).status, 401);

  const voices = await call("GET", "/self/agents/voices/eng", { token: student.accessToken });
  assert.equal(voices.status, 200);
  assert.ok(voices.body.data.voices.length >= 2);
  assert.ok(voices.body.data.voices.some((v) => v.voiceId === voices.body.data.defaultVoiceId));

  const voiceId = voices.body.data.voices[0].voiceId;
  for (const [n, status] of [
    ["0", 200],
    ["17", 200],
    ["18", 404],
    ["-1", 404],
    ["x", 404],
  ]) {
    const r = await call("GET", `/self/voices/${voiceId}/sample/${n}`, { token: student.accessToken });
    assert.equal(r.status, status, `sample ${n}`);
    if (status === 200) {
      const audio = await fetch(r.body.data);
      assert.equal(audio.status, 200);
      assert.equal(audio.headers.get("content-type"), "audio/wav");
    }
  }
  assert.equal((await call("GET", "/self/voices/unknown/sample/0", { token: student.accessToken })).status, 404);

  // The uploads' reading voices have samples too.
  const detail = (await call("GET", `/self/sessions/${own.id}`, { token: student.accessToken })).body.data;
  const upload = detail.uploads.find((u) => u.mimeType.startsWith("audio/") || u.mimeType.startsWith("video/"));
  const reading = await call("GET", `/self/uploads/${upload.id}/voices/list`, { token: student.accessToken });
  assert.ok(reading.body.data.voices.length >= 2);
  for (const voice of reading.body.data.voices) {
    const r = await call("GET", `/self/voices/${voice.voiceId}/sample/3`, { token: student.accessToken });
    assert.equal(r.status, 200, voice.voiceId);
    assert.match(r.body.data, /^http:\/\//);
    assert.equal((await fetch(r.body.data)).status, 200);
  }
});
