// Screen recording in the program users run: a moving test window recorded
// with a 440 Hz tone playing on the null sink (the system sound) and the test
// servers' real microphone (660 Hz), mixed by the native recorder, while a
// busy loop runs on every core. The picker shows thumbnails, the preview
// moves, the meters move, and the stored upload is WebM with VP8 and Opus, as
// long as the time recorded (the pause left out), with both tones in every
// second, decoding cleanly. Discarding leaves nothing; a window closed
// mid-recording ends it with a notice and stays savable, or kept for recovery
// when the user leaves.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  Session,
  dataDir,
  logsDir,
  freshUser,
  logDir,
  navigate,
  poll,
  screenshotScreen,
  signIn,
  startService,
  startWindowManager,
  skipUnlessReady,
  waitForPath,
  windowsTitled,
} from './harness.mjs';
import { differingPixels, openScreenRecordPage, saveRecordingAs, standinUploads, storedUploadFile } from './screenPage.mjs';
import { MICS, decodeErrors, decodedSound, goertzel, haveTestMicrophones, microphone, probe } from './sound.mjs';

skipUnlessReady({ service: true });

const movingWindow = process.env.CORVANE_MOVING_WINDOW;
const origin = process.env.CORVANE_SERVICE_ORIGIN;
// Generous: the machine may be loaded, and the pipeline's start takes a moment.
const LONG = { timeoutMs: 30_000 };

let service;
let stopWindowManager;
let tone;
let user;
let session;
let work;
const windows = [];

before(async () => {
  assert.ok(haveTestMicrophones(), 'the test servers have their microphones (scripts/with-services.sh)');
  microphone('plug', 'corvane_mic');
  microphone('tone on', 'corvane_mic');
  work = mkdtempSync(join(tmpdir(), 'corvane-screen-'));
  service = await startService();
  stopWindowManager = await startWindowManager();
  // The tone on the default output (the test run's null sink), which system audio captures.
  tone = spawn(
    'gst-launch-1.0',
    ['-q', 'audiotestsrc', 'wave=sine', 'freq=440', 'volume=0.4', 'is-live=true', '!', 'audioconvert', '!', 'pulsesink'],
    { stdio: 'ignore' },
  );
  user = freshUser();
  session = await Session.start(user);
  await session.command('POST', '/timeouts', { script: 120_000 });
  await signIn(session);
});

after(async () => {
  stopBusy();
  microphone('tone on', 'corvane_mic');
  for (const w of windows) w.close();
  tone?.kill();
  await session?.end().catch(() => {});
  user?.cleanup();
  await stopWindowManager?.();
  await service?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A test that failed half-way leaves no recording for the next one.
afterEach(async (t) => {
  if (t.passed === false || process.env.CORVANE_KEEP_LOGS) {
    // What the screen and the program's log said, for the test log.
    try {
      screenshotScreen(`screen-recording-failed-${windows.length}`);
      cpSync(logsDir(user), join(logDir, 'program-logs'), { recursive: true });
    } catch {}
  }
  for (const w of windows) w.close();
  const running = await session
    .execute('return !!document.querySelector("button[aria-label=\'Discard recording\']:not([disabled])")')
    .catch(() => false);
  if (running) {
    await session.clickInPage("button[aria-label='Discard recording']").catch(() => {});
    await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Discard"]').catch(() => {});
  }
  await navigate(session, '/dashboard').catch(() => {});
});

// A moving test window titled `title`; answers its X id and a close.
async function openWindow(title) {
  const child = spawn(movingWindow, [title, '480', '360'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const entry = {
    title,
    child,
    close() {
      if (child.exitCode === null && child.signalCode === null) child.kill();
    },
  };
  windows.push(entry);
  await poll(() => /0x[0-9a-f]+/.test(out) && windowsTitled(title).length > 0, { what: `the window ${title}`, ...LONG });
  entry.id = /0x[0-9a-f]+/.exec(out)[0];
  // Beside the program's window and above it: X hands a window capture what is on the screen there.
  execFileSync('xdotool', ['windowmove', '--sync', entry.id, '1400', '560']);
  entry.raise = () => execFileSync('xdotool', ['windowraise', entry.id]);
  entry.raise();
  return entry;
}

const uploads = () => standinUploads(origin);
const pending = () =>
  session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []');
const statusText = () =>
  session.execute('return document.querySelector("[data-testid=screen-recording-status]")?.textContent ?? ""');
const waitForStatus = (text) => poll(async () => (await statusText()).includes(text), { what: `"${text}"`, ...LONG });
// Lets time pass for what is being recorded (its length, a pause the file must leave out),
// never to await a state: those are polled.
const recordingTime = (ms) => new Promise((r) => setTimeout(r, ms));

// To /screen-record with system audio on and the microphone as asked (the default input: corvane_mic).
const openScreenRecord = ({ mic = false } = {}) =>
  openScreenRecordPage(session, {
    mic,
    // The sound server's default source is the chosen one.
    whileOpen: async () => {
      if (!mic) return;
      const chosen = await poll(
        () =>
          session.execute(
            'const s = document.querySelector("[role=dialog] select"); return s ? s.options[s.selectedIndex]?.textContent : null',
          ),
        { what: 'the microphone list' },
      );
      assert.equal(chosen, MICS.corvane_mic.label);
    },
  });

// The sound server and the tones stand for the world outside the program: a
// desktop runs its sound server ahead of ordinary work, so they get ahead of
// the busy loops; the program does not.
function worldFirst() {
  const pids = [tone?.pid];
  for (const file of [
    join(process.env.XDG_RUNTIME_DIR ?? '/nonexistent', 'pulse', 'pid'),
    join(process.env.CORVANE_TEST_MIC_DIR ?? '/nonexistent', 'corvane_mic.tone'),
  ]) {
    try {
      pids.push(Number(readFileSync(file, 'utf8').trim()));
    } catch {}
  }
  for (const pid of pids.filter((p) => Number.isInteger(p) && p > 0))
    spawnSync('renice', ['-n', '-10', '-p', String(pid)], { stdio: 'ignore' });
}

// A busy loop on every core, for as long as the test wants the machine busy.
let busy = [];
function startBusy() {
  worldFirst();
  busy = Array.from({ length: availableParallelism() }, () =>
    spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }),
  );
}
function stopBusy() {
  for (const child of busy) if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  busy = [];
}

// For each whole second of `sound`: whether each of `tones` is clearly in it,
// well above pitches that are none of them.
function tonesPerSecond(sound, rate, tones) {
  const others = [250, 880, 1000, 1800].filter((f) => !tones.includes(f));
  const rows = [];
  for (let at = 0; at + rate <= sound.length; at += rate) {
    const w = sound.subarray(at, at + rate);
    const noise = Math.max(...others.map((f) => goertzel(w, f, rate)));
    rows.push(tones.map((hz) => {
      const p = goertzel(w, hz, rate);
      return p > 1e-5 && p > noise * 30;
    }));
  }
  return rows;
}

// Slices and blobs in the page's recovery cache.
const cachedMediaCounts = () =>
  session.executeAsync(
    `const done = arguments[0];
    const r = indexedDB.open('cv-upload-recovery');
    r.onsuccess = () => {
      const db = r.result;
      if (!db.objectStoreNames.contains('chunks')) return done([0, 0]);
      const t = db.transaction(['chunks', 'blobs']);
      const c = t.objectStore('chunks').count();
      const b = t.objectStore('blobs').count();
      t.oncomplete = () => { db.close(); done([c.result, b.result]); };
    };
    r.onerror = () => done(String(r.error));`,
  );

const recordingFile = (recordingId) => join(dataDir(user), 'recordings', `${recordingId}.webm`);

// Starts a recording of the window titled `title` through the picker;
// answers what the picker showed.
async function recordWindow(title) {
  await session.click('//button[@aria-label="Start recording"]');
  const option = `//*[@role="dialog"]//*[@role="option"][.//span[normalize-space()=${JSON.stringify(title)}]]`;
  await session.waitFor(option, LONG);
  // Thumbnails arrive with the list; each is a decoded picture.
  const shown = await poll(
    () =>
      session.execute(`
        const options = [...document.querySelectorAll('[role=dialog] [role=option]')];
        const described = options.map((o) => {
          const img = o.querySelector('img');
          return { label: o.textContent.trim(), thumbnail: !!img && img.complete && img.naturalWidth > 0 };
        });
        return described.every((d) => d.thumbnail) ? described : null;`),
    { what: 'every source with a thumbnail', ...LONG },
  );
  await session.click(option);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Record"]');
  // The recorder starts from the click on: the file's time counts from about here.
  recordClickedAt = Date.now();
  windows.find((w) => w.title === title)?.raise();
  await waitForStatus('Now recording');
  recordShownAt = Date.now();
  return shown;
}
let recordClickedAt = 0;
let recordShownAt = 0;

// The preview canvas's picture as a PNG file in the test log.
async function previewShot(name) {
  const url = await session.execute(
    'const c = document.querySelector("canvas[data-testid=screen-recording-preview]"); return c ? c.toDataURL("image/png") : null',
  );
  if (!url) return null;
  mkdirSync(logDir, { recursive: true });
  const file = join(logDir, `${name}.png`);
  writeFileSync(file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  return file;
}

const spread = (file) =>
  Number(execFileSync('convert', [file, '-colorspace', 'gray', '-format', '%[fx:standard_deviation]', 'info:']).toString());

const saveAs = (title) => saveRecordingAs(session, title, LONG);
const storedUpload = (before) => storedUploadFile({ origin, work, before, wait: LONG });

test('records a moving window with the system tone and the microphone on a busy machine, the pause left out', async (t) => {
  const title = 'Corvane moving pattern';
  await openWindow(title);
  const before = (await uploads()).map((u) => u.id);
  await openScreenRecord({ mic: true });
  const shown = await recordWindow(title);
  assert.ok(shown.some((s) => /Screen/.test(s.label)), `a screen among ${JSON.stringify(shown)}`);
  assert.ok(shown.some((s) => s.label === title), JSON.stringify(shown));
  let recordedMs = null;
  const since = recordClickedAt;
  let fileId = null;
  startBusy();
  try {
    // Two preview pictures a moment apart differ where the square moved.
    await session.waitFor('canvas[data-testid=screen-recording-preview]', LONG);
    const first = await poll(
      async () => {
        const file = await previewShot('screen-recording-preview-1');
        return file && spread(file) > 0.05 ? file : null;
      },
      { what: 'a preview picture with content', ...LONG },
    );
    const moved = await poll(
      async () => {
        const file = await previewShot('screen-recording-preview-2');
        return file && differingPixels(first, file) > 200 ? file : null;
      },
      { what: 'the preview to move', ...LONG, intervalMs: 400 },
    );
    assert.ok(moved);
    // Both meters draw the recorder's levels.
    await poll(
      () =>
        session.execute(
          'return ["system-audio-meter", "microphone-meter"].every((id) => document.querySelector(`[data-testid=${id}] [data-meter=live]`))',
        ),
      { what: 'both meters live', ...LONG },
    );
    await session.screenshot('screen-recording-running');
    // No recorded sound passes through the page: the entry names the file the native side writes.
    const [entry] = await poll(
      async () => {
        const list = (await pending()).filter((e) => e.recoveryId.startsWith('screen-recording-'));
        return list.length === 1 && list[0].blobSizeBytes > 0 ? list : null;
      },
      { what: 'the entry of the file being written', ...LONG },
    );
    assert.equal(entry.nativeRecordingId, entry.recoveryId);
    fileId = entry.nativeRecordingId;
    assert.ok(existsSync(recordingFile(fileId)), recordingFile(fileId));
    assert.equal(entry.mimeType, 'video/webm;codecs=vp8,opus');

    // The time recorded, bracketed: from each click that starts a span (the
    // recorder begins after it) or from the page showing it running, to each
    // click that ends one, before it was sent or after it answered.
    await recordingTime(Math.max(0, 6000 - (Date.now() - since)));
    const pauseSent = Date.now();
    await session.click('//button[@aria-label="Pause recording"]');
    const pauseDone = Date.now();
    await waitForStatus('Paused');
    // Paused: the microphone goes quiet, and none of this may reach the file.
    microphone('tone off', 'corvane_mic');
    await recordingTime(4000);
    await session.screenshot('screen-recording-paused');
    microphone('tone on', 'corvane_mic');
    worldFirst();
    const resumeSent = Date.now();
    await session.click('//button[@aria-label="Resume recording"]');
    await waitForStatus('Now recording');
    const resumeShown = Date.now();
    await recordingTime(Math.max(0, 16_000 - (pauseSent - since) - (Date.now() - resumeSent)));
    const finishSent = Date.now();
    await session.click('//button[@aria-label="Finish recording"]');
    const finishDone = Date.now();
    recordedMs = { least: pauseSent - recordShownAt + finishSent - resumeShown, most: pauseDone - since + finishDone - resumeSent };
  } finally {
    stopBusy();
  }
  await saveAs('cv-screen');

  const file = await storedUpload(before);
  assert.equal(decodeErrors(file), '');
  const media = probe(file);
  assert.match(media.format, /webm|matroska/);
  assert.deepEqual(media.codecs, ['audio:opus', 'video:vp8']);
  const [least, most] = [recordedMs.least / 1000, recordedMs.most / 1000];
  const recorded = `${least}–${most} s`;
  // Within 0.5 s of the time recorded: the pause (4 s) is not in the file.
  const near = (seconds) => seconds >= least - 0.5 && seconds <= most + 0.5;
  assert.ok(near(media.seconds), `file ${media.seconds} s, recorded ${recorded}`);
  assert.ok(Math.abs(media.headerSeconds - media.seconds) <= 0.5, `header ${media.headerSeconds} s, file ${media.seconds} s`);

  // The system tone and the microphone's in every whole second of the sound.
  const rate = 16000;
  const sound = decodedSound(file, rate);
  assert.ok(near(sound.length / rate), `${sound.length / rate} s of sound, recorded ${recorded}`);
  const rows = tonesPerSecond(sound, rate, [440, MICS.corvane_mic.hz]);
  const missing = (k) => rows.flatMap((r, s) => (r[k] ? [] : [s]));
  t.diagnostic(`file ${media.seconds} s, sound ${sound.length / rate} s, recorded ${recorded}, ${rows.length} whole seconds`);
  assert.deepEqual(missing(0), [], '440 Hz (system) missing in these seconds');
  assert.deepEqual(missing(1), [], '660 Hz (microphone) missing in these seconds');
  // Uploaded, the file goes; nothing was left in the page's cache.
  await poll(() => !existsSync(recordingFile(fileId)), { what: 'the uploaded file to be deleted' });
  assert.deepEqual(await cachedMediaCounts(), [0, 0]);
});

test('discarding mid-recording leaves the recorder idle and no entry', async () => {
  const title = 'Corvane discarded pattern';
  await openWindow(title);
  const before = (await uploads()).length;
  await openScreenRecord();
  await recordWindow(title);
  const [entry] = await poll(
    async () => {
      const list = (await pending()).filter((e) => e.recoveryId.startsWith('screen-recording-'));
      return list.length ? list : null;
    },
    { what: 'an entry of the file being written', ...LONG },
  );
  assert.ok(existsSync(recordingFile(entry.nativeRecordingId)));
  await session.click('//button[@aria-label="Discard recording"]');
  await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Discard"]');
  await waitForPath(session, '/dashboard');
  await poll(async () => !(await pending()).some((e) => e.recoveryId.startsWith('screen-recording-')), {
    what: 'the entry to go',
  });
  await poll(() => !existsSync(recordingFile(entry.nativeRecordingId)), { what: 'the discarded file to be deleted' });
  assert.equal((await uploads()).length, before);

  // Idle: a new capture of the same window starts at once (one runs at a time).
  const sources = await session.invoke('list_capture_sources', {});
  assert.ok(sources.ok, JSON.stringify(sources));
  const source = sources.value.find((s) => s.name === title);
  assert.ok(source, JSON.stringify(sources.value.map((s) => s.name)));
  const started = await session.invoke('screen_capture_start', {
    sourceId: source.id,
    videoBitsPerSecond: 1_000_000,
    timesliceMs: 1000,
    audio: null,
  });
  assert.ok(started.ok, JSON.stringify(started));
  const cancelled = await session.invoke('screen_capture_cancel', { handle: started.value.handle });
  assert.ok(cancelled.ok, JSON.stringify(cancelled));
});

test('a recorded window that closes ends the recording with the notice; saved, the file is valid', async () => {
  const title = 'Corvane closing pattern';
  const target = await openWindow(title);
  const before = (await uploads()).map((u) => u.id);
  await openScreenRecord();
  await recordWindow(title);
  await poll(async () => (await pending()).some((e) => e.recoveryId.startsWith('screen-recording-')), {
    what: 'a cached slice',
    ...LONG,
  });
  target.close();
  await waitForStatus('Screen sharing has ended. Save your recording to keep it.');
  await session.screenshot('screen-recording-window-closed');
  await saveAs('cv-closed-window');
  const media = probe(await storedUpload(before));
  assert.deepEqual(media.codecs, ['audio:opus', 'video:vp8']);
  assert.ok(media.seconds > 0, `${media.seconds} s`);
});

test('leaving after the recorded window closed keeps the recording for /recovery', async () => {
  const title = 'Corvane left pattern';
  const target = await openWindow(title);
  await openScreenRecord();
  await recordWindow(title);
  await poll(async () => (await pending()).some((e) => e.recoveryId.startsWith('screen-recording-')), {
    what: 'a cached slice',
    ...LONG,
  });
  await recordingTime(2000); // more than the first slice to keep
  target.close();
  await waitForStatus('Screen sharing has ended');
  // The save offer is declined; the user leaves through the sidebar.
  await session.click('//*[@role="dialog"]//button[normalize-space()="Cancel"]');
  await poll(async () => !(await session.execute('return !!document.querySelector("[role=dialog]")')), {
    what: 'the save dialog to close',
  });
  await session.click('[data-tour="sidebar-home"]');
  await session.waitFor('//*[@role="alertdialog" or @role="dialog"][.//*[normalize-space()="Leave without saving?"]]');
  await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Leave and discard"]');
  await waitForPath(session, '/dashboard');
  const kept = (await pending()).filter((e) => e.recoveryId.startsWith('screen-recording-'));
  assert.equal(kept.length, 1, JSON.stringify(kept));
  await navigate(session, '/recovery');
  await session.waitFor(`[data-recovery-id="${kept[0].recoveryId}"]`, LONG);
  await session.screenshot('screen-recording-kept-for-recovery');
});
