// The captioner page in the program users run, signed in as the demo
// note-taker, on the test servers' real microphone (a tone played into a
// PulseAudio source): the speech stand-in receives the page's 16 kHz frames
// and its commits become caption paragraphs; End and Submit upload the native
// recorder's WebM/Opus file, as long as the time recorded, through the
// multipart routes. The tone is speech without words to the stand-in's
// recogniser, so the texts it commits are queued by the test.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  Session,
  freshUser,
  poll,
  waitForPath,
  startService,
  startWindowManager,
  skipUnlessReady,
} from "./harness.mjs";
import { MICS, decodeErrors, decodedSound, haveTestMicrophones, probe as probeMedia, toneMap } from "./sound.mjs";

skipUnlessReady({ service: true });

const noteTaker = { email: "notetaker@demo.corvane.test", password: "Corvane-demo-1" };
// The seeded assignment in progress ("CHEM200 seminar").
const assignmentId = "ffffffff-0000-4000-8000-000000000104";
const texts = ["Good morning <b>everyone</b> &amp; welcome", "Today we look at reaction rates"];

let service;
let stopWindowManager;
let user;
let session;
let programOutput = "";

before(async () => {
  service = await startService();
  stopWindowManager = await startWindowManager();
  user = freshUser();
  assert.ok(haveTestMicrophones(), "the test servers have their microphones (scripts/with-services.sh)");
  session = await Session.start(user);
  // The program's own output, for the log of a failed run.
  for (const stream of [session.driver.stdout, session.driver.stderr])
    stream.on("data", (d) => (programOutput = (programOutput + d).slice(-20_000)));
});

after(async () => {
  await session?.end().catch(() => {});
  user?.cleanup();
  await stopWindowManager?.();
  await service?.close();
});

// The stand-in's test controls, from Node (no browser Origin).
async function control(method, path, body) {
  const res = await fetch(`${process.env.CORVANE_SERVICE_ORIGIN}/__standin${path}`, {
    method,
    headers: body ? { "Content-Type": "application/json" } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json();
  assert.ok(res.ok, `${method} ${path}: ${JSON.stringify(json)}`);
  return json.data;
}

const button = (text) => `//button[normalize-space()="${text}"]`;
const pageHas = (text) => session.execute("return document.body.innerText.includes(arguments[0])", [text]);

test("the note-taker captions on a real microphone and submits the recorded audio as WebM", async () => {
  try {
    await captionAndSubmit();
  } catch (e) {
    // What the page showed, for the log.
    await session.screenshot("captioner-failed").catch(() => {});
    console.log(await session.execute("return document.body.innerText").catch(() => ""));
    const speech = await control("GET", "/speech/sessions").catch(() => []);
    console.log(JSON.stringify(speech.map(({ frameTimes, ...s }) => s)).slice(0, 4000));
    console.log(programOutput);
    throw e;
  }
});

async function captionAndSubmit() {
  // Through the welcome page and the log-in form to the note-taker's dashboard.
  await session.waitFor('a[href="/login"]');
  await session.click('a[href="/login"]');
  await session.type("#email", noteTaker.email);
  await session.type("#password", noteTaker.password);
  await session.click("form button[type=submit]");
  await waitForPath(session, "/notetaker-dashboard");
  // A first sign-in may be offered the guided tour; skip it when it comes.
  const tour = '//*[@data-testid="tour-tooltip"]//button[normalize-space()="Skip tour"]';
  const row = `//tr[@data-row-id="${assignmentId}"]`;
  await poll(
    async () => {
      if (await session.execute('return !!document.querySelector("[data-testid=tour-tooltip]")')) {
        await session.click(tour, { once: true }).catch(() => {});
        return false;
      }
      return session.execute("return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", [
        row,
      ]);
    },
    { what: "the assignment on the dashboard", timeoutMs: 60_000 },
  );

  // Built without a web base, the program has no address a guest could open:
  // its own origin is its private scheme, so no copy button offers it.
  const copyButtons = () =>
    session.execute(`return [...document.querySelectorAll("button")]
      .filter((b) => (b.getAttribute("aria-label") || b.textContent.trim()) === "Copy guest link")
      .map((b) => [b.getAttribute("aria-disabled"), document.getElementById(b.getAttribute("aria-describedby"))?.textContent ?? null])`);
  const heldBack = ["true", "No guest address is set up for this app, so there is no link guests could open."];
  const expectGuestLinks = async (where) => {
    const found = await copyButtons();
    assert.ok(found.length > 0, `a copy button on ${where}`);
    for (const b of found)
      if (process.env.VITE_WEB_BASE_URL) assert.equal(b[0], null, `enabled on ${where}`);
      else assert.deepEqual(b, heldBack, `held back on ${where}`);
  };
  await expectGuestLinks("the dashboard");

  // The row opens its captioner page (its title cell takes the click).
  await session.execute(
    'document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.scrollIntoView({ block: "center" })',
    [row],
  );
  await session.click(`${row}/td[1]`);
  await waitForPath(session, `/captioner/${assignmentId}`);
  await session.waitFor(button("Start captioning"), { timeoutMs: 60_000 });
  await expectGuestLinks("the captioner page");
  // Start waits for the microphone list ("Finding microphones..." holds it).
  await poll(() => pageHas(MICS.corvane_mic.label), { what: "the microphone in the list", timeoutMs: 60_000 });

  await control("DELETE", "/speech/sessions");
  // A second's delay keeps the connecting state on screen long enough to see.
  await control("PUT", "/speech/config", { sessionStartedDelayMs: 1500 });
  await control("POST", "/speech/commits", { texts });
  const clickedAt = Date.now();
  await session.click(button("Start captioning"));
  await poll(() => pageHas("Connecting to live captioning…"), { what: "the connecting note" });

  // The stand-in hears 16 kHz frames of sound.
  const speech = await poll(
    async () => {
      const [s] = await control("GET", "/speech/sessions");
      return s && s.frames >= 40 ? s : null;
    },
    { what: "forty frames at the speech stand-in", timeoutMs: 60_000 },
  );
  const query = Object.fromEntries(speech.query);
  assert.equal(query.audio_format, "pcm_16000");
  assert.deepEqual(speech.violations, [], "every frame as the service takes it");
  assert.deepEqual(Object.keys(speech.frameSizes), ["8192"], "frames of 4096 samples");
  assert.ok(speech.rms > 0, `the microphone is not silent (rms ${speech.rms})`);
  // 4096 samples a frame at 16 kHz: the frames' audio keeps pace with the
  // clock between the first and the last (a wrong rate is off by 2 or 3).
  const wallSeconds = (speech.frameTimes.at(-1) - speech.frameTimes[0]) / 1000;
  const audioSeconds = ((speech.frameTimes.length - 1) * 4096) / 16000;
  assert.ok(
    audioSeconds > wallSeconds * 0.6 && audioSeconds < wallSeconds * 1.5 + 0.5,
    `${audioSeconds} s of audio in ${wallSeconds} s`,
  );

  // Each commit becomes a paragraph of the caption editor, markup as text.
  const paragraphs = () =>
    session.execute(
      'return [...document.querySelectorAll(".ProseMirror p")].map((p) => p.textContent).filter(Boolean)',
    );
  const shown = await poll(
    async () => {
      const list = await paragraphs();
      return texts.every((t) => list.includes(t)) ? list : null;
    },
    { what: "both captions in the editor", timeoutMs: 90_000 },
  );
  assert.deepEqual(shown.slice(0, 2), texts);
  assert.equal(
    await session.execute('return document.querySelectorAll(".ProseMirror b, .ProseMirror strong").length'),
    0,
    "markup stays text",
  );
  await session.screenshot("captioner-running");

  // End and Submit: the audio goes up as one multipart upload of the session.
  const uploadsBefore = (await control("GET", "/uploads")).length;
  const firstFrameAt = speech.frameTimes[0];
  await session.click(button("End session"));
  const endedAt = Date.now();
  await session.click(button("Submit recording"));
  await waitForPath(session, "/notetaker-dashboard");
  const upload = await poll(
    async () => (await control("GET", "/uploads")).slice(uploadsBefore).find((u) => u.completed),
    { what: "the completed upload", timeoutMs: 60_000 },
  );
  assert.equal(upload.sessionId, assignmentId);
  assert.equal(upload.type, "cv-instant-session");
  assert.equal(upload.mimeType, "audio/webm;codecs=opus");
  assert.equal(upload.fileExtension, "webm");
  assert.ok(upload.sizeBytes > 1000, `${upload.sizeBytes} bytes`);

  const res = await fetch(`${process.env.CORVANE_SERVICE_ORIGIN}/__standin/uploads/${upload.id}/bytes`);
  assert.ok(res.ok);
  const bytes = Buffer.from(await res.arrayBuffer());
  assert.equal(bytes.length, upload.sizeBytes);
  const dir = mkdtempSync(join(tmpdir(), "corvane-captioner-"));
  try {
    const file = join(dir, "captioner-session.webm");
    writeFileSync(file, bytes);
    const media = probeMedia(file);
    assert.deepEqual(media.codecs, ["audio:opus"]);
    assert.equal(decodeErrors(file), "");
    // As long as the time recorded: the recorder starts after the click and before the speech stream's first frame.
    const [most, least] = [(endedAt - clickedAt) / 1000, (endedAt - firstFrameAt) / 1000];
    assert.ok(media.seconds > least - 1 && media.seconds < most + 1, `file ${media.seconds} s, recorded ${least}–${most} s`);
    assert.ok(Math.abs(upload.duration / 1000 - media.seconds) < 1.5, `duration ${upload.duration} ms, file ${media.seconds} s`);
    const map = toneMap(decodedSound(file, 16000), 16000, MICS.corvane_mic.hz);
    assert.ok(map.filter((m) => m === "tone").length >= map.length - 2, map.join(" "));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
