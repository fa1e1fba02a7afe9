// A microphone recording in the program users run, from the test servers'
// real PulseAudio microphones (a tone played into a null sink, its monitor
// remapped as a source): 10 s, a 5 s pause, 10 s, saved; the stored file is as
// long as the time recorded, has the tone in both spans and nothing of the
// pause, decodes cleanly, and its bookmark is at its second. The chosen
// microphone is the one recorded, the choice is locked while recording, and a
// microphone pulled mid-recording keeps what was recorded and says so. The
// meter draws bars, and a PDF opens in the slides pane.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Session, freshUser, navigate, poll, signIn, waitForPath, startService, startWindowManager, skipUnlessReady } from './harness.mjs';
import { MICS, decodeErrors, decodedSound, haveTestMicrophones, microphone, probe, toneMap } from './sound.mjs';

skipUnlessReady({ service: true });

const here = dirname(fileURLToPath(import.meta.url));
const samplePdf = resolve(here, '../../../web/gallery/sample-slides.pdf');

let service;
let stopWindowManager;
let user;
let session;

before(async () => {
  service = await startService();
  stopWindowManager = await startWindowManager();
  user = freshUser();
  assert.ok(haveTestMicrophones(), 'the test servers have their microphones (scripts/with-services.sh)');
  for (const mic of Object.keys(MICS)) {
    microphone('plug', mic);
    microphone('tone on', mic);
  }
  session = await Session.start(user);
  await session.command('POST', '/timeouts', { script: 120_000 });
});

after(async () => {
  for (const mic of Object.keys(MICS)) {
    microphone('plug', mic);
    microphone('tone on', mic);
  }
  await session?.end().catch(() => {});
  user?.cleanup();
  await stopWindowManager?.();
  await service?.close();
});



const origin = process.env.CORVANE_SERVICE_ORIGIN;
const LONG = { timeoutMs: 60_000 };
/** Only lets recording time pass; nothing is awaited here. */
const recordingTime = (ms) => new Promise((r) => setTimeout(r, ms));
const uploads = async () => (await (await fetch(`${origin}/__standin/uploads`)).json()).data;
const entries = () =>
  session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []');
const buttonLabelled = (label) => `//button[@aria-label="${label}"]`;
const toasts = () =>
  session.execute('return [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent)');

// Notes every bookmark batch the page sends.
const watchBookmarks = () =>
  session.execute(`
    if (window.__batches) return;
    window.__batches = [];
    const base = window.fetch;
    window.fetch = (input, init) => {
      const url = typeof input === 'string' ? input : input.url;
      if (String(url).endsWith('/bookmarks/batch') && init?.body) window.__batches.push(JSON.parse(init.body));
      return base(input, init);
    };`);

// Notes every capture the page opens through the web view, to tell which tracks are live.
const watchCaptures = () =>
  session.execute(`
    if (window.__captures) return;
    window.__captures = [];
    // On the prototype: the page's navigator.mediaDevices is not always the object seen here.
    const proto = MediaDevices.prototype;
    const base = proto.getUserMedia;
    proto.getUserMedia = async function (constraints) {
      const stream = await base.call(this, constraints);
      window.__captures.push(...stream.getTracks());
      return stream;
    };`);
const captures = () =>
  session.execute(
    'return { opened: window.__captures.length, live: window.__captures.filter((t) => t.readyState === "live").length }',
  );

// Lit pixels of the floating meter above its bottom line (the flat line is all it draws when still).
const meterLit = () =>
  session.execute(`
    const canvas = document.querySelector('[data-floating-toolbar] canvas');
    const ctx = canvas.getContext('2d');
    const { data } = ctx.getImageData(0, 0, canvas.width, Math.max(1, canvas.height - 4 * devicePixelRatio));
    let lit = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) lit++;
    return lit;`);

async function openRecordPage() {
  await navigate(session, '/dashboard');
  // Here, once signed in: the page that signing in loaded is the one the record page opens in.
  await watchCaptures();
  await session.click('main [data-tour="record-button"]');
  await waitForPath(session, '/record');
  await poll(() => session.execute('return !!document.querySelector("[data-floating-toolbar] [data-meter=live]")'), {
    what: 'the microphone to open',
    timeoutMs: 90_000,
  });
}

// The page's stopwatch in seconds, as its clock shows them (whole seconds, rounded down).
const shownSeconds = async () => {
  const text = await session.execute('return document.querySelector("[data-testid=recording-elapsed]")?.textContent ?? ""');
  return /^\d+(:\d\d)+$/.test(text) ? text.split(':').reduce((total, part) => total * 60 + Number(part), 0) : null;
};

/**
 * Starts recording; answers when the page saw the first slice of the native
 * file. `startedAt` is just before the click (the recorder begins after it),
 * `begunBy` a moment by which the page's stopwatch had begun: its clock showed
 * n seconds at least n seconds after that.
 */
async function startRecording() {
  const before = await entries();
  const startedAt = Date.now();
  await session.click(buttonLabelled('Start recording'));
  const begunBy = await poll(
    async () => {
      const seconds = await shownSeconds();
      return seconds > 0 ? Date.now() - seconds * 1000 : null;
    },
    { what: 'the stopwatch to count', intervalMs: 20, ...LONG },
  );
  const entry = await poll(
    async () => (await entries()).find((e) => e.nativeRecordingId && !before.some((b) => b.recoveryId === e.recoveryId)),
    { what: 'the first slice of the recording', ...LONG },
  );
  return { startedAt, begunBy, entry, sliceSeenAt: Date.now() };
}

/** Finishes and saves under `title`; answers the stored upload written to a file. */
async function finishAndSave(title, known) {
  await session.click(buttonLabelled('Finish recording'));
  // Finishing pauses the recording, then opens the save dialog.
  await session.waitFor('[data-testid=save-duration]');
  const pausedShown = Date.now();
  const field = await session.find('//*[@role="dialog"]//input');
  await session.command('POST', `/element/${field}/clear`, {});
  await session.command('POST', `/element/${field}/value`, { text: title });
  await session.click('//*[@role="dialog"]//button[normalize-space()="Save"]');
  await waitForPath(session, '/dashboard');
  const upload = await poll(
    async () => (await uploads()).find((u) => u.completed && !known.includes(u.id) && u.type === 'cv-desktop-recording'),
    { what: 'the stored upload', ...LONG },
  );
  const bytes = Buffer.from(await (await fetch(`${origin}/__standin/uploads/${upload.id}/bytes`)).arrayBuffer());
  const file = join(work, `${title}.webm`);
  writeFileSync(file, bytes);
  return { upload, file, bytes, pausedShown };
}

let work;
before(() => {
  work = mkdtempSync(join(tmpdir(), 'corvane-mic-'));
});
after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

test('10 s, a 5 s pause, 10 s from a real microphone: the file is the time recorded, the tone in both spans and nothing of the pause, the bookmark at its second', async (t) => {
  await signIn(session);
  await watchBookmarks();
  await openRecordPage();
  // The meter draws bars above its bottom line while the tone comes in.
  const lit = await poll(async () => ((await meterLit()) > 0 ? meterLit() : null), { what: 'bars in the level meter' });
  assert.ok(lit > 0);
  // Before recording the meter listens through the web view.
  assert.ok((await captures()).live >= 1, JSON.stringify(await captures()));
  const known = (await uploads()).map((u) => u.id);

  // The time recorded, bracketed: each span from its click (the recorder begins
  // after it) or from the page showing it running, to the click that ends it,
  // before it was sent or once the page showed it done.
  const { startedAt, begunBy } = await startRecording();
  // While it records the native recorder's levels feed the meter: the page holds no capture of its own.
  const recordingCaptures = await captures();
  assert.equal(recordingCaptures.live, 0, JSON.stringify(recordingCaptures));
  await recordingTime(4000 - (Date.now() - startedAt));
  // A second of silence marks the bookmark's moment in the sound (longer when
  // the click is slow: the silence is bracketed by the switches).
  const quietFrom = Date.now();
  microphone('tone off');
  const quietBy = Date.now();
  await session.click(buttonLabelled('Add bookmark'));
  await recordingTime(1000);
  const toneFrom = Date.now();
  microphone('tone on');
  const toneBy = Date.now();
  await recordingTime(10_000 - (Date.now() - startedAt));
  const pauseSent = Date.now();
  await session.click(buttonLabelled('Pause recording'));
  await session.waitFor('[data-recording-state=paused]');
  const pauseShown = Date.now();
  // What plays while paused is silence: any of it in the file would show.
  microphone('tone off');
  // Paused, the meter fades to its flat line; no capture was opened through the web view meanwhile.
  await poll(async () => (await meterLit()) === 0, { what: 'the meter flat while paused' });
  await session.screenshot('microphone-paused');
  assert.deepEqual(await captures(), { ...recordingCaptures, live: 0 });
  await recordingTime(5000 - (Date.now() - pauseShown));
  microphone('tone on');
  const resumeSent = Date.now();
  await session.click(buttonLabelled('Resume recording'));
  await session.waitFor('[data-recording-state=recording]');
  const resumeShown = Date.now();
  await recordingTime(10_000 - (Date.now() - resumeSent));
  const finishSent = Date.now();
  const { file, upload, pausedShown: finishShown } = await finishAndSave('Real microphone', known);
  const least = (pauseSent - begunBy + finishSent - resumeShown) / 1000;
  const most = (pauseShown - startedAt + finishShown - resumeSent) / 1000;
  const recorded = `${least}–${most} s`;
  const near = (seconds) => seconds >= least - 0.5 && seconds <= most + 0.5;
  // The length the page saved: the file's own, as the native recorder told it.
  const counted = upload.duration / 1000;

  const media = probe(file);
  assert.equal(media.format.split(',')[0], 'matroska');
  assert.deepEqual(media.codecs, ['audio:opus']);
  assert.equal(decodeErrors(file), '');
  const rate = 16000;
  const map = toneMap(decodedSound(file, rate), rate, MICS.corvane_mic.hz, 250);
  const [batch] = await session.execute('return window.__batches');
  // The spans as paced: each at least its 10 s, more when the clicks were slow.
  const paced = (pauseSent - startedAt + finishSent - resumeSent) / 1000;
  const quiet = [(toneFrom - quietBy) / 1000, (toneBy - quietFrom) / 1000];
  t.diagnostic(
    `file ${media.seconds} s (header ${media.headerSeconds} s), recorded ${recorded}, paced ${paced} s, the page's ${counted} s, silence ${quiet.join('–')} s, bookmarks ${JSON.stringify(batch)}`,
  );
  t.diagnostic(map.map((m) => (m === 'tone' ? '#' : m === 'quiet' ? '.' : '?')).join(''));
  // Within 0.5 s of the time recorded: the pause (5 s) is not in the file.
  assert.ok(near(media.seconds), `file ${media.seconds} s, recorded ${recorded}`);
  assert.ok(near(counted), `the page's ${counted} s, recorded ${recorded}`);
  assert.ok(Math.abs(media.seconds - counted) <= 0.5, `file ${media.seconds} s, the page's ${counted} s`);
  assert.ok(Math.abs(media.headerSeconds - media.seconds) <= 0.5, `header ${media.headerSeconds} s`);
  assert.equal(batch?.timestamps?.length, 1, JSON.stringify(batch));
  const bookmarkSeconds = batch.timestamps[0] / 1000;
  // The bookmark (whole seconds, as the page shows them) falls in the silence that marked it;
  // every other quarter of a second, either side of the pause, has the tone.
  const quarter = (i) => i * 0.25;
  const notchStart = map.findIndex((m, i) => m !== 'tone' && quarter(i) > 0.5);
  assert.ok(notchStart > 0, 'the silence that marks the bookmark');
  let notchEnd = notchStart;
  while (notchEnd + 1 < map.length && map[notchEnd + 1] !== 'tone') notchEnd++;
  const [from, to] = [quarter(notchStart), quarter(notchEnd + 1)];
  assert.ok(Math.floor(from) <= bookmarkSeconds && bookmarkSeconds <= to, `silence ${from}–${to} s, bookmark at ${bookmarkSeconds} s`);
  // As long as the tone was off, to a quarter either side and the sound server's start of the tone.
  assert.ok(to - from >= quiet[0] - 0.5 && to - from <= quiet[1] + 0.75, `silence ${from}–${to} s, the tone off ${quiet.join('–')} s`);
  const stray = map.flatMap((m, i) =>
    m !== 'tone' && quarter(i) > 0.5 && quarter(i) < map.length * 0.25 - 0.5 && (i < notchStart || i > notchEnd) ? [quarter(i)] : [],
  );
  assert.deepEqual(stray, [], 'the tone in both spans and nothing of the pause');
});

test('the chosen microphone is the one recorded, and the choice is locked while recording', async () => {
  await openRecordPage();
  await session.click(buttonLabelled('Recording settings'));
  await session.click('//*[@role="dialog"]//button[@aria-label="Input device"]');
  await session.click(`//*[@role="option"][normalize-space()="${MICS.corvane_mic2.label}"]`);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Apply"]');
  await poll(async () => !(await session.execute('return !!document.querySelector("[role=dialog]")')), { what: 'the settings to close' });
  const known = (await uploads()).map((u) => u.id);
  const { startedAt } = await startRecording();
  // The meter moves on the recorder's levels, with no capture of the microphone in the page.
  await poll(async () => (await meterLit()) > 0, { what: 'bars in the meter while recording' });
  await session.screenshot('microphone-recording');
  const recordingCaptures = await captures();
  assert.equal(recordingCaptures.live, 0, JSON.stringify(recordingCaptures));
  await session.click(buttonLabelled('Recording settings'));
  const locked = await session.execute(
    `return document.querySelector('[role=dialog] button[aria-label="Input device"]')?.disabled ?? null`,
  );
  assert.equal(locked, true);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Cancel"]');
  await recordingTime(3000 - (Date.now() - startedAt));
  const { file } = await finishAndSave('Headset', known);
  const rate = 16000;
  const sound = decodedSound(file, rate);
  const headset = toneMap(sound, rate, MICS.corvane_mic2.hz);
  const first = toneMap(sound, rate, MICS.corvane_mic.hz);
  assert.ok(headset.filter((m) => m === 'tone').length >= headset.length - 1, headset.join(' '));
  assert.equal(first.filter((m) => m === 'tone').length, 0, first.join(' '));
  // The next recording takes the default microphone again.
  await openRecordPage();
  await session.click(buttonLabelled('Recording settings'));
  await session.click('//*[@role="dialog"]//button[@aria-label="Input device"]');
  await session.click(`//*[@role="option"][normalize-space()="${MICS.corvane_mic.label}"]`);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Apply"]');
});

test('a microphone pulled mid-recording keeps what was recorded and says so', async (t) => {
  await openRecordPage();
  const known = (await uploads()).map((u) => u.id);
  const { startedAt, sliceSeenAt } = await startRecording();
  await recordingTime(3000 - (Date.now() - startedAt));
  const pulling = Date.now();
  microphone('unplug');
  const pulledAt = Date.now();
  try {
    await poll(async () => (await toasts()).some((text) => text.includes('Microphone disconnected')), {
      what: 'the notice that the microphone went away',
      ...LONG,
    });
    await session.waitFor(`button[aria-label="Resume recording"]`);
    const { file } = await finishAndSave('Pulled', known);
    const media = probe(file);
    // The sound from the pipeline's start, between the click and the first
    // slice seen (seconds apart on a loaded machine), to the pull.
    const [least, most] = [(pulling - sliceSeenAt) / 1000, (pulledAt - startedAt) / 1000];
    t.diagnostic(`file ${media.seconds} s, recorded until the pull ${least}–${most} s`);
    assert.equal(decodeErrors(file), '');
    assert.ok(media.seconds >= least - 1.5 && media.seconds <= most + 1.5, `file ${media.seconds} s, recorded ${least}–${most} s`);
    const rate = 16000;
    const map = toneMap(decodedSound(file, rate), rate, MICS.corvane_mic.hz);
    assert.ok(map.filter((m) => m === 'tone').length >= 2, map.join(' '));
  } finally {
    microphone('plug');
  }
});

test('a PDF opens in the slides pane of the recording page', async () => {
  await openRecordPage();
  await session.execute(`
    window.__refusals = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__refusals.push(e.effectiveDirective + ' ' + e.blockedURI));`);
  // Notes the script of every worker the page starts.
  await session.execute(`
    window.__workers = [];
    const BaseWorker = window.Worker;
    window.Worker = class extends BaseWorker {
      constructor(url, options) {
        window.__workers.push(new URL(String(url), location.href).href);
        super(url, options);
      }
    };`);
  await session.click('//button[@aria-label="Show slides"]');
  await session.waitFor('[data-slide-deck]');
  await session.execute(
    `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const input = document.querySelector('[data-testid=slide-file-input]');
     const transfer = new DataTransfer();
     transfer.items.add(new File([bytes], 'lecture-slides.pdf', { type: 'application/pdf' }));
     input.files = transfer.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));`,
    [readFileSync(samplePdf).toString('base64')],
  );
  await session.click('//*[@role="dialog"]//button[normalize-space()="Add slides"]');
  await poll(() => session.execute('return document.querySelectorAll("[data-slide-deck=ready] .react-pdf__Page canvas").length > 0'), {
    what: 'a page of the PDF',
  });
  const worker = await session.execute('return window.__workers.filter((n) => /pdf\\.worker/.test(n))');
  assert.ok(worker.length > 0 && worker.every((n) => n.startsWith('cvapp://localhost/')), JSON.stringify(worker));
  assert.deepEqual(await session.execute('return window.__refusals'), []);
  assert.equal(await session.execute('return document.querySelectorAll("[data-pane]").length'), 3);
  await session.screenshot('microphone-recording-slides');
});
