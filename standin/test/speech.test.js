import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import WebSocket from "ws";
import { withStandin } from "./helpers.js";

const FIXTURE_SCRIPT = fileURLToPath(new URL("../../scripts/make-speech-fixture.sh", import.meta.url));
const QUERY = "include_timestamps=true&audio_format=pcm_16000&commit_strategy=vad&vad_silence_threshold_secs=1.5";
const FRAME = 8192;
// A bound on loading the recogniser's model, which a loaded machine stretches.
const RECOGNIZER_LOAD_MS = 60_000;
const RECOGNITION_MS = 120_000;

function frameOf(pcm, sampleRate = 16000) {
  return JSON.stringify({
    message_type: "input_audio_chunk",
    audio_base_64: pcm.toString("base64"),
    sample_rate: sampleRate,
  });
}

/** A connection that collects every message and its close. */
function connect(url) {
  const ws = new WebSocket(url);
  const messages = [];
  const waiters = [];
  const closed = new Promise((resolve) =>
    ws.on("close", (code, reason) => resolve({ code, reason: reason.toString() })),
  );
  ws.on("message", (data) => {
    const text = data.toString();
    let m;
    try {
      m = JSON.parse(text);
    } catch {
      m = { raw: text };
    }
    messages.push(m);
    for (const w of [...waiters]) if (w.pred(m)) (waiters.splice(waiters.indexOf(w), 1), w.resolve(m));
  });
  const next = (pred, ms = 20_000) =>
    new Promise((resolve, reject) => {
      const found = messages.find(pred);
      if (found) return resolve(found);
      const t = setTimeout(
        () =>
          reject(new Error(`no matching message; got ${JSON.stringify(messages.map((x) => x.message_type ?? x.raw))}`)),
        ms,
      );
      waiters.push({ pred, resolve: (m) => (clearTimeout(t), resolve(m)) });
    });
  const opened = new Promise((resolve, reject) => (ws.once("open", resolve), ws.once("error", reject)));
  return { ws, messages, next, closed, opened };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe("speech stand-in", () => {
  let ctx;
  let student;
  let dir;
  let pcm;
  let clock = 0;
  before(async () => {
    ctx = await withStandin({ now: () => Date.now() + clock });
    student = await ctx.login("student");
    dir = mkdtempSync(join(tmpdir(), "speech-fixture-"));
    const wav = join(dir, "speech.wav");
    execFileSync(FIXTURE_SCRIPT, [wav]);
    pcm = execFileSync("sox", [wav, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", "-"], {
      maxBuffer: 1 << 26,
    });
  });
  after(async () => {
    await ctx.s.close();
    rmSync(dir, { recursive: true, force: true });
  });

  const token = async () => {
    const r = await ctx.call("GET", "/self/tokens/live-captioning", { token: student.accessToken });
    assert.equal(r.status, 200);
    assert.equal(typeof r.body.data.token, "string");
    return r.body.data.token;
  };
  const wsUrl = (t, query = QUERY) =>
    `${ctx.s.url.replace("http", "ws")}/v1/speech-to-text/realtime?token=${encodeURIComponent(t)}&${query}`;
  // Test controls live at the server's root, outside the API's base path.
  const control = async (method, path, body) => {
    const res = await fetch(`${ctx.s.url}/__standin/speech${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : undefined };
  };
  const sessionRecord = async (id) => (await control("GET", "/sessions")).body.data.find((r) => r.id === id);

  test("the token call needs a signed-in user", async () => {
    assert.equal((await ctx.call("GET", "/self/tokens/live-captioning")).status, 401);
  });

  test("a scripted session: partials during speech, three commits with word times, a record of the frames", async () => {
    const c = connect(wsUrl(await token()));
    const started = await c.next((m) => m.message_type === "session_started");
    assert.equal(typeof started.session_id, "string");
    assert.ok(await waitFor(async () => (await sessionRecord(started.session_id)).recognizerReady, RECOGNIZER_LOAD_MS));
    // Twice real time: commits follow the audio's own clock.
    for (let i = 0; i < pcm.length; i += FRAME) {
      const chunk = Buffer.alloc(FRAME);
      pcm.copy(chunk, 0, i, Math.min(i + FRAME, pcm.length));
      c.ws.send(frameOf(chunk));
      await sleep(128);
    }
    const thirdWithTimes = () =>
      c.messages.filter((m) => m.message_type === "committed_transcript_with_timestamps").length >= 3;
    // Recognition on a busy machine runs well below real time: a wide bound.
    for (let waited = 0; !thirdWithTimes() && waited < RECOGNITION_MS; waited += 100) await sleep(100);
    const types = c.messages.map((m) => m.message_type);
    const commits = c.messages.filter((m) => m.message_type === "committed_transcript_with_timestamps");
    assert.equal(commits.length, 3, types.join(","));
    const firstPartial = c.messages.findIndex((m) => m.message_type === "partial_transcript" && m.text.trim());
    assert.ok(
      firstPartial >= 0 && firstPartial < types.lastIndexOf("committed_transcript"),
      "partials with words come during speech, before its commit",
    );
    let lastStart = -1;
    for (const commit of commits) {
      assert.match(commit.text, /[a-z]/);
      assert.ok(commit.words.length >= 2);
      for (const w of commit.words) {
        assert.ok(w.start >= lastStart && w.end > w.start, JSON.stringify(w));
        assert.equal(w.type, "word");
        lastStart = w.start;
      }
    }
    // Each timestamped commit comes right after its plain one.
    for (const [i, t] of types.entries())
      if (t === "committed_transcript_with_timestamps") assert.equal(types[i - 1], "committed_transcript");
    c.ws.close(1000, "Session ended");
    await c.closed;
    const rec = await sessionRecord(started.session_id);
    assert.deepEqual(
      rec.query.map(([k]) => k),
      ["token", "include_timestamps", "audio_format", "commit_strategy", "vad_silence_threshold_secs"],
    );
    assert.equal(rec.frames, Math.ceil(pcm.length / FRAME));
    assert.deepEqual(Object.keys(rec.frameSizes), ["8192"]);
    assert.ok(rec.rms > 100);
    assert.ok(Math.abs(rec.seconds - pcm.length / 32000) < 0.3);
    assert.deepEqual(rec.violations, []);
    assert.deepEqual(await waitFor(async () => (await sessionRecord(started.session_id)).clientClose), {
      code: 1000,
      reason: "Session ended",
    });
  });

  test("silence gives no partial and no commit; queued texts replace the words of the next commits", async () => {
    const c = connect(wsUrl(await token()));
    const started = await c.next((m) => m.message_type === "session_started");
    // The commit below waits for the recogniser, whose model takes long to
    // load on a busy machine: loaded first, the commit's wait is its own.
    assert.ok(await waitFor(async () => (await sessionRecord(started.session_id)).recognizerReady, RECOGNIZER_LOAD_MS));
    for (let i = 0; i < 16; i++) c.ws.send(frameOf(Buffer.alloc(FRAME)));
    // Once the stand-in has taken every frame, nothing started a segment:
    // no partial can follow, and none came before.
    assert.ok(await waitFor(async () => (await sessionRecord(started.session_id)).frames === 16));
    assert.deepEqual(
      c.messages.map((m) => m.message_type),
      ["session_started"],
    );

    assert.equal((await control("POST", "/commits", { texts: ["first queued line", "second"] })).status, 200);
    const tone = Buffer.alloc(FRAME);
    for (let i = 0; i < FRAME / 2; i++) tone.writeInt16LE(Math.round(8000 * Math.sin(i / 5)), i * 2);
    for (let i = 0; i < 8; i++) c.ws.send(frameOf(tone));
    for (let i = 0; i < 7; i++) c.ws.send(frameOf(Buffer.alloc(FRAME)));
    const commit = await c.next((m) => m.message_type === "committed_transcript_with_timestamps");
    assert.equal(commit.text, "first queued line");
    assert.deepEqual(
      commit.words.map((w) => w.text),
      ["first", "queued", "line"],
    );
    c.ws.close();
  });

  test("bad, reused and expired tokens get auth_error", async () => {
    const cases = [];
    cases.push(["unknown", connect(wsUrl("nope"))]);
    const once = await token();
    const first = connect(wsUrl(once));
    await first.next((m) => m.message_type === "session_started");
    cases.push(["reused", connect(wsUrl(once))]);
    const old = await token();
    clock += 15 * 60_000 + 1;
    cases.push(["expired", connect(wsUrl(old))]);
    for (const [name, c] of cases) {
      const m = await c.next((x) => x.message_type === "auth_error");
      assert.equal(typeof m.error, "string", name);
      assert.ok(!c.messages.some((x) => x.message_type === "session_started"), name);
      assert.equal((await c.closed).code, 1008, name);
    }
    clock = 0;
    first.ws.close();
  });

  test.describe("violations are answered with an error message", () => {
    const queries = [
      ["keys out of order", "audio_format=pcm_16000&include_timestamps=true&commit_strategy=vad"],
      ["wrong audio_format", "include_timestamps=true&audio_format=pcm_44100&commit_strategy=vad"],
      [
        "language after the threshold",
        "include_timestamps=true&audio_format=pcm_16000&commit_strategy=vad&vad_silence_threshold_secs=1.5&language_code=de",
      ],
      [
        "a threshold that is not a number",
        "include_timestamps=true&audio_format=pcm_16000&commit_strategy=vad&vad_silence_threshold_secs=soon",
      ],
    ];
    for (const [name, query] of queries) {
      test(`query: ${name}`, async () => {
        const c = connect(wsUrl(await token(), query));
        const m = await c.next((x) => x.message_type === "error");
        assert.match(m.error, /^Invalid query/);
        assert.equal((await c.closed).code, 1008);
      });
    }

    const frames = [
      ["sample_rate 44100", frameOf(Buffer.alloc(FRAME), 44100), /sample_rate/],
      ["4096 decoded bytes", frameOf(Buffer.alloc(4096)), /8192 bytes/],
      [
        "keys out of order",
        JSON.stringify({
          audio_base_64: Buffer.alloc(FRAME).toString("base64"),
          message_type: "input_audio_chunk",
          sample_rate: 16000,
        }),
        /order/,
      ],
      [
        "sample_rate as text",
        JSON.stringify({
          message_type: "input_audio_chunk",
          audio_base_64: Buffer.alloc(FRAME).toString("base64"),
          sample_rate: "16000",
        }),
        /sample_rate/,
      ],
      ["unpadded base64", frameOf(Buffer.alloc(FRAME)).replace("=", ""), /base64|8192/],
      ["not JSON", "hello", /not JSON/],
    ];
    test("frames", async () => {
      const c = connect(wsUrl(await token()));
      const started = await c.next((m) => m.message_type === "session_started");
      for (const [, frame] of frames) c.ws.send(frame);
      await waitFor(() => c.messages.filter((m) => m.message_type === "error").length === frames.length || null);
      const errors = c.messages.filter((m) => m.message_type === "error");
      for (const [i, [name, , pattern]] of frames.entries()) assert.match(errors[i].error, pattern, name);
      assert.equal((await sessionRecord(started.session_id)).frames, 0);
      c.ws.close();
    });
  });

  test("controls: delayed start, the five errors, invalid JSON, a close with code and reason, a silent drop", async () => {
    await control("PUT", "/config", { sessionStartedDelayMs: 2000 });
    const c = connect(wsUrl(await token()));
    await c.opened;
    await sleep(200);
    assert.equal(c.messages.length, 0);
    const started = await c.next((m) => m.message_type === "session_started");
    await control("PUT", "/config", { sessionStartedDelayMs: 0 });
    for (const kind of ["error", "auth_error", "quota_exceeded", "rate_limited", "session_time_limit_exceeded"]) {
      assert.equal(
        (await control("POST", "/inject", { session: started.session_id, kind, error: `${kind} text` })).status,
        200,
      );
      assert.equal((await c.next((m) => m.message_type === kind)).error, `${kind} text`);
    }
    await control("POST", "/inject", { session: started.session_id, kind: "invalid_json" });
    await c.next((m) => m.raw !== undefined);
    assert.equal((await control("POST", "/inject", { kind: "close", code: 1005 })).status, 400);
    await control("POST", "/inject", {
      session: started.session_id,
      kind: "close",
      code: 4003,
      reason: "Going away for tests",
    });
    assert.deepEqual(await c.closed, { code: 4003, reason: "Going away for tests" });

    const d = connect(wsUrl(await token()));
    const s2 = await d.next((m) => m.message_type === "session_started");
    await control("POST", "/inject", { session: s2.session_id, kind: "drop" });
    assert.equal((await d.closed).code, 1006);
    assert.equal((await control("POST", "/inject", { session: "nope", kind: "drop" })).status, 404);
    assert.equal((await control("POST", "/inject", { kind: "explode" })).status, 400);
  });
});

async function waitFor(fn, ms = 5000) {
  for (let waited = 0; waited < ms; waited += 50) {
    const v = await fn();
    if (v) return v;
    await sleep(50);
  }
  return fn();
}
