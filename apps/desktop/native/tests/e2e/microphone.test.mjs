// A microphone recording in the program users run, on WebKit's mock capture
// devices: the recorder's slices are MP4 and their joined timeline matches the
// time recorded, the meter draws bars, and a PDF opens in the slides pane.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Session, freshUser, poll, signIn, waitForPath, startService, startWindowManager, skipUnlessReady } from './harness.mjs';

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
  session = await Session.start(user, ['--mock-capture-devices']);
});

after(async () => {
  await session?.end().catch(() => {});
  user?.cleanup();
  await stopWindowManager?.();
  await service?.close();
});


// Seconds of the last packet's end in a media file, by ffprobe.
function mediaTimelineSeconds(file) {
  const out = execFileSync('ffprobe', [
    '-v', 'error', '-select_streams', 'a:0', '-show_entries', 'packet=pts_time,duration_time', '-of', 'csv=p=0', file,
  ]).toString();
  const rows = out.trim().split('\n').map((line) => line.split(',').map(Number)).filter((r) => Number.isFinite(r[0]));
  const last = rows.at(-1);
  return last[0] + (Number.isFinite(last[1]) ? last[1] : 0);
}

test('records 4 s from the mock microphone as MP4 slices, the meter moves, a PDF shows in the slides pane', async () => {
  await signIn(session);
  // Copies every slice the page's recorder delivers, and every policy refusal.
  await session.execute(`
    window.__slices = [];
    window.__refusals = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__refusals.push(e.effectiveDirective + ' ' + e.blockedURI));
    const Base = window.MediaRecorder;
    window.MediaRecorder = class extends Base {
      constructor(...args) {
        super(...args);
        window.__recorder = this;
        this.addEventListener('dataavailable', (e) => window.__slices.push(e.data));
        this.addEventListener('start', () => (window.__startedAt = performance.now()));
        this.addEventListener('pause', () => (window.__pausedAt = performance.now()));
      }
    };`);
  await session.click('main [data-tour="record-button"]');
  await waitForPath(session, '/record');
  await poll(() => session.execute('return !!document.querySelector("[data-floating-toolbar] [data-meter=live]")'), {
    what: 'the microphone to open',
  });

  await session.click('//button[@aria-label="Start recording"]');
  await new Promise((r) => setTimeout(r, 4000));
  // On a loaded machine the first slices can come late; recording goes on until three are there.
  await poll(() => session.execute('return window.__slices.filter((b) => b.size > 0).length >= 3'), {
    what: 'three slices',
    timeoutMs: 15_000,
  });
  // The meter draws bars above its bottom line while sound comes in.
  const lit = await poll(
    () =>
      session.execute(`
        const canvas = document.querySelector('[data-floating-toolbar] canvas');
        const ctx = canvas.getContext('2d');
        const { data } = ctx.getImageData(0, 0, canvas.width, Math.max(1, canvas.height - 4 * devicePixelRatio));
        let lit = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] > 0) lit++;
        return lit > 0 ? lit : null;`),
    { what: 'bars in the level meter' },
  );
  assert.ok(lit > 0);
  await session.click('//button[@aria-label="Finish recording"]');
  // The time recorded, as the page's recorder saw it start and pause.
  const recordedSeconds = await poll(
    () => session.execute('return window.__pausedAt ? (window.__pausedAt - window.__startedAt) / 1000 : null'),
    { what: 'the recorder to pause' },
  );
  await session.waitFor('[data-testid=save-duration]');
  const shown = await session.execute('return document.querySelector("[data-testid=save-duration]").textContent');
  const match = /^00 hrs 00 mins (\d\d) secs$/.exec(shown);
  assert.ok(match, shown);

  // Stop the recorder so that the last slice arrives, then join them.
  const slices = await session.executeAsync(`
    const done = arguments[0];
    const rec = window.__recorder;
    const collect = async () => {
      const list = window.__slices.filter((b) => b.size > 0);
      const joined = new Uint8Array(await new Blob(list).arrayBuffer());
      let text = '';
      for (let i = 0; i < joined.length; i += 0x8000) text += String.fromCharCode(...joined.subarray(i, i + 0x8000));
      done({ types: list.map((b) => b.type), base64: btoa(text), paused: rec.state });
    };
    if (rec.state === 'inactive') collect();
    else {
      rec.addEventListener('stop', () => setTimeout(collect, 0), { once: true });
      rec.stop();
    }`);
  assert.equal(slices.paused, 'inactive');
  assert.ok(slices.types.length >= 3, `slices: ${slices.types.length}`);
  for (const type of slices.types) assert.match(type, /^audio\/mp4/);
  const dir = mkdtempSync(join(tmpdir(), 'corvane-mic-'));
  try {
    const file = join(dir, 'joined.mp4');
    writeFileSync(file, Buffer.from(slices.base64, 'base64'));
    const timeline = mediaTimelineSeconds(file);
    // This web view's MP4 recorder starts writing up to about a second after its start event on a
    // loaded machine, so one slice's length is allowed beside the 10 %.
    assert.ok(Math.abs(timeline - recordedSeconds) <= recordedSeconds * 0.1 + 1, `timeline ${timeline} s, recorded ${recordedSeconds} s, ${slices.types.length} slices`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const dialogSeconds = Number(match[1]);
  // Whole seconds from the recorder's start event to the click on Finish, which comes before its
  // pause event: never more than the time recorded, however late the recorder started.
  assert.ok(dialogSeconds >= Math.floor(recordedSeconds) - 1 && dialogSeconds <= recordedSeconds, `dialog ${dialogSeconds} s, recorded ${recordedSeconds} s`);

  // Close the dialog, open the slides pane and pick a PDF.
  await session.click('//*[@role="dialog"]//button[normalize-space()="Cancel"]');
  await poll(async () => !(await session.execute('return !!document.querySelector("[data-testid=save-duration]")')), {
    what: 'the save dialog to close',
  });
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
  // The web view's own picture: the screen's may lag behind under a loaded display server.
  const shot = await session.command('GET', '/screenshot');
  const logDir = process.env.CORVANE_TEST_LOG_DIR ?? tmpdir();
  mkdirSync(logDir, { recursive: true });
  writeFileSync(join(logDir, 'microphone-recording-slides.png'), Buffer.from(shot, 'base64'));
});
