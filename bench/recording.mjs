// A long recording through the program users run, driven by WebKitWebDriver:
// the memory of the program's whole process tree every 30 s, its growth per
// minute, the memory after the save against before the recording, and the
// CPU of the tree against gst-launch-1.0 running the same chain side by side
// (both over the same seconds, so the machine's load hits both alike).
// Run through bench/recording, which builds the program and starts the X,
// D-Bus and sound servers (with their microphones) in a network namespace.
//
//   node bench/recording.mjs microphone|screen
//
// BENCH_RECORDING_SECONDS (600), BENCH_RECORDING_SAMPLE (30) and
// BENCH_RECORDING_SETTLE (30) set the length, the sampling step and the wait
// after the save; BENCH_RECORDING_LATER (seconds after the save) adds a later
// reading. The save is waited for by its progress: it fails only once neither
// the page nor the stand-in moved for BENCH_RECORDING_STALL (120) s, so a long
// recording's upload over a slow link is timed rather than cut off; its steps
// are timed from the stand-in's request log. BENCH_SCREEN_DIRECT=1 starts the screen recorder with its own
// command from the page (the pipeline as the page would start it), for a page
// that does not use the native sound mix yet. BENCH_RECORDING_IDLE=1 takes the
// same samples on the page without recording. BENCH_RECORDING_VISIT=1 first
// opens the page and leaves it, nothing recorded, and reads the dashboard
// after it.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { randomUUID } from 'node:crypto';
import { pidOfProgram, treeCpu, treeMemory, cpuByThread } from './proc.mjs';
import { SCREEN_BITS_PER_SECOND, microphoneChain, screenChain } from './chains.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..');
const build = process.env.CORVANE_BUILD_DIR || join(root, 'build');
// The test build: the program users run with the automation hook.
process.env.CORVANE_PROGRAM = join(build, 'apps/desktop/native/test-build/corvane');
const { Session, freshUser, navigate, pathOf, poll, signIn, startService, startWindowManager, waitForPath } = await import(
  '../apps/desktop/native/tests/e2e/harness.mjs'
);

const kind = process.argv[2];
if (kind !== 'microphone' && kind !== 'screen') {
  console.error('usage: node bench/recording.mjs microphone|screen');
  process.exit(2);
}
const seconds = Number(process.env.BENCH_RECORDING_SECONDS || 600);
const step = Number(process.env.BENCH_RECORDING_SAMPLE || 30);
const settle = Number(process.env.BENCH_RECORDING_SETTLE || 30);
const laterSeconds = Number(process.env.BENCH_RECORDING_LATER || 0);
const stallSeconds = Number(process.env.BENCH_RECORDING_STALL || 120);
const direct = kind === 'screen' && process.env.BENCH_SCREEN_DIRECT === '1';
// The same samples on the page without recording: what the page costs by itself.
const idle = process.env.BENCH_RECORDING_IDLE === '1';
// BENCH_RECORDING_VISIT=1: the page opened and left once before, nothing recorded.
const visit = process.env.BENCH_RECORDING_VISIT === '1';
const origin = process.env.CORVANE_SERVICE_ORIGIN;
const movingWindow = join(build, 'apps/desktop/native/tests/corvane_moving_window');
// The default microphone of the test servers (scripts/test-microphone.sh).
const MIC = 'corvane_mic';

const fmt = (x, d = 1) => (x === undefined || x === null || Number.isNaN(x) ? 'n/a' : x.toFixed(d));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const load = () => loadavg().map((x) => +x.toFixed(2));
const lines = [];
function say(line) {
  lines.push(line);
  console.log(line);
}
/** Lets recording time pass; states are polled, never waited for by a sleep. */
const recordingTime = (ms) => new Promise((r) => setTimeout(r, Math.max(0, ms)));
const pactl = (...args) => execFileSync('pactl', args).toString().trim();

// PSS of the tree, the mean of a few readings a second apart (shared pages
// move between processes from one reading to the next).
async function steadyMemory(pid, readings = 5) {
  const all = [];
  for (let i = 0; i < readings; i++) {
    if (i) await recordingTime(1000);
    all.push(treeMemory(pid));
  }
  const mean = (key) => all.reduce((a, m) => a + m[key], 0) / all.length / 1024;
  const mibs = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, +(v / 1024).toFixed(1)]));
  return {
    pssMiB: mean('pssKiB'),
    rssMiB: mean('rssKiB'),
    ussMiB: mean('ussKiB'),
    ownMiB: mean('ownKiB'),
    byName: mibs(all.at(-1).pssKiBByName),
    ownByName: mibs(all.at(-1).ownKiBByName),
  };
}

// Least-squares slope of y over x.
function slope(xs, ys) {
  const n = xs.length;
  const mx = xs.reduce((a, b) => a + b, 0) / n;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  for (let i = 0; i < n; i++) {
    num += (xs[i] - mx) * (ys[i] - my);
    den += (xs[i] - mx) ** 2;
  }
  return den ? num / den : 0;
}

// The chains the program runs, alone, into a file of their own.
const floorChain = (out) => (kind === 'microphone' ? microphoneChain(MIC, out) : screenChain(MIC, out));

// A command from the page; its answer, or a failure with the page's text.
async function command(session, cmd, args) {
  const r = await session.invoke(cmd, args);
  if (!r?.ok) throw new Error(`${cmd}: ${JSON.stringify(r?.error)}`);
  return r.value;
}

const uploads = async () => (await (await fetch(`${origin}/__standin/uploads`)).json()).data;
const requests = async () => (await (await fetch(`${origin}/__standin/requests`)).json()).data;
// A screen recording is uploaded as a video, a sound recording as a recording.
const uploadType = kind === 'microphone' ? 'cv-desktop-recording' : 'cv-video';

// Clicks the save and waits for the dashboard for as long as the save moves:
// the page's path, or a request reaching the stand-in (the session, the
// upload record, each part's address and bytes). Answers when the save was
// clicked, for its timeline.
async function saveAndWait(session, saveButton) {
  const clickedAt = Date.now();
  await session.click(saveButton);
  let seen = -1;
  let movedAt = Date.now();
  for (;;) {
    if ((await pathOf(session)) === '/dashboard') return clickedAt;
    const log = await requests();
    const last = log.at(-1);
    const mark = `${log.length}:${last?.endedAt ?? ''}`;
    if (mark !== seen) {
      seen = mark;
      movedAt = Date.now();
    } else if (Date.now() - movedAt > stallSeconds * 1000) {
      throw new Error(`the save made no progress for ${stallSeconds} s (${((Date.now() - clickedAt) / 1000).toFixed(0)} s after Save; last request ${last?.method} ${last?.path} ${last?.status})`);
    }
    await recordingTime(500);
  }
}

// The save's steps, from the stand-in's request log: Save to its first
// request (the recorder stopping and the file closed), the session and the
// upload record, each part (read from the file by the page, its address, its
// bytes), the completion, and the way to the dashboard.
function saveTimeline(log, clickedAt, doneAt) {
  // From the first request of the save (the session, found or made); what the
  // page asks meanwhile for other reasons is left out.
  const start = log.findIndex((e) => e.startedAt >= clickedAt && /\/self\/sessions($|\/)/.test(e.path));
  if (start < 0) return null;
  const mine = log.slice(start);
  const parts = [];
  let previousEnd = null;
  for (const e of mine) {
    if (e.method === 'POST' && /\/self\/uploads$/.test(e.path)) previousEnd = e.endedAt;
    if (/create-multipart-upload-url$/.test(e.path)) parts.push({ addressAt: e.startedAt, addressMs: e.endedAt - e.startedAt, readMs: previousEnd === null ? NaN : e.startedAt - previousEnd });
    if (e.method === 'PUT' && e.path.startsWith('/__parts/') && parts.length) {
      const p = parts.at(-1);
      Object.assign(p, { putMs: e.endedAt - e.startedAt, bytes: e.body?.byteLength ?? 0, status: e.status });
      previousEnd = e.endedAt;
    }
  }
  const complete = mine.find((e) => /complete-multipart-upload$/.test(e.path));
  const first = mine[0];
  const uploadStart = parts[0]?.addressAt ?? first.startedAt;
  const uploadEnd = complete?.startedAt ?? previousEnd ?? first.endedAt;
  const bytes = parts.reduce((a, p) => a + (p.bytes ?? 0), 0);
  const stat = (key) => {
    const xs = parts.map((p) => p[key]).filter((x) => Number.isFinite(x));
    return xs.length ? { median: median(xs), max: Math.max(...xs), sum: xs.reduce((a, b) => a + b, 0) } : null;
  };
  return {
    totalS: (doneAt - clickedAt) / 1000,
    finishS: (first.startedAt - clickedAt) / 1000,
    beforePartsS: (uploadStart - first.startedAt) / 1000,
    parts: parts.length,
    retries: parts.filter((p) => p.status !== 200).length,
    bytes,
    uploadS: (uploadEnd - uploadStart) / 1000,
    read: stat('readMs'),
    address: stat('addressMs'),
    put: stat('putMs'),
    completeMs: complete ? complete.endedAt - complete.startedAt : NaN,
    afterS: (doneAt - (complete?.endedAt ?? uploadEnd)) / 1000,
  };
}
const pendingEntries = (session) =>
  session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []');

// The microphone page: open, wait for the live meter, start; answers once
// the first slice of the native file is in the recovery entry.
const microphonePage = {
  async open(session) {
    await navigate(session, '/dashboard');
    await session.click('main [data-tour="record-button"]');
    await waitForPath(session, '/record');
    await poll(() => session.execute('return !!document.querySelector("[data-floating-toolbar] [data-meter=live]")'), {
      what: 'the microphone to open',
      timeoutMs: 90_000,
    });
  },
  async start(session) {
    const before = await pendingEntries(session);
    await session.click('//button[@aria-label="Start recording"]');
    return poll(
      async () => (await pendingEntries(session)).find((e) => e.nativeRecordingId && !before.some((b) => b.recoveryId === e.recoveryId)),
      { what: 'the first slice of the recording', timeoutMs: 60_000 },
    );
  },
  async save(session, title) {
    await session.click('//button[@aria-label="Finish recording"]');
    await session.waitFor('[data-testid=save-duration]', { timeoutMs: 60_000 });
    const field = await session.find('//*[@role="dialog"]//input');
    await session.command('POST', `/element/${field}/clear`, {});
    await session.command('POST', `/element/${field}/value`, { text: title });
    return saveAndWait(session, '//*[@role="dialog"]//button[normalize-space()="Save"]');
  },
};

// The screen page with system audio and the microphone on, Screen 1 picked.
const screenPage = {
  async open(session) {
    await navigate(session, '/screen-record');
    await waitForPath(session, '/screen-record');
    await session.click('//button[@aria-label="Recording settings"]');
    const switchPath = (name) => `//*[@role="dialog"]//label[.//span[normalize-space()="${name}"]]//*[@role="switch"]`;
    const on = (name) =>
      session.execute(
        `const s = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
         return s ? s.getAttribute('aria-checked') === 'true' : null;`,
        [switchPath(name)],
      );
    await poll(async () => (await on('System audio')) !== null, { what: 'the settings', timeoutMs: 30_000 });
    let changed = false;
    for (const name of ['System audio', 'Microphone']) {
      if (!(await on(name))) {
        await session.click(switchPath(name));
        changed = true;
      }
    }
    await poll(async () => (await on('System audio')) && (await on('Microphone')), { what: 'system audio and the microphone on' });
    await session.click(`//*[@role="dialog"]//button[normalize-space()="${changed ? 'Apply' : 'Cancel'}"]`);
    await poll(async () => !(await session.execute('return !!document.querySelector("[role=dialog]")')), { what: 'the settings to close' });
  },
  async start(session) {
    const before = await pendingEntries(session);
    await session.click('//button[@aria-label="Start recording"]');
    // Screens come first in the picker.
    await session.waitFor('//*[@role="dialog"]//*[@role="option"]', { timeoutMs: 30_000 });
    await session.click('//*[@role="dialog"]//*[@role="option"][1]');
    await session.click('//*[@role="dialog"]//button[normalize-space()="Record"]');
    await poll(
      () => session.execute('return /Now recording/.test(document.querySelector("[data-testid=screen-recording-status]")?.textContent ?? "")'),
      { what: 'the recording', timeoutMs: 60_000 },
    );
    return poll(async () => (await pendingEntries(session)).find((e) => !before.some((b) => b.recoveryId === e.recoveryId)), {
      what: 'the first slice of the recording',
      timeoutMs: 60_000,
    });
  },
  async save(session, title) {
    await session.click('//button[@aria-label="Finish recording"]');
    await session.waitFor('//*[@role="dialog"]//label[normalize-space()="Session title"]', { timeoutMs: 60_000 });
    const field = await session.execute(
      'return [...document.querySelectorAll("[role=dialog] label")].find((l) => l.textContent.trim() === "Session title")?.htmlFor',
    );
    await session.type(`[id="${field}"]`, title);
    return saveAndWait(session, '//*[@role="dialog"]//button[normalize-space()="Save recording"]');
  },
};

// The screen recorder started by its own command from the page, as the page
// starts it with the native sound mix; the preview acknowledged at once.
const screenCommand = {
  async open(session) {
    await navigate(session, '/dashboard');
    await session.execute(`
      window.__benchSlices = { count: 0, last: null };
      window.__CORVANE__.listen('cv:screen-capture-slice', (e) => {
        const p = e && e.payload !== undefined ? e.payload : e;
        window.__benchSlices.count++;
        window.__benchSlices.last = p;
      });
      window.__CORVANE__.listen('cv:screen-capture-preview', () => {
        if (window.__benchHandle) window.__CORVANE__.invoke('screen_capture_ack_preview', { handle: window.__benchHandle }).catch(() => {});
      });
      return true;`);
  },
  async start(session) {
    const sources = await command(session, 'list_capture_sources');
    const screen = sources.find((s) => s.sourceType === 'screen');
    if (!screen) throw new Error(`no screen among the capture sources: ${JSON.stringify(sources.map((s) => s.id))}`);
    const recordingId = randomUUID();
    const answer = await command(session, 'screen_capture_start', {
      sourceId: screen.id,
      videoBitsPerSecond: SCREEN_BITS_PER_SECOND,
      timesliceMs: 1000,
      audio: null,
      recordingId,
      sound: {
        systemAudio: true,
        microphone: true,
        micSourceId: null,
        processing: { noiseSuppression: true, echoCancellation: true, autoGainControl: true },
      },
    });
    await session.execute('window.__benchHandle = arguments[0]; return true', [answer.handle]);
    this.handle = answer.handle;
    await poll(() => session.execute('return window.__benchSlices.count > 0'), { what: 'the first slice', timeoutMs: 60_000 });
    return { nativeRecordingId: recordingId };
  },
  async save(session) {
    this.stopped = await command(session, 'screen_capture_stop', { handle: this.handle });
  },
};

async function main() {
  if (!origin || !process.env.XDG_RUNTIME_DIR) throw new Error('run through bench/recording (the stand-in and the test servers)');
  if (kind === 'screen' && !existsSync(movingWindow)) throw new Error(`the moving test window is not built: ${movingWindow}`);
  const page = kind === 'microphone' ? microphonePage : direct ? screenCommand : screenPage;
  const work = mkdtempSync(join(tmpdir(), 'corvane-bench-recording-'));
  const figures = { kind, direct, seconds, step, settle, date: new Date().toISOString(), loadBefore: load(), cores: Number(execFileSync('nproc').toString().trim()) };
  say(`${kind}${direct ? ' (the recorder started by its command from the page)' : ''}${idle ? ' page, idle (no recording)' : ''}: ${seconds} s, load average before ${figures.loadBefore.join(' ')} (${figures.cores} cores)`);
  const service = await startService();
  const stopWindowManager = await startWindowManager();
  const user = freshUser();
  const helpers = [];
  let session;
  let floor;
  // Stopped from outside: the finally below still ends the program and the helpers.
  let stop;
  const stopped = new Promise((_, reject) => (stop = reject));
  for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => stop(new Error(`stopped by ${signal}`)));
  stopped.catch(() => {});
  try {
    await Promise.race([run(), stopped]);
  } finally {
    if (floor && floor.exitCode === null) floor.kill('SIGKILL');
    await session?.end().catch(() => {});
    for (const h of helpers) h.kill();
    user.cleanup();
    await stopWindowManager?.();
    await service.close();
    rmSync(work, { recursive: true, force: true });
  }
  mkdirSync(join(build, 'bench'), { recursive: true });
  const out = join(build, 'bench', `recording-${kind}${direct ? '-direct' : ''}${idle ? '-idle' : ''}.json`);
  writeFileSync(out, JSON.stringify({ ...figures, lines }, null, 2));
  say(`   figures in ${out}`);

  async function run() {
    if (kind === 'screen') {
      helpers.push(spawn(movingWindow, ['Corvane bench pattern', '960', '540'], { stdio: 'ignore' }));
      // The system sound: a 440 Hz tone on the default output.
      helpers.push(
        spawn('gst-launch-1.0', ['-q', 'audiotestsrc', 'wave=sine', 'freq=440', 'volume=0.4', 'is-live=true', '!', 'audioconvert', '!', 'pulsesink'], {
          stdio: 'ignore',
        }),
      );
    }
    say(`   microphone: ${MIC} (default source ${pactl('get-default-source')}), default output ${pactl('get-default-sink')}`);
    session = await Session.start(user);
    await session.command('POST', '/timeouts', { script: 120_000 });
    await signIn(session);
    const pid = pidOfProgram(session);
    // The save ends on the dashboard: its own memory before any recording,
    // to tell what the save leaves from what that page holds anyway.
    await navigate(session, '/dashboard');
    await recordingTime(10_000);
    const dashboard = await steadyMemory(pid);
    say(`   on the dashboard before: PSS ${fmt(dashboard.pssMiB)} MiB (own part ${fmt(dashboard.ownMiB)}: ${Object.entries(dashboard.ownByName).map(([k, v]) => `${k} ${v}`).join(', ')})`);
    figures.dashboardBefore = dashboard;
    if (visit) {
      // The page opened once and left, nothing recorded: what a visit leaves
      // (its code, its caches) apart from what a recording and its save leave.
      await page.open(session);
      await recordingTime(10_000);
      await navigate(session, '/dashboard');
      await recordingTime(settle * 1000 - 2000);
      const visited = await steadyMemory(pid);
      figures.dashboardAfterVisit = visited;
      say(`   on the dashboard ${settle} s after a visit of the page without recording: PSS ${fmt(visited.pssMiB)} MiB (own part ${fmt(visited.ownMiB)}: ${Object.entries(visited.ownByName).map(([k, v]) => `${k} ${v}`).join(', ')})`);
    }
    await page.open(session);
    // Idle on the page first: start-up's caches and the page's load settle.
    await recordingTime(10_000);
    const before = await steadyMemory(pid);
    say(`   before the recording, on the page: PSS ${fmt(before.pssMiB)} MiB (own part ${fmt(before.ownMiB)}, RSS ${fmt(before.rssMiB)}, private ${fmt(before.ussMiB)})`);

    const floorFile = join(work, 'floor.webm');
    floor = spawn('gst-launch-1.0', ['-q', ...floorChain(floorFile).split(' ')], { stdio: ['ignore', 'ignore', 'pipe'] });
    let floorErr = '';
    floor.stderr.on('data', (d) => (floorErr += d));
    await poll(() => existsSync(floorFile) && statSync(floorFile).size > 0, { what: 'gst-launch-1.0 writing', timeoutMs: 30_000 }).catch((e) => {
      throw new Error(`${e.message}: ${floorErr}`);
    });
    if (floor.exitCode !== null) throw new Error(`gst-launch-1.0 ended: ${floorErr}`);

    // What the page keeps drawing while it records: its running animations
    // (each has the web view composite the window every frame), and a picture.
    const probePage = async () => {
      const running = await session
        .execute(
          `return document.getAnimations().filter((a) => a.playState === 'running').map((a) => {
             const t = a.effect && a.effect.target;
             return (a.animationName || a.transitionProperty || 'script') + ' on ' + (t ? t.tagName.toLowerCase() + '.' + String(t.className).trim().split(/\\s+/).slice(0, 4).join('.') : '?');
           })`,
        )
        .catch((e) => [`(not read: ${e.message})`]);
      figures.animations = running;
      say(`   animations running on the page while it records: ${running.length ? running.join('; ') : 'none'}`);
      await session.screenshot(`recording-${kind}-page`).catch(() => {});
    };
    const known = (await uploads()).map((u) => u.id);
    const entry = idle ? {} : await page.start(session);
    const t0 = Date.now();
    const samples = [];
    const sample = () => {
      const m = treeMemory(pid);
      samples.push({
        atS: (Date.now() - t0) / 1000,
        pssMiB: m.pssKiB / 1024,
        rssMiB: m.rssKiB / 1024,
        ussMiB: m.ussKiB / 1024,
        ownMiB: m.ownKiB / 1024,
        byName: Object.fromEntries(Object.entries(m.pssKiBByName).map(([k, v]) => [k, +(v / 1024).toFixed(1)])),
        ownByName: Object.fromEntries(Object.entries(m.ownKiBByName).map(([k, v]) => [k, +(v / 1024).toFixed(1)])),
        cpuS: treeCpu(pid),
        floorCpuS: treeCpu(floor.pid),
        load: load(),
      });
      const s = samples.at(-1);
      const prev = samples.at(-2);
      const share = (key) => (prev ? fmt(((s[key] - prev[key]) / (s.atS - prev.atS)) * 100, 0) : '-');
      console.log(`   ${fmt(s.atS, 0).padStart(4)} s  PSS ${fmt(s.pssMiB)} MiB (own ${fmt(s.ownMiB)})  CPU program ${share('cpuS')}%, gst ${share('floorCpuS')}%  load ${s.load[0]}`);
    };
    const th0 = cpuByThread(pid);
    const floorTh0 = cpuByThread(floor.pid);
    sample();
    for (let k = 1; k * step <= seconds; k++) {
      await recordingTime(t0 + k * step * 1000 - Date.now());
      sample();
      if (k === 1) await probePage();
    }
    const th1 = cpuByThread(pid);
    const floorTh1 = cpuByThread(floor.pid);
    const wall = samples.at(-1).atS - samples[0].atS;
    floor.kill('SIGINT');
    await new Promise((r) => (floor.exitCode !== null ? r() : floor.once('exit', r)));

    const clickedAt = idle ? null : await page.save(session, `Bench ${kind} ${new Date().toISOString()}`);
    if (idle) await navigate(session, '/dashboard');
    const timeline = typeof clickedAt === 'number' ? saveTimeline(await requests(), clickedAt, Date.now()) : null;
    let stored = null;
    if (idle) {
      stored = { bytes: 0, seconds: 0 };
    } else if (page !== screenCommand) {
      // The memory after the save is taken once the upload is stored; one that
      // does not come (the page offline) is said, and the reading taken anyway.
      const upload = await poll(async () => (await uploads()).find((u) => u.completed && !known.includes(u.id) && u.type === uploadType), {
        what: 'the stored upload',
        timeoutMs: 180_000,
        intervalMs: 1000,
      }).catch(() => null);
      if (upload) {
        const bytes = Buffer.from(await (await fetch(`${origin}/__standin/uploads/${upload.id}/bytes`)).arrayBuffer());
        const file = join(work, 'stored.webm');
        writeFileSync(file, bytes);
        const seconds = Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file]).toString());
        stored = { bytes: bytes.length, seconds };
      } else {
        say('   the upload was not stored within 180 s of the save');
        stored = { bytes: NaN, seconds: NaN };
      }
    } else {
      stored = { bytes: page.stopped?.bytes, seconds: (page.stopped?.durationMs ?? NaN) / 1000 };
    }
    const savedAt = Date.now();
    // Five readings over 4 s, centred on the settle time.
    await recordingTime(settle * 1000 - 2000);
    const after = await steadyMemory(pid);
    const afterS = (Date.now() - savedAt) / 1000;
    // A later reading, to tell memory still held from memory not yet collected.
    let later = null;
    if (laterSeconds > settle) {
      await recordingTime(savedAt + laterSeconds * 1000 - 2000 - Date.now());
      later = { ...(await steadyMemory(pid)), secondsAfterSave: (Date.now() - savedAt) / 1000 };
    }

    // Figures.
    const xs = samples.map((s) => s.atS / 60);
    const growth = slope(xs, samples.map((s) => s.pssMiB));
    const growthRss = slope(xs, samples.map((s) => s.rssMiB));
    // Anonymous and shared memory is the tree's own: the rest of PSS, mapped
    // libraries, moves when other programs on the machine map the same files
    // (every engineer's program maps the same web engine) or let them go.
    const growthOwn = slope(xs, samples.map((s) => s.ownMiB));
    const endToEnd = (samples.at(-1).pssMiB - samples[0].pssMiB) / (wall / 60);
    // The second half alone: queues and caches that fill once are behind.
    const half = samples.filter((s) => s.atS >= wall / 2);
    const growthLate = half.length > 2 ? slope(half.map((s) => s.atS / 60), half.map((s) => s.pssMiB)) : NaN;
    const growthOwnLate = half.length > 2 ? slope(half.map((s) => s.atS / 60), half.map((s) => s.ownMiB)) : NaN;
    const at90 = samples[0].pssMiB + growth * 90;
    const programShare = ((samples.at(-1).cpuS - samples[0].cpuS) / wall) * 100;
    const floorShare = ((samples.at(-1).floorCpuS - samples[0].floorCpuS) / wall) * 100;
    const windowRatios = samples.slice(1).map((s, i) => (s.cpuS - samples[i].cpuS) / (s.floorCpuS - samples[i].floorCpuS));
    const loads = samples.map((s) => s.load[0]);
    const threads = Object.entries(th1)
      .map(([name, s]) => [name, ((s - (th0[name] || 0)) / wall) * 100])
      .filter(([, share]) => share >= 1)
      .sort((a, b) => b[1] - a[1]);
    // The chain's own threads beside the program's: which of the program's are the chain's work.
    const floorThreads = Object.entries(floorTh1)
      .map(([name, s]) => [name.slice(name.indexOf('/') + 1), ((s - (floorTh0[name] || 0)) / wall) * 100])
      .filter(([, share]) => share >= 0.5)
      .sort((a, b) => b[1] - a[1]);
    const byProcess = {};
    for (const [name, cpu] of Object.entries(th1)) {
      const proc = name.slice(0, name.indexOf('/'));
      byProcess[proc] = (byProcess[proc] || 0) + ((cpu - (th0[name] || 0)) / wall) * 100;
    }
    const target = kind === 'microphone' ? 1.3 : 1.5;
    const ratio = programShare / floorShare;
    Object.assign(figures, {
      entry: { nativeRecordingId: entry.nativeRecordingId ?? null },
      before,
      after: { ...after, secondsAfterSave: afterS },
      later,
      samples,
      growthMiBPerMin: growth,
      growthRssMiBPerMin: growthRss,
      growthOwnMiBPerMin: growthOwn,
      growthOwnSecondHalfMiBPerMin: growthOwnLate,
      growthEndToEndMiBPerMin: endToEnd,
      growthSecondHalfMiBPerMin: growthLate,
      at90MinMiB: at90,
      cpu: { programShare, floorShare, ratio, windowRatioMedian: median(windowRatios), byProcess, threads, floorThreads },
      stored,
      save: timeline,
      loadDuring: { min: Math.min(...loads), median: median(loads), max: Math.max(...loads) },
      loadAfter: load(),
    });
    const what = kind === 'microphone' ? 'microphone' : 'the 1920x1080 screen with system audio and microphone';
    say(`   recording ${what}, ${fmt(wall, 0)} s${idle ? ' (idle on the page, nothing recorded)' : entry.nativeRecordingId ? ' (native file)' : ' (no native file: the page road)'}; stored ${fmt((stored.bytes ?? NaN) / 1048576, 1)} MiB, ${fmt(stored.seconds, 1)} s`);
    if (timeline) {
      const t = timeline;
      const s3 = (x) => fmt((x ?? NaN) / 1000, 2);
      say(`   the save, ${fmt(t.totalS)} s from Save to the dashboard: the recorder stopped and the file closed ${fmt(t.finishS)} s, session and upload record ${fmt(t.beforePartsS)} s, ${t.parts} parts (${fmt(t.bytes / 1048576)} MiB${t.retries ? `, ${t.retries} not taken` : ''}) in ${fmt(t.uploadS)} s (${fmt(t.bytes / 1048576 / t.uploadS)} MiB/s); per part: the page reading it from the file ${s3(t.read?.median)} s (max ${s3(t.read?.max)}), its address ${s3(t.address?.median)} s, its PUT ${s3(t.put?.median)} s (max ${s3(t.put?.max)}); completion ${s3(t.completeMs)} s, then ${fmt(t.afterS)} s to the dashboard`);
    }
    say(`   PSS of the whole tree: ${fmt(samples[0].pssMiB)} MiB at the first slice, ${fmt(samples.at(-1).pssMiB)} MiB at the end; growth ${fmt(growth, 2)} MiB/min (least squares over ${samples.length} samples; end to end ${fmt(endToEnd, 2)}, second half ${fmt(growthLate, 2)}; RSS ${fmt(growthRss, 2)}) ${growth < 1 ? 'met' : 'MISSED'} (target < 1)`);
    say(`   anonymous and shared memory of the tree (its own part of PSS): ${fmt(samples[0].ownMiB)} MiB at the first slice, ${fmt(samples.at(-1).ownMiB)} MiB at the end; growth ${fmt(growthOwn, 2)} MiB/min (second half ${fmt(growthOwnLate, 2)}) ${growthOwn < 1 ? 'met' : 'MISSED'} (target < 1); ${fmt(after.ownMiB)} MiB after the save against ${fmt(before.ownMiB)} MiB before (${after.ownMiB >= before.ownMiB ? '+' : ''}${fmt((100 * (after.ownMiB - before.ownMiB)) / before.ownMiB)} %)`);
    say(`   after the save, on the dashboard, against the dashboard before the recording: own part ${fmt(after.ownMiB)} MiB against ${fmt(dashboard.ownMiB)} MiB (${after.ownMiB >= dashboard.ownMiB ? '+' : ''}${fmt((100 * (after.ownMiB - dashboard.ownMiB)) / dashboard.ownMiB)} %), PSS ${fmt(after.pssMiB)} against ${fmt(dashboard.pssMiB)} MiB`);
    say(`   ${fmt(afterS, 0)} s after the save: ${fmt(after.pssMiB)} MiB against ${fmt(before.pssMiB)} MiB before (${after.pssMiB >= before.pssMiB ? '+' : ''}${fmt((100 * (after.pssMiB - before.pssMiB)) / before.pssMiB)} %) ${Math.abs(after.pssMiB - before.pssMiB) <= 0.1 * before.pssMiB ? 'met' : 'MISSED'} (target within 10 %)`);
    say(`   extrapolated to 90 minutes: ${fmt(at90, 0)} MiB PSS (${fmt(growth * 90, 0)} MiB above the first slice; by its own part ${fmt(samples[0].ownMiB + growthOwn * 90, 0)} MiB, ${fmt(growthOwn * 90, 0)} MiB above the first slice)`);
    const list = (o) => Object.entries(o).map(([k, v]) => `${k} ${v}`).join(', ');
    if (later) say(`   ${fmt(later.secondsAfterSave, 0)} s after the save: PSS ${fmt(later.pssMiB)} MiB, own part ${fmt(later.ownMiB)} MiB (${list(later.ownByName)})`);
    say(`   own part by process (MiB): before ${list(before.ownByName)}; at the first slice ${list(samples[0].ownByName)}; at the end ${list(samples.at(-1).ownByName)}; after the save ${list(after.ownByName)}`);
    say(`   CPU of one core over the same ${fmt(wall, 0)} s: the program's whole tree ${fmt(programShare)}%, gst-launch-1.0 of the same chain beside it ${fmt(floorShare)}%; ratio ${fmt(ratio, 2)} ${ratio <= target ? 'met' : 'MISSED'} (target <= ${target}); median of the ${step} s windows ${fmt(median(windowRatios), 2)}`);
    say(`   by process (share of one core): ${Object.entries(byProcess).sort((x, y) => y[1] - x[1]).map(([n, v]) => `${n} ${fmt(v)}%`).join(', ')}; the program's own process against gst-launch-1.0: ${fmt((byProcess.corvane ?? NaN) / floorShare, 2)}`);
    say(`   the program's busiest threads (share of one core): ${threads.slice(0, 12).map(([n, s]) => `${n} ${fmt(s, 0)}%`).join(', ')}`);
    say(`   gst-launch-1.0's threads (share of one core): ${floorThreads.slice(0, 12).map(([n, s]) => `${n} ${fmt(s, 0)}%`).join(', ')}`);
    say(`   load average (1 min) during: ${figures.loadDuring.min}–${figures.loadDuring.max}, median ${figures.loadDuring.median}; after ${figures.loadAfter.join(' ')}`);
  }
}

await main();
