// Screen recording on a Wayland desktop, through the page: the program users
// run (its test build) as a Wayland client of the headless sway of
// scripts/with-wayland.sh, no X display given, signed in against the
// stand-in. The picker offers the desktop's own choice; the desktop portal's
// chooser (scripted: it logs each call and answers what chooser-answer says)
// picks the headless output, which is recorded for ten seconds while a test
// window moves and a 440 Hz tone plays: the stored upload is VP8 at the
// output's size all along, with the tone, as long as the time recorded. A
// second recording with the kept choice asks no chooser; the desktop ending
// the share ends the recording and keeps what was recorded; a declined
// choice leaves the page as it was.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Session, freshUser, logDir, logsDir, navigate, poll, signIn, startService, waitForPath } from './harness.mjs';
import { differingPixels, openScreenRecordPage, saveRecordingAs, standinUploads, storedUploadFile } from './screenPage.mjs';
import { decodeErrors, decodedSound, goertzel, probe } from './sound.mjs';

const runtime = process.env.CORVANE_WAYLAND_RUNTIME;
if (!runtime || !process.env.WAYLAND_DISPLAY) {
  console.log('needs the Wayland desktop of scripts/with-wayland.sh: skipped');
  process.exit(77);
}
if (!process.env.CORVANE_SERVICE_ORIGIN) {
  console.log('the program was built for a remote service: skipped');
  process.exit(77);
}

const origin = process.env.CORVANE_SERVICE_ORIGIN;
const [outputWidth, outputHeight] = (process.env.CORVANE_WAYLAND_SIZE || '1280x720').split('x').map(Number);
const LONG = { timeoutMs: 60_000 };
const chooserLog = join(runtime, 'chooser.log');
const chooserAnswer = join(runtime, 'chooser-answer');

let service;
let tone;
let movingWindow;
let mover;
let user;
let session;
let work;

// How often the desktop's chooser was asked.
const chooserCalls = () => (existsSync(chooserLog) ? readFileSync(chooserLog, 'utf8').split('\n').filter(Boolean).length : 0);
// The chooser declines from now on (an empty answer), or picks the output again.
const chooserDeclines = (declines) => (declines ? writeFileSync(chooserAnswer, '') : rmSync(chooserAnswer, { force: true }));

// A Wayland window with a ball sweeping across it, moved about the output by
// the compositor twice a second: the screen changes all the time.
async function openMovingWindow() {
  const child = spawn(
    'gst-launch-1.0',
    ['-q', 'videotestsrc', 'is-live=true', 'pattern=ball', 'motion=sweep', '!', 'video/x-raw,width=480,height=270,framerate=30/1', '!', 'waylandsink'],
    { stdio: 'ignore' },
  );
  const view = await poll(
    () => {
      const tree = JSON.parse(execFileSync('swaymsg', ['-t', 'get_tree', '-r']).toString());
      const walk = (n) => (n.pid === child.pid ? n : [...(n.nodes ?? []), ...(n.floating_nodes ?? [])].map(walk).find(Boolean));
      return walk(tree);
    },
    { what: 'the moving window on the desktop', ...LONG },
  );
  const sway = (command) => spawnSync('swaymsg', [`[con_id=${view.id}]`, command], { stdio: 'ignore' });
  sway('floating enable');
  let turn = 0;
  const spots = [
    [outputWidth - 500, outputHeight - 290],
    [outputWidth - 700, outputHeight - 400],
  ];
  mover = setInterval(() => sway(`move absolute position ${spots[turn++ % 2].join(' ')}`), 500);
  return child;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'corvane-wayland-screen-'));
  service = await startService();
  // The tone on the default output, whose monitor is the system sound.
  tone = spawn(
    'gst-launch-1.0',
    ['-q', 'audiotestsrc', 'wave=sine', 'freq=440', 'volume=0.4', 'is-live=true', '!', 'audioconvert', '!', 'pulsesink'],
    { stdio: 'ignore' },
  );
  movingWindow = await openMovingWindow();
  chooserDeclines(false);
  user = freshUser();
  // A Wayland client only: no X display to fall back on.
  user.env.GDK_BACKEND = 'wayland';
  delete user.env.DISPLAY;
  // The compositor's socket by name in the user's runtime folder, where
  // WebKit's sandbox lets the web process reach it.
  const socket = process.env.WAYLAND_DISPLAY;
  symlinkSync(socket.startsWith('/') ? socket : join(process.env.XDG_RUNTIME_DIR, socket), join(user.env.XDG_RUNTIME_DIR, 'wayland-0'));
  user.env.WAYLAND_DISPLAY = 'wayland-0';
  session = await Session.start(user);
  await session.command('POST', '/timeouts', { script: 120_000 });
  await signIn(session);
});

after(async () => {
  clearInterval(mover);
  chooserDeclines(false);
  movingWindow?.kill();
  tone?.kill();
  await session?.end().catch(() => {});
  user?.cleanup();
  await service?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

afterEach(async (t) => {
  if (t.passed === false || process.env.CORVANE_KEEP_LOGS) {
    try {
      await session.screenshot(`wayland-screen-recording-failed-${t.name.slice(0, 24).replace(/\W+/g, '-')}`);
      cpSync(logsDir(user), join(logDir, 'program-logs'), { recursive: true });
      cpSync(runtime, join(logDir, 'wayland-runtime'), {
        recursive: true,
        filter: (f) => !/\/(sway|pipewire-0|wayland-\d+)(\.lock)?$/.test(f) && !f.includes('/sway/'),
      });
    } catch {}
  }
  chooserDeclines(false);
  const running = await session
    .execute('return !!document.querySelector("button[aria-label=\'Discard recording\']:not([disabled])")')
    .catch(() => false);
  if (running) {
    await session.clickInPage("button[aria-label='Discard recording']").catch(() => {});
    await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Discard"]').catch(() => {});
  }
  await navigate(session, '/dashboard').catch(() => {});
});

const uploads = () => standinUploads(origin);
const statusText = () =>
  session.execute('return document.querySelector("[data-testid=screen-recording-status]")?.textContent ?? ""');
const waitForStatus = (text) => poll(async () => (await statusText()).includes(text), { what: `"${text}"`, ...LONG });
const keptChoice = () => session.execute('return localStorage.getItem("cv-screen-share-choice")');
const dialogOpen = () => session.execute('return !!document.querySelector("[role=dialog], [role=alertdialog]")');
// Lets time pass for what is being recorded, never to await a state.
const recordingTime = (ms) => new Promise((r) => setTimeout(r, ms));

// To /screen-record with system audio on and the microphone off.
const openScreenRecord = () => openScreenRecordPage(session);

// Through the picker to the desktop's choice. `forget` first drops the kept
// choice. Answers when the desktop's answer is being awaited.
async function chooseWithTheDesktop({ forget = false } = {}) {
  await session.click('//button[@aria-label="Start recording"]');
  const option = '//*[@role="dialog"]//*[@role="option"][.//span[normalize-space()="Choose with the desktop"]]';
  await session.waitFor(option, LONG);
  // Under Wayland the desktop's choice is the only one: no X11 list beside it.
  const options = await session.execute('return document.querySelectorAll("[role=dialog] [role=option]").length');
  assert.equal(options, 1);
  if (forget) {
    await session.click('//*[@role="dialog"]//button[normalize-space()="Forget the chosen screen"]');
    await poll(async () => (await keptChoice()) === null, { what: 'the kept choice to go' });
  }
  await session.click(option);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Record"]');
}

let recordClickedAt = 0;
let recordShownAt = 0;
async function recordTheDesktopsChoice(options) {
  await chooseWithTheDesktop(options);
  recordClickedAt = Date.now();
  await waitForStatus('Now recording');
  recordShownAt = Date.now();
}

const saveAs = (title) => saveRecordingAs(session, title, LONG);
const storedUpload = (before) => storedUploadFile({ origin, work, before, wait: LONG });

const ffprobe = (file, ...args) => execFileSync('ffprobe', ['-v', 'error', ...args, '-of', 'csv=p=0', file]).toString().trim();
const packetTimes = (file, stream) =>
  ffprobe(file, '-select_streams', stream, '-show_entries', 'packet=pts_time')
    .split('\n')
    .map(Number)
    .filter(Number.isFinite)
    .sort((a, b) => a - b);

// One picture of the file at `seconds`, as a PNG in the test log.
function frameAt(file, seconds, name) {
  mkdirSync(logDir, { recursive: true });
  const png = join(logDir, `${name}.png`);
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-ss', String(seconds), '-i', file, '-frames:v', '1', png]);
  return png;
}

// The cast's stream in PipeWire, as the portal's wlroots back end made it.
function castNodes() {
  const objects = JSON.parse(execFileSync('pw-dump').toString());
  return objects
    .filter((o) => o.type === 'PipeWire:Interface:Node' && (/xdpw/i.test(o.info?.props?.['node.name'] ?? '') || o.info?.props?.['media.class'] === 'Video/Source'))
    .map((o) => o.id);
}

test('records the desktop-chosen output for ten seconds with the tone while a window moves', async (t) => {
  const before = (await uploads()).map((u) => u.id);
  const asked = chooserCalls();
  await openScreenRecord();
  await recordTheDesktopsChoice();
  assert.equal(chooserCalls(), asked + 1, 'the desktop asked once');
  // The preview shows what the desktop shares.
  await session.waitFor('canvas[data-testid=screen-recording-preview]', LONG);
  await poll(
    () =>
      session.execute(
        'return !!document.querySelector("[data-testid=system-audio-meter] [data-meter=live]")',
      ),
    { what: 'the system sound meter live', ...LONG },
  );
  await recordingTime(Math.max(0, 5000 - (Date.now() - recordClickedAt)));
  await session.screenshot('wayland-screen-recording-running');
  await recordingTime(Math.max(0, 10_000 - (Date.now() - recordClickedAt)));
  const finishSent = Date.now();
  await session.click('//button[@aria-label="Finish recording"]');
  const finishDone = Date.now();
  const [least, most] = [(finishSent - recordShownAt) / 1000, (finishDone - recordClickedAt) / 1000];
  await saveAs('cv-wayland-screen');
  // The desktop's answer is kept for the next recording.
  assert.match((await keptChoice()) ?? '', /^[A-Za-z0-9._-]+$/);

  const file = await storedUpload(before);
  assert.equal(decodeErrors(file), '');
  const media = probe(file);
  assert.deepEqual(media.codecs, ['audio:opus', 'video:vp8']);
  assert.equal(ffprobe(file, '-select_streams', 'v', '-show_entries', 'stream=width,height'), `${outputWidth},${outputHeight}`);
  const recorded = `${least}–${most} s`;
  const near = (seconds) => seconds >= least - 0.5 && seconds <= most + 0.5;
  assert.ok(near(media.seconds), `file ${media.seconds} s, recorded ${recorded}`);
  cpSync(file, join(logDir, 'wayland-screen-recording.webm'));
  const early = frameAt(file, 2, 'wayland-screen-recording-at-2s');
  const late = frameAt(file, 7.5, 'wayland-screen-recording-at-7.5s');
  // Pictures all along, from the start to the end. The desktop sends its
  // last frame again while the screen is still, but the encoder drops a
  // frame it cannot take in time (it runs over a second behind): on a
  // loaded machine, such as the test command's, that leaves holes of a
  // second or two (1.6 s and 2.3 s seen at load 60–88 on 8 cores), not more.
  const video = packetTimes(file, 'v');
  const gap = Math.max(...video.slice(1).map((at, i) => at - video[i]));
  t.diagnostic(`${video.length} pictures, the longest hole ${gap.toFixed(2)} s`);
  assert.ok(video[0] < 0.5, `first picture at ${video[0]} s`);
  assert.ok(gap < 3, `a ${gap} s hole in the picture`);
  assert.ok(near(video.at(-1)), `last picture at ${video.at(-1)} s, recorded ${recorded}`);
  // And what they show moves: the window is elsewhere, the ball too.
  assert.ok(differingPixels(early, late) > 1000, 'the recorded picture did not change');
  // The sound starts a little after the picture (the sound server's first
  // block), ends with it, and holds the tone in every whole second.
  const audio = packetTimes(file, 'a');
  assert.ok(audio[0] < 2, `sound from ${audio[0]} s`);
  assert.ok(Math.abs(audio.at(-1) - video.at(-1)) <= 0.5, `sound to ${audio.at(-1)} s, picture to ${video.at(-1)} s`);
  const rate = 16000;
  const sound = decodedSound(file, rate);
  const seconds = [];
  for (let at = 0; at + rate <= sound.length; at += rate) {
    const w = sound.subarray(at, at + rate);
    const others = Math.max(...[250, 660, 880, 1000].map((f) => goertzel(w, f, rate)));
    const p = goertzel(w, 440, rate);
    if (!(p > 1e-5 && p > others * 30)) seconds.push(at / rate);
  }
  t.diagnostic(`file ${media.seconds} s, picture ${video[0]}–${video.at(-1)} s, sound ${audio[0]}–${audio.at(-1)} s, recorded ${recorded}`);
  assert.ok(sound.length / rate > 7, `${sound.length / rate} s of sound`);
  assert.deepEqual(seconds, [], '440 Hz missing in these seconds of the sound');
});

test('a second recording with the kept choice asks the desktop nothing', async () => {
  assert.ok(await keptChoice(), 'a choice kept by the first recording');
  const asked = chooserCalls();
  // Were it asked, the chooser would decline now.
  chooserDeclines(true);
  await openScreenRecord();
  await recordTheDesktopsChoice();
  await poll(
    () => session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions?.some((e) => e.blobSizeBytes > 0) ?? false'),
    { what: 'a slice of the recording', ...LONG },
  );
  assert.equal(chooserCalls(), asked, 'the chooser was asked again');
  await session.clickInPage("button[aria-label='Discard recording']");
  await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Discard"]');
  await waitForPath(session, '/dashboard');
});

test('the desktop ending the share ends the recording, and what was recorded is saved', async () => {
  const before = (await uploads()).map((u) => u.id);
  const casts = castNodes();
  await openScreenRecord();
  await recordTheDesktopsChoice();
  const node = await poll(() => castNodes().find((id) => !casts.includes(id)), { what: "the cast's stream", ...LONG });
  await recordingTime(Math.max(0, 4000 - (Date.now() - recordShownAt)));
  // What the page was told is whole in the file by then.
  const whole = await session.execute(
    'return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions?.find((e) => e.recoveryId.startsWith("screen-recording-"))?.blobSizeBytes ?? 0',
  );
  // Stopped from outside: the cast's stream goes away.
  execFileSync('pw-cli', ['destroy', String(node)], { stdio: 'ignore' });
  await waitForStatus('Screen sharing has ended. Save your recording to keep it.');
  await session.screenshot('wayland-screen-recording-share-ended');
  await saveAs('cv-wayland-ended');
  const file = await storedUpload(before);
  const media = probe(file);
  assert.deepEqual(media.codecs, ['audio:opus', 'video:vp8']);
  // All that was recorded until then is in it, with its picture.
  assert.ok(readFileSync(file).length >= whole, `${readFileSync(file).length} bytes uploaded, ${whole} were whole`);
  assert.ok(whole > 0, 'nothing was whole before the share ended');
  assert.ok(packetTimes(file, 'v').at(-1) >= 2.5, `${media.seconds} s kept, the picture to ${packetTimes(file, 'v').at(-1)} s`);
});

test('a declined choice shows the cancelled state: nothing recorded, nothing said', async () => {
  const before = (await uploads()).length;
  const asked = chooserCalls();
  chooserDeclines(true);
  await openScreenRecord();
  // Forgotten, the choice is asked for again, and declined.
  await chooseWithTheDesktop({ forget: true });
  await poll(() => chooserCalls() === asked + 1, { what: 'the chooser to be asked', ...LONG });
  // Back where it was: the picker closed, the start offered again, the idle hint.
  await poll(
    async () =>
      !(await dialogOpen()) &&
      (await session.execute('return !!document.querySelector("button[aria-label=\'Start recording\']:not([disabled])")')),
    { what: 'the page idle again', ...LONG },
  );
  await session.screenshot('wayland-screen-recording-cancelled');
  assert.equal(await statusText(), 'Choose a screen or window, then press Record to start.');
  assert.equal(await session.execute('return document.querySelectorAll("[data-sonner-toast]").length'), 0, 'a notice was shown');
  assert.equal(await keptChoice(), null);
  assert.equal((await uploads()).length, before);
});
