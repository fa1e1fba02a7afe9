import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { parseRange } from "../src/routes/media.js";
import { seedViewerSessions } from "../src/viewerSeeds.js";

test("byte ranges of the media", () => {
  const cases = [
    ["bytes=0-9", 100, [0, 9]],
    ["bytes=90-", 100, [90, 99]],
    ["bytes=-10", 100, [90, 99]],
    ["bytes=50-500", 100, [50, 99]],
    ["bytes=100-", 100, "unsatisfiable"],
    ["bytes=-0", 100, "unsatisfiable"],
    ["bytes=9-2", 100, null],
    ["bytes=0-1,5-6", 100, null],
    ["items=0-1", 100, null],
    [undefined, 100, null],
  ];
  for (const [header, size, expected] of cases) assert.deepEqual(parseRange(header, size), expected, String(header));
});

test("the viewer's sessions: detail record, words and ranged media", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const ids = seedViewerSessions(s.state);
  const { accessToken: token } = await login("student");

  const detail = await call("GET", `/self/sessions/${ids.quiz}`, { token });
  assert.equal(detail.status, 200);
  const uploads = detail.body.data.uploads;
  assert.deepEqual(
    uploads.map((u) => [u.type, u.title, u.fileSize]),
    [
      ["cv-desktop-recording", null, uploads[0].fileSize],
      ["cv-supplementary", "Worksheet", 20480],
      ["cv-supplementary", null, "1572864"],
    ],
  );
  assert.equal(JSON.parse(uploads[0].quiz).length, 2);
  const shared = await call("GET", `/self/sessions/${ids.shared}`, { token });
  assert.equal(shared.status, 200, "the student reads the instructor's shared session");
  assert.equal(shared.body.data.isShared, 1);

  const audio = (await call("GET", `/self/sessions/${ids.audio}`, { token })).body.data.uploads[0];
  const voice = await call("GET", `/self/uploads/${audio.id}/voices/default`, { token });
  const speakers = new Set(voice.body.data.alignmentJson.map((w) => w.speaker_id));
  assert.deepEqual([...speakers].sort(), [0, 1]);
  const address = (await call("GET", `/self/uploads/${audio.id}/get-presigned-url`, { token })).body.data;
  const full = await fetch(address);
  const size = Number(full.headers.get("content-length"));
  assert.equal(full.status, 200);
  assert.equal(full.headers.get("accept-ranges"), "bytes");
  assert.equal(full.headers.get("content-type"), "audio/wav");
  assert.equal((await full.arrayBuffer()).byteLength, size);
  const part = await fetch(address, { headers: { Range: "bytes=10-19" } });
  assert.equal(part.status, 206);
  assert.equal(part.headers.get("content-range"), `bytes 10-19/${size}`);
  assert.equal((await part.arrayBuffer()).byteLength, 10);
  const beyond = await fetch(address, { headers: { Range: `bytes=${size}-` } });
  assert.equal(beyond.status, 416);
  assert.equal(beyond.headers.get("content-range"), `bytes */${size}`);
});
