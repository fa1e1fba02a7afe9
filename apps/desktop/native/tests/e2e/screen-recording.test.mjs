// Screen recording in the program users run: a moving test window recorded
// with a 440 Hz tone playing on the null sink (system audio on, microphone
// off). The picker shows thumbnails, the preview moves, and the stored upload
// is WebM with VP8 and Opus, as long as the time recorded, with the tone in
// it. Discarding leaves nothing; a window closed mid-recording ends it with a
// notice and stays savable, or kept for recovery when the user leaves.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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

const uploads = async () => (await (await fetch(`${origin}/__standin/uploads`)).json()).data;
const pending = () =>
  session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []');
const statusText = () =>
  session.execute('return document.querySelector("[data-testid=screen-recording-status]")?.textContent ?? ""');
const waitForStatus = (text) => poll(async () => (await statusText()).includes(text), { what: `"${text}"`, ...LONG });
// Lets time pass for what is being recorded (its length, a pause the file must leave out),
// never to await a state: those are polled.
const recordingTime = (ms) => new Promise((r) => setTimeout(r, ms));

// To /screen-record with system audio on and the microphone off.
async function openScreenRecord() {
  await navigate(session, '/screen-record');
  await waitForPath(session, '/screen-record');
  await session.click('//button[@aria-label="Recording settings"]');
  // Each switch sits in a label with its name.
  const switchPath = (name) => `//*[@role="dialog"]//label[.//span[normalize-space()="${name}"]]//*[@role="switch"]`;
  const switchOn = (name) =>
    session.execute(
      `const s = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       return s ? s.getAttribute('aria-checked') === 'true' : null;`,
      [switchPath(name)],
    );
  await poll(async () => (await switchOn('System audio')) !== null, { what: 'the settings switches' });
  let changed = false;
  if (!(await switchOn('System audio'))) {
    await session.click(switchPath('System audio'));
    changed = true;
  }
  if (await switchOn('Microphone')) {
    await session.click(switchPath('Microphone'));
    changed = true;
  }
  await poll(async () => (await switchOn('System audio')) === true && (await switchOn('Microphone')) === false, {
    what: 'system audio on and the microphone off',
  });
  if (changed) await session.click('//*[@role="dialog"]//button[normalize-space()="Apply"]');
  else await session.click('//*[@role="dialog"]//button[normalize-space()="Cancel"]');
  await poll(async () => !(await session.execute('return !!document.querySelector("[role=dialog]")')), {
    what: 'the settings to close',
  });
}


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
  windows.find((w) => w.title === title)?.raise();
  await waitForStatus('Now recording');
  return shown;
}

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

// Pixels that differ between two pictures (ImageMagick), a little fuzz for JPEG noise.
function differingPixels(a, b) {
  const run = spawnSync('compare', ['-metric', 'AE', '-fuzz', '8%', a, b, 'null:'], { encoding: 'utf8' });
  return Number.parseFloat(run.stderr);
}
const spread = (file) =>
  Number(execFileSync('convert', [file, '-colorspace', 'gray', '-format', '%[fx:standard_deviation]', 'info:']).toString());

async function saveAs(title) {
  await session.waitFor('//*[@role="dialog"]//label[normalize-space()="Session title"]', LONG);
  const field = await session.execute(
    'return [...document.querySelectorAll("[role=dialog] label")].find((l) => l.textContent.trim() === "Session title")?.htmlFor',
  );
  await session.type(`[id="${field}"]`, title);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Save recording"]');
  await waitForPath(session, '/dashboard');
}

async function storedUpload(before) {
  const done = await poll(
    async () => {
      const list = (await uploads()).filter((u) => u.completed && !before.includes(u.id));
      return list.length ? list : null;
    },
    { what: 'a completed upload', ...LONG },
  );
  assert.equal(done.length, 1, JSON.stringify(done));
  const bytes = Buffer.from(await (await fetch(`${origin}/__standin/uploads/${done[0].id}/bytes`)).arrayBuffer());
  const file = join(work, `${done[0].id}.webm`);
  writeFileSync(file, bytes);
  return file;
}

function probe(file) {
  const info = JSON.parse(
    execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file]).toString(),
  );
  const codecs = info.streams.map((s) => `${s.codec_type}:${s.codec_name}`).sort();
  let seconds = Number(info.format.duration);
  if (!Number.isFinite(seconds)) {
    // A streamable file may carry no duration: the last packet's end.
    const rows = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'packet=pts_time,duration_time', '-of', 'csv=p=0', file])
      .toString()
      .trim()
      .split('\n')
      .map((l) => l.split(',').map(Number))
      .filter((r) => Number.isFinite(r[0]));
    seconds = Math.max(...rows.map(([pts, d]) => pts + (Number.isFinite(d) ? d : 0)));
  }
  return { format: info.format.format_name, codecs, seconds };
}

// The decoded sound, mono at `rate`.
function decodedSound(file, rate) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vn', '-ac', '1', '-ar', String(rate), '-f', 'f32le', '-'], {
    maxBuffer: 64 * 1024 * 1024,
  });
  return new Float32Array(raw.buffer, raw.byteOffset, Math.floor(raw.length / 4));
}

// Power at `freq` in `x` (Goertzel), per sample.
function goertzel(x, freq, rate) {
  const k = 2 * Math.cos((2 * Math.PI * freq) / rate);
  let s1 = 0;
  let s2 = 0;
  for (let i = 0; i < x.length; i++) {
    const s = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / (x.length * x.length);
}

test('records a moving window with the tone around a pause: thumbnails, a moving preview, VP8 and Opus, 440 Hz', async (t) => {
  const title = 'Corvane moving pattern';
  await openWindow(title);
  const before = (await uploads()).map((u) => u.id);
  await openScreenRecord();
  const shown = await recordWindow(title);
  assert.ok(shown.some((s) => /Screen/.test(s.label)), `a screen among ${JSON.stringify(shown)}`);
  assert.ok(shown.some((s) => s.label === title), JSON.stringify(shown));
  let recordedMs = 0;
  let since = Date.now();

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
  await session.screenshot('screen-recording-running');

  await recordingTime(Math.max(0, 5000 - (Date.now() - since)));
  await session.click('//button[@aria-label="Pause recording"]');
  recordedMs += Date.now() - since;
  await waitForStatus('Paused');
  await recordingTime(3000); // paused: the file must leave these out
  await session.click('//button[@aria-label="Resume recording"]');
  since = Date.now();
  await waitForStatus('Now recording');
  await recordingTime(Math.max(0, 10_000 - recordedMs - (Date.now() - since)));
  await session.click('//button[@aria-label="Finish recording"]');
  recordedMs += Date.now() - since;
  await saveAs('cv-screen');

  const file = await storedUpload(before);
  const media = probe(file);
  assert.match(media.format, /webm|matroska/);
  assert.deepEqual(media.codecs, ['audio:opus', 'video:vp8']);
  const recorded = recordedMs / 1000;
  assert.ok(Math.abs(media.seconds - recorded) <= recorded * 0.1, `file ${media.seconds} s, recorded ${recorded} s`);

  // The tone, in most whole seconds of the sound, well above other pitches.
  const rate = 16000;
  const sound = decodedSound(file, rate);
  assert.ok(sound.length >= rate * recorded * 0.9, `${sound.length / rate} s of sound`);
  let toned = 0;
  const seconds = Math.floor(sound.length / rate);
  for (let s = 0; s < seconds; s++) {
    const window = sound.subarray(s * rate, (s + 1) * rate);
    const at440 = goertzel(window, 440, rate);
    const others = [250, 660, 1000, 1800].map((f) => goertzel(window, f, rate));
    if (at440 > 1e-4 && others.every((p) => at440 > p * 100)) toned++;
  }
  t.diagnostic(
    `file ${media.seconds} s, sound ${sound.length / rate} s, recorded ${recorded} s, 440 Hz in ${toned} of ${seconds} s`,
  );
  assert.ok(toned >= seconds - 2, `440 Hz in ${toned} of ${seconds} seconds`);
});

test('discarding mid-recording leaves the recorder idle and no entry', async () => {
  const title = 'Corvane discarded pattern';
  await openWindow(title);
  const before = (await uploads()).length;
  await openScreenRecord();
  await recordWindow(title);
  await poll(async () => (await pending()).some((e) => e.recoveryId.startsWith('screen-recording-')), {
    what: 'a cached slice',
    ...LONG,
  });
  await session.click('//button[@aria-label="Discard recording"]');
  await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Discard"]');
  await waitForPath(session, '/dashboard');
  await poll(async () => !(await pending()).some((e) => e.recoveryId.startsWith('screen-recording-')), {
    what: 'the entry to go',
  });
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
