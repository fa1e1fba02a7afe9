// The desktop program against its floor: ten figures, each beside a floor
// measured in the same run on the same machine. Run through bench/run, which
// builds the programs and starts the X, D-Bus and audio servers.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { createReadStream, renameSync } from 'node:fs';
import { cpuByName, cpuByThread, kib, pidOfProgram, treeCpu, treeMemory, treeOf } from './proc.mjs';
import { SCREEN_BITS_PER_SECOND, screenChain } from './chains.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..');
const build = process.env.CORVANE_BUILD_DIR || join(root, 'build');
const web = join(root, 'apps/desktop/web');
// Started and measured on its own: the program users run. Driven through
// WebDriver: its test build, the same program with the automation hook.
const program = join(build, 'apps/desktop/native/corvane');
const testBuild = join(build, 'apps/desktop/native/test-build/corvane');
const benchBin = (name) => join(build, 'bench', name);
const measureScript = readFileSync(join(here, 'page/measure.js'), 'utf8');
const runs = Number(process.env.BENCH_RUNS || 7);
const calls = Number(process.env.BENCH_CALLS || 10000);
const only = process.env.BENCH_ONLY ? new Set(process.env.BENCH_ONLY.split(',').map(Number)) : null;
const wanted = (n) => !only || only.has(n);

process.env.CORVANE_PROGRAM = testBuild;
const { Session, freshUser, navigate, poll, signIn, startService } = await import(
  '../apps/desktop/native/tests/e2e/harness.mjs'
);

const pulseSocket = process.env.XDG_RUNTIME_DIR ? join(process.env.XDG_RUNTIME_DIR, 'pulse', 'native') : '';
function user() {
  const u = freshUser();
  u.env.XDG_CACHE_HOME = join(u.home, 'cache');
  u.env.XDG_CONFIG_HOME = join(u.home, 'config');
  if (pulseSocket && existsSync(pulseSocket)) u.env.PULSE_SERVER = `unix:${pulseSocket}`;
  return u;
}

// Runs a program to its end and answers the last JSON line it printed.
function runJson(file, args, env = process.env, timeoutMs = 600000) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      const line = out.trim().split('\n').reverse().find((l) => l.startsWith('{'));
      if (!line) return reject(new Error(`${file} ${args.join(' ')}: ${signal ?? code}\n${err.slice(-2000)}`));
      const value = JSON.parse(line);
      if (value.error) return reject(new Error(`${file} ${args.join(' ')}: ${value.error}`));
      resolvePromise(value);
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
// The same statistics as the page's loop, over times from several blocks.
function callStats(times) {
  const sorted = Float64Array.from(times).sort();
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { n: sorted.length, medianMs: at(0.5), p99Ms: at(0.99), meanMs: sorted.reduce((a, b) => a + b, 0) / sorted.length };
}
const fmt = (x, d = 1) => (x === undefined || x === null || Number.isNaN(x) ? 'n/a' : x.toFixed(d));
const verdict = (ratio, target) => (ratio <= target ? `met (target <= ${target})` : `MISSED (target <= ${target})`);

const figures = { date: new Date().toISOString(), loadBefore: loadavg().map((x) => +x.toFixed(2)) };
const lines = [];
function say(line) {
  lines.push(line);
  console.log(line);
}

// 1 and 2: cold start and idle memory, program and floor in turn.
async function startAndMemory() {
  const program10 = [];
  const floor10 = [];
  const floorUi10 = [];
  const floorCpu10 = [];
  for (let i = 0; i < runs; i++) {
    for (const [list, argv, env] of [
      [program10, [program]],
      [floor10, [benchBin('bench_floor_shell'), '--sandbox', 'show']],
      // The floor showing the same built interface (read from its folder, no
      // bridge): what of the gap is the interface's own weight.
      [floorUi10, [benchBin('bench_floor_shell'), '--sandbox', 'folder', join(web, 'dist')]],
      // The static page painted on the CPU without compositing, as the program
      // paints on a machine without a GPU: the gap with the engine's painting the same.
      [floorCpu10, [benchBin('bench_floor_shell'), '--sandbox', 'show'], { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' }],
    ]) {
      // One retry: a shared machine's X server can go away under a run.
      for (let attempt = 0; ; attempt++) {
        const u = user();
        Object.assign(u.env, env);
        try {
          list.push(await runJson(benchBin('bench_launch'), ['10', ...argv], u.env));
          break;
        } catch (e) {
          if (attempt > 0) throw e;
          console.error(`retrying after: ${e.message.split('\n')[0]}`);
        } finally {
          u.cleanup();
        }
      }
    }
  }
  const pick = (list, key) => median(list.map((r) => r[key]).filter((v) => typeof v === 'number'));
  const summary = (list) => Object.fromEntries(['settledMs', 'firstChangeMs', 'windowMs', 'pssKiB', 'rssKiB', 'ussKiB'].map((k) => [k, pick(list, k)]));
  const p = summary(program10);
  const f = summary(floor10);
  const fu = summary(floorUi10);
  const fc = summary(floorCpu10);
  const byProcess = (list) => list.at(-1)?.processes?.filter((x) => x.rssKiB > 8192).map((x) => `${x.name} ${fmt(x.rssKiB / 1024, 0)}`).join(', ');
  const each = (list) => list.map((r) => ({ settledMs: r.settledMs, frameMs: r.frameMs, rssKiB: r.rssKiB, pssKiB: r.pssKiB, ussKiB: r.ussKiB }));
  figures.start = { program: p, floor: f, floorWithInterface: fu, floorOnCpu: fc, runs, each: { program: each(program10), floor: each(floor10), floorWithInterface: each(floorUi10), floorOnCpu: each(floorCpu10) }, ratio: p.settledMs / f.settledMs, processes: { program: program10.at(-1)?.processes, floor: floor10.at(-1)?.processes } };
  say(`1. cold start to the first painted frame of the sign-in page (median of ${runs}): program ${fmt(p.settledMs, 0)} ms, floor ${fmt(f.settledMs, 0)} ms, ratio ${fmt(p.settledMs / f.settledMs, 2)} ${verdict(p.settledMs / f.settledMs, 1.2)}`);
  say(`   window mapped: program ${fmt(p.windowMs, 0)} ms, floor ${fmt(f.windowMs, 0)} ms; first change of its content: program ${fmt(p.firstChangeMs, 0)} ms, floor ${fmt(f.firstChangeMs, 0)} ms`);
  say(`   the floor showing the same built interface: ${fmt(fu.settledMs, 0)} ms; program/that ${fmt(p.settledMs / fu.settledMs, 2)}`);
  say(`   the floor painting on the CPU: ${fmt(fc.settledMs, 0)} ms; program/that ${fmt(p.settledMs / fc.settledMs, 2)}`);
  const mem = (x) => ({ rssKiB: x.rssKiB, pssKiB: x.pssKiB, ussKiB: x.ussKiB });
  figures.memory = { program: mem(p), floor: mem(f), floorWithInterface: mem(fu), floorOnCpu: mem(fc), byProcess: { program: byProcess(program10), floor: byProcess(floor10), floorWithInterface: byProcess(floorUi10) } };
  // Judged on PSS: summed RSS counts the libraries the processes share once per process.
  figures.memory.ratio = p.pssKiB / f.pssKiB;
  return { p, f };
}

async function chromiumMemory() {
  const { chromium } = await import(join(web, 'node_modules/playwright-core/index.mjs'));
  const { serveFolder } = await import(join(web, 'e2e/server.mjs'));
  const ui = await serveFolder(join(web, 'dist'));
  const started = Date.now();
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(ui.url + '/');
    await page.waitForFunction(() => /Welcome to/.test(document.querySelector('h1')?.textContent ?? ''), null, { timeout: 30000 });
    await new Promise((r) => setTimeout(r, Math.max(0, 10000 - (Date.now() - started))));
    // The browser is a child of this process; its own processes hang below it.
    const browserPid = treeOf(process.pid).find((pid) => {
      try {
        return /^chrom/.test(readFileSync(`/proc/${pid}/comm`, 'utf8'));
      } catch {
        return false;
      }
    });
    return treeMemory(browserPid);
  } finally {
    await browser.close();
    await ui.close();
  }
}

async function memoryFigure() {
  const m = figures.memory;
  const chrome = await chromiumMemory();
  m.chromium = chrome;
  const mib = (x) => fmt(x / 1024);
  say(`2. memory of the process tree 10 s after start, idle on the sign-in page (median of ${runs}): program ${mib(m.program.pssKiB)} MiB PSS, floor ${mib(m.floor.pssKiB)} MiB, ratio ${fmt(m.ratio, 2)} ${verdict(m.ratio, 1.2)}`);
  say(`   summed RSS ${mib(m.program.rssKiB)} against ${mib(m.floor.rssKiB)} MiB (${fmt(m.program.rssKiB / m.floor.rssKiB, 2)}); private ${mib(m.program.ussKiB)} against ${mib(m.floor.ussKiB)} MiB (${fmt(m.program.ussKiB / m.floor.ussKiB, 2)})`);
  say(`   the floor showing the same built interface: ${mib(m.floorWithInterface.rssKiB)} MiB RSS, ${mib(m.floorWithInterface.ussKiB)} MiB private; program/that ${fmt(m.program.rssKiB / m.floorWithInterface.rssKiB, 2)} (private ${fmt(m.program.ussKiB / m.floorWithInterface.ussKiB, 2)})`);
  say(`   the floor painting on the CPU: ${mib(m.floorOnCpu.pssKiB)} MiB PSS, ${mib(m.floorOnCpu.ussKiB)} MiB private; program/that ${fmt(m.program.pssKiB / m.floorOnCpu.pssKiB, 2)} (private ${fmt(m.program.ussKiB / m.floorOnCpu.ussKiB, 2)})`);
  say(`   RSS MiB by process, program: ${m.byProcess.program}; floor: ${m.byProcess.floor}`);
  say(`   headless Chromium with the same built interface: ${mib(chrome.rssKiB)} MiB RSS, ${mib(chrome.pssKiB)} MiB PSS, ${mib(chrome.ussKiB)} MiB private; program/Chromium ${fmt(m.program.rssKiB / chrome.rssKiB, 2)} (PSS ${fmt(m.program.pssKiB / chrome.pssKiB, 2)}, private ${fmt(m.program.ussKiB / chrome.ussKiB, 2)})`);
}

// The scripts the welcome page loads before its first paint: the entry and
// what it imports statically (modulepreload links), plus the stored
// language's set, which the boot awaits; and each area's own chunk.
function firstPageScripts() {
  const dist = join(web, 'dist');
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const named = [...html.matchAll(/(?:src|href)="\/?(assets\/[^"]+\.js)"/g)].map((m) => m[1]);
  const sizeOf = (file) => statSync(join(dist, file)).size;
  const firstPage = named.reduce((sum, file) => sum + sizeOf(file), 0);
  const assets = readdirSync(join(dist, 'assets'));
  const areas = Object.fromEntries(
    ['recording', 'session', 'notes', 'library', 'live'].map((area) => {
      const file = assets.find((f) => f.startsWith(`${area}-`) && f.endsWith('.js'));
      return [area, file ? sizeOf(join('assets', file)) : 0];
    }),
  );
  return { files: named, firstPageBytes: firstPage, areas };
}

async function sizeFigure() {
  const t = await runJson(benchBin('bench_ui_table'), ['--dump', join(build, 'bench', 'main-bundle.js')]);
  const size = statSync(program).size;
  const stripped = join(build, 'bench', 'corvane.stripped');
  execFileSync('strip', ['-o', stripped, program]);
  const strippedSize = statSync(stripped).size;
  rmSync(stripped);
  const floorSize = statSync(benchBin('bench_floor_shell')).size;
  figures.size = { executableBytes: size, strippedBytes: strippedSize, storedBytes: t.storedBytes, uncompressedBytes: t.uncompressedBytes, files: t.files, floorExecutableBytes: floorSize };
  say(`3. executable with the embedded interface: ${fmt(size / 1048576, 2)} MiB as built (${fmt(strippedSize / 1048576, 2)} MiB stripped; the floor shell ${fmt(floorSize / 1024, 0)} KiB); interface stored in ${fmt(t.storedBytes / 1024, 0)} KiB against ${fmt(t.uncompressedBytes / 1024, 0)} KiB uncompressed (${t.files} files), ratio ${fmt(t.storedBytes / t.uncompressedBytes, 3)}`);
  return t;
}

// Runs the program's and the floor's measurement in turn, block by block,
// and pools their samples, so a shared machine's load falls on both alike.
async function alternate(blocks, program, floor) {
  const p = [];
  const f = [];
  const pPlain = [];
  const fPlain = [];
  for (let b = 0; b < blocks; b++) {
    const x = await program();
    const fu = user();
    let y;
    try {
      y = await floor(fu.env);
    } finally {
      fu.cleanup();
    }
    p.push(...x.times);
    f.push(...y.times);
    pPlain.push(x.plainMeanMs);
    fPlain.push(y.plainMeanMs);
  }
  return [{ ...callStats(p), plainMeanMs: median(pPlain) }, { ...callStats(f), plainMeanMs: median(fPlain) }];
}

// 4 to 7 in one session of the real program on its sign-in page.
async function inProgram(table) {
  const u = user();
  const recordings = join(u.env.XDG_DATA_HOME, 'com.corvane.desktop', 'recordings');
  mkdirSync(recordings, { recursive: true });
  const chunkFile = join(recordings, 'rec-bench.mov');
  writeFileSync(chunkFile, randomBytes(16 * 1024 * 1024));
  const session = await Session.start(u);
  try {
    await session.command('POST', '/timeouts', { script: 900000 });
    await poll(() => session.execute(`return /Welcome to/.test(document.querySelector('h1')?.textContent ?? '')`), {
      what: 'the sign-in page',
      timeoutMs: 60000,
    });
    const inPage = async (body, args = []) => {
      const got = await session.command('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1];
          ${measureScript}
          const bridge = window.__CORVANE__;
          (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ thrown: String(e && e.message || e) }));`,
        args,
      });
      if (got && got.thrown) throw new Error(got.thrown);
      return got;
    };

    if (wanted(4)) {
      const blocks = 10;
      const per = Math.ceil(calls / blocks);
      const [prog, floor] = await alternate(
        blocks,
        () => inPage(`return await measureCalls(() => bridge.invoke('system_audio_permission_granted', {}), ${per}, 500, true);`),
        (env) => runJson(benchBin('bench_floor_shell'), ['--sandbox', 'roundtrip', join(here, 'page/measure.js'), String(per)], env),
      );
      figures.roundtrip = { program: prog, floor, blocks };
      say(`4. command round trip, no-op own command over ${prog.n} calls: program median ${fmt(prog.medianMs * 1000, 0)} us, p99 ${fmt(prog.p99Ms * 1000, 0)} us; raw WebKit message median ${fmt(floor.medianMs * 1000, 0)} us, p99 ${fmt(floor.p99Ms * 1000, 0)} us; ratio median ${fmt(prog.medianMs / floor.medianMs, 2)} ${verdict(prog.medianMs / floor.medianMs, 1.5)}, p99 ${fmt(prog.p99Ms / floor.p99Ms, 2)}`);
      say(`   back to back: program ${fmt(prog.plainMeanMs * 1000, 0)} us, floor ${fmt(floor.plainMeanMs * 1000, 0)} us per call (ratio ${fmt(prog.plainMeanMs / floor.plainMeanMs, 2)})`);
    }

    if (wanted(5)) {
      const size = 16 * 1024 * 1024;
      const [prog, scheme] = await alternate(
        4,
        () => inPage(`return await measureCalls(async () => {
            const b = await bridge.invoke('read_recording_chunk', { recordingId: 'rec-bench', offset: 0, length: ${size} });
            if (b.byteLength !== ${size}) throw new Error('short read');
          }, 5, 1, true);`),
        (env) => runJson(benchBin('bench_floor_shell'), ['--sandbox', 'fetch', join(here, 'page/measure.js'), chunkFile, '5'], env),
      );
      const native = await runJson(benchBin('bench_native_read'), [chunkFile, '20']);
      const progMBs = size / 1e6 / (prog.medianMs / 1000);
      const schemeMBs = size / 1e6 / (scheme.medianMs / 1000);
      figures.chunk = { program: { ...prog, mbPerS: progMBs }, native, scheme: { ...scheme, mbPerS: schemeMBs } };
      say(`5. read_recording_chunk of 16 MiB from the page: ${fmt(progMBs, 0)} MB/s (${fmt(prog.medianMs, 1)} ms), native read ${fmt(native.mbPerS, 0)} MB/s (${fmt(native.medianMs, 2)} ms), native/page ${fmt(native.mbPerS / progMBs, 1)} ${verdict(native.mbPerS / progMBs, 3)}`);
      say(`   the same file fetched from a bare custom scheme of the floor shell: ${fmt(schemeMBs, 0)} MB/s (${fmt(scheme.medianMs, 1)} ms); program/that ${fmt(prog.medianMs / scheme.medianMs, 2)}`);
    }

    if (wanted(6)) await audioFigure(session, inPage);

    if (wanted(7)) {
      const bundle = table.bundle.path;
      const [prog, floor] = await alternate(
        4,
        () => inPage(`return await measureCalls(async () => (await fetch(${JSON.stringify(bundle)}, { cache: 'no-store' })).arrayBuffer(), 15, 3, true);`),
        (env) => runJson(benchBin('bench_floor_shell'), ['--sandbox', 'fetch', join(here, 'page/measure.js'), join(build, 'bench', 'main-bundle.js'), '15'], env),
      );
      figures.bundle = { native: table, page: { program: prog, floor } };
      say(`7. main script bundle ${bundle} (${fmt(table.bundle.bytes / 1024, 0)} KiB, stored ${fmt(table.bundle.storedBytes / 1024, 0)} KiB) through the application protocol: native handler ${fmt(table.request.medianUs / 1000, 2)} ms per request (p99 ${fmt(table.request.p99Us / 1000, 2)}), against decoding its stream alone ${fmt(table.decodeOnly.medianUs / 1000, 2)} ms: ratio ${fmt(table.request.medianUs / table.decodeOnly.medianUs, 2)} (a copy of the decoded bytes: ${fmt(table.copyOnly.medianUs / 1000, 3)} ms)`);
      const first = firstPageScripts();
      figures.bundle.firstPage = first;
      say(`   scripts before the first paint of the welcome page: ${fmt(first.firstPageBytes / 1024, 0)} KiB uncompressed (${first.files.length} files) ${first.firstPageBytes <= 500 * 1024 ? 'met' : 'MISSED'} (target <= 500 KiB); area chunks: ${Object.entries(first.areas).map(([a, b]) => `${a} ${fmt(b / 1024, 1)} KiB`).join(', ')}`);
      say(`   fetched by the page: program ${fmt(prog.medianMs, 1)} ms per request (p99 ${fmt(prog.p99Ms, 1)}), floor serving the decoded bytes from memory ${fmt(floor.medianMs, 1)} ms (p99 ${fmt(floor.p99Ms, 1)}), ratio ${fmt(prog.medianMs / floor.medianMs, 2)}`);
    }
  } finally {
    await session.end();
    u.cleanup();
  }
}

function pactl(...args) {
  return execFileSync('pactl', args, { env: process.env }).toString().trim();
}

async function audioFigure(session, inPage) {
  if (!pulseSocket || !existsSync(pulseSocket)) {
    say('6. system-audio-data: no PulseAudio server; skipped');
    return;
  }
  const pid = pidOfProgram(session);
  const seconds = 10;
  // A 48 kHz stereo sink as the default output, with sound playing into it.
  const module = pactl('load-module', 'module-null-sink', 'sink_name=corvane_bench48', 'rate=48000', 'channels=2', 'format=float32le');
  pactl('set-default-sink', 'corvane_bench48');
  const player = spawn('pacat', ['--playback', '--device=corvane_bench48', '--format=s16le', '--rate=48000', '--channels=2', '/dev/urandom'], { stdio: 'ignore' });
  try {
    // Idle first, for the share the page costs anyway.
    const idle0 = cpuByName(pid);
    const t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const idle1 = cpuByName(pid);
    const idleWall = (Date.now() - t0) / 1000;

    await inPage(`
      window.__benchAudio = { events: 0, bytes: 0, configs: [] };
      const seen = window.__benchAudio;
      await bridge.listen('system-audio-config', (p) => seen.configs.push(p));
      await bridge.listen('system-audio-data', (p) => {
        // What a consumer does at least: view the samples.
        const buffer = p instanceof ArrayBuffer ? p : p && p.payload;
        const samples = new Float32Array(buffer);
        seen.events += 1;
        seen.bytes += samples.length * 4;
      });
      await bridge.invoke('start_system_audio', {});
      const until = Date.now() + 10000;
      while (seen.events < 5 && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
      return seen.events;`);
    const s0 = await inPage(`return { ...window.__benchAudio }`);
    // BENCH_PROFILE=FILE records where the program's CPU goes while it streams.
    const profiler = process.env.BENCH_PROFILE
      ? spawn('perf', ['record', '-q', '-g', '-F', '999', '-o', process.env.BENCH_PROFILE, '-p', String(pid)], { stdio: 'ignore' })
      : null;
    const c0 = cpuByName(pid);
    const w0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const s1 = await inPage(`return { ...window.__benchAudio }`);
    const c1 = cpuByName(pid);
    const wall = (Date.now() - w0) / 1000;
    if (profiler) {
      profiler.kill('SIGINT');
      await new Promise((r) => profiler.on('exit', r));
    }
    await inPage(`await bridge.invoke('stop_system_audio', {}); return true;`);

    const share = (a, b, w, name) => (((b[name] || 0) - (a[name] || 0)) / w) * 100;
    const events = s1.events - s0.events;
    const bytes = s1.bytes - s0.bytes;
    const nativeShare = share(c0, c1, wall, 'corvane');
    const pageShare = share(c0, c1, wall, 'WebKitWebProces');
    const netShare = share(c0, c1, wall, 'WebKitNetworkPr');
    const idleNative = share(idle0, idle1, idleWall, 'corvane');
    const idlePage = share(idle0, idle1, idleWall, 'WebKitWebProces');
    const pageCpuPerEventMs = (((c1.WebKitWebProces || 0) - (c0.WebKitWebProces || 0)) - (((idle1.WebKitWebProces || 0) - (idle0.WebKitWebProces || 0)) * wall) / idleWall) * 1000 / Math.max(1, events);

    // The floor: the same capture with its events counted natively, no page.
    let floorShare = null;
    try {
      const text = execFileSync(benchBin('bench_system_audio'), { env: process.env }).toString();
      const m = /native CPU ([\d.]+)% of one core/.exec(text);
      floorShare = m ? Number(m[1]) : null;
    } catch {}
    figures.audio = { config: s1.configs[0], eventsPerS: events / wall, framesPerS: bytes / 8 / wall, nativeShare, pageShare, netShare, idleNative, idlePage, pageCpuPerEventMs, floorShare };
    say(`6. system-audio-data at ${s1.configs[0]?.sampleRate ?? '?'} Hz, ${s1.configs[0]?.channels ?? '?'} channels to the page: ${fmt(events / wall)} events/s, ${fmt(bytes / 8 / wall, 0)} frames/s; CPU of one core: native ${fmt(nativeShare)}% (idle ${fmt(idleNative)}%), page ${fmt(pageShare)}% (idle ${fmt(idlePage)}%), network process ${fmt(netShare)}%; page ${fmt(pageCpuPerEventMs, 3)} ms of CPU per event`);
    say(`   floor: the same capture with its events counted natively, no page: ${fmt(floorShare, 2)}% of one core; native side/floor ${fmt(floorShare ? nativeShare / floorShare : NaN, 1)}`);
  } finally {
    player.kill();
    try {
      execFileSync('pactl', ['unload-module', module], { stdio: 'ignore' });
    } catch {}
  }
}

// 8: a click on a signed-in route to its settled page while the route's area
// chunk is not loaded, beside the same click once it is. "Settled" is the
// first frame after the last change to the page's elements (text and style
// changes, such as a running clock, do not count) with the route shown and
// no loading view, followed by a quiet spell.
const ROUTE_CLICK = {
  from: '/dashboard',
  button: '[data-tour="record-button"]',
  path: '/record',
  // An element of the page itself: until the area's module arrives the old page stays, then the loading view.
  page: '[data-tour="recording-controls"]',
  area: 'recording',
};
const QUIET_MS = 600;

// Answers when the page's elements have not changed for `quietMs`.
const quietScript = `const [quietMs, limitMs] = arguments;
  const done = arguments[arguments.length - 1];
  let last = performance.now();
  const observer = new MutationObserver(() => (last = performance.now()));
  observer.observe(document.body, { childList: true, subtree: true });
  const start = performance.now();
  const check = () => {
    const now = performance.now();
    if (now - last >= quietMs || now - start > limitMs) { observer.disconnect(); done(now - last >= quietMs); }
    else setTimeout(check, 50);
  };
  check();`;

// Clicks `button` and times the page at `path` to its settled frame.
const clickScript = `const [button, path, page, area, quietMs, limitMs] = arguments;
  const done = arguments[arguments.length - 1];
  const chunkEntries = () =>
    performance.getEntriesByType('resource').filter((e) => e.name.includes('/assets/' + area + '-') && e.name.endsWith('.js'));
  const loadedBefore = chunkEntries().length;
  const target = document.querySelector(button);
  if (!target) return done({ thrown: 'no ' + button + ' on ' + location.pathname });
  let changed = false;
  let lastFrame = 0;
  let shownAt = 0;
  const observer = new MutationObserver(() => (changed = true));
  observer.observe(document.body, { childList: true, subtree: true });
  const start = performance.now();
  const frame = (now) => {
    if (changed) {
      changed = false;
      lastFrame = now;
    }
    const shown =
      location.pathname === path && !!document.querySelector(page) && !document.querySelector('[data-testid="page-loading"]');
    if (shown && !shownAt) shownAt = now;
    if (shown && lastFrame >= shownAt && now - lastFrame >= quietMs) {
      observer.disconnect();
      const chunks = chunkEntries();
      return done({
        settledMs: lastFrame - start,
        shownMs: shownAt - start,
        loadedBefore,
        chunks: chunks.length,
        chunkFetchMs: chunks.length ? Math.max(...chunks.map((e) => e.responseEnd)) - start : null,
      });
    }
    if (now - start > limitMs) {
      observer.disconnect();
      return done({ thrown: 'the page at ' + path + ' did not settle (now at ' + location.pathname + ')' });
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  target.click();`;

async function routeFigure() {
  if (!process.env.CORVANE_SERVICE_ORIGIN) {
    say('8. click to a signed-in page: the program was built for a remote service; skipped (scripts/build.sh builds it against the local stand-in)');
    return;
  }
  const { button, path, page, area, from } = ROUTE_CLICK;
  const service = await startService();
  const cold = [];
  const warm = [];
  try {
    for (let i = 0; i < runs; i++) {
      const u = user();
      const session = await Session.start(u);
      try {
        await session.command('POST', '/timeouts', { script: 120000 });
        await signIn(session);
        await session.executeAsync(quietScript, [1000, 20000]);
        const first = await session.executeAsync(clickScript, [button, path, page, area, QUIET_MS, 30000]);
        if (first.thrown) throw new Error(first.thrown);
        if (first.loadedBefore > 0) throw new Error(`the ${area} chunk was loaded before the click`);
        cold.push(first);
        await navigate(session, from);
        await poll(() => session.execute(`return location.pathname === '${from}' && !!document.querySelector('${button}')`), {
          what: `back on ${from}`,
        });
        await session.executeAsync(quietScript, [1000, 20000]);
        const again = await session.executeAsync(clickScript, [button, path, page, area, QUIET_MS, 30000]);
        if (again.thrown) throw new Error(again.thrown);
        warm.push(again);
      } finally {
        await session.end().catch(() => {});
        u.cleanup();
      }
    }
  } finally {
    await service.close();
  }
  const pick = (list, key) => median(list.map((r) => r[key]).filter((v) => typeof v === 'number'));
  const c = { settledMs: pick(cold, 'settledMs'), shownMs: pick(cold, 'shownMs'), chunkFetchMs: pick(cold, 'chunkFetchMs'), chunks: pick(cold, 'chunks') };
  const w = { settledMs: pick(warm, 'settledMs'), shownMs: pick(warm, 'shownMs') };
  figures.routeClick = { route: ROUTE_CLICK, cold: c, warm: w, ratio: c.settledMs / w.settledMs, runs, each: { cold, warm } };
  say(`8. click on ${button} (${from}) to the settled ${path} page, the ${area} chunk not loaded (median of ${runs}): ${fmt(c.settledMs, 0)} ms; the same click with it loaded ${fmt(w.settledMs, 0)} ms; ratio ${fmt(c.settledMs / w.settledMs, 2)}`);
  const fetched = c.chunks ? `${fmt(c.chunks, 0)} chunk file(s) of the area fetched by ${fmt(c.chunkFetchMs, 0)} ms after the click` : "the area's chunk fetch is not in the page's resource timing";
  say(`   the page's own elements first drawn (no loading view): ${fmt(c.shownMs, 0)} ms against ${fmt(w.shownMs, 0)} ms; ${fetched}`);
}

// 9 and 10: the session's transcript and waveform in the real web engine, a
// page of their own (apps/desktop/web/bench/session-page) in the floor shell.
let sessionPageBuilt = false;
function sessionPage() {
  const dist = join(web, 'dist-bench-session');
  // Built once a run, from the code as it is now.
  if (!sessionPageBuilt) execFileSync('npm', ['run', '--silent', 'build:bench-session'], { cwd: web, stdio: 'pipe' });
  sessionPageBuilt = true;
  return dist;
}

// Runs the floor shell on a page of the folder to its answer, sampling the
// resident memory of each of its processes every 25 ms on the way.
function runSampled(args, env) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(benchBin('bench_floor_shell'), args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const samples = [];
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    const sample = () => {
      const at = Date.now();
      for (const pid of treeOf(child.pid)) {
        try {
          const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
          const rss = kib(`/proc/${pid}/status`, 'VmRSS:');
          if (rss) samples.push({ at, pid, name, rssKiB: rss, hwmKiB: kib(`/proc/${pid}/status`, 'VmHWM:') });
        } catch {}
      }
    };
    const sampler = setInterval(sample, 25);
    const timer = setTimeout(() => child.kill('SIGKILL'), 900000);
    child.on('exit', (code, signal) => {
      clearInterval(sampler);
      clearTimeout(timer);
      const line = out.trim().split('\n').reverse().find((l) => l.startsWith('{'));
      if (!line) return reject(new Error(`the session page: ${signal ?? code}\n${err.slice(-2000)}`));
      const value = JSON.parse(line);
      if (value.error) return reject(new Error(`the session page: ${value.error}`));
      resolvePromise({ value, samples });
    });
  });
}

async function transcriptFigure() {
  const dist = sessionPage();
  const u = user();
  let r;
  try {
    ({ value: r } = await runSampled(['--sandbox', 'folder', dist, `/bench/session-page/index.html?run=transcript&rounds=${runs}`], u.env));
  } finally {
    u.cleanup();
  }
  figures.transcriptPage = r;
  const i = r.insertion;
  const us = (ms) => fmt(ms * 1000, 0);
  say(`9. transcript of ${r.words} words, two speakers, in the web engine (median of ${r.rounds}): insertion to the first painted frame ${fmt(i.markupMs, 0)} ms (the first slice's insertion alone ${fmt(i.markupAssignMs, 0)} ms, with its style and layout forced ${fmt(i.markupLayoutMs, 0)} ms), one text node of the same words ${fmt(i.textMs, 0)} ms; ratio ${fmt(i.markupMs / i.textMs, 1)}; ${i.markupMs < 300 ? 'met' : 'MISSED'} (target < 300 ms)`);
  say(`   every block inserted ${fmt(i.markupAllMs, 0)} ms after the start; the whole markup in one assignment: ${fmt(i.wholeMs, 0)} ms to its first painted frame (the assignment alone ${fmt(i.wholeAssignMs, 0)} ms)`);
  say(`   markup built in ${fmt(r.buildMs, 0)} ms (${fmt(r.htmlChars / 1024, 0)} KiB of text, ${r.blocks} speaker blocks)`);
  const sm = r.scroll.markup;
  const st = r.scroll.text;
  say(`   scrolling all of it (${fmt(sm.scrolledPx, 0)} px in ${sm.frames} frames): ${fmt(sm.overBudgetShare * 100, 0)}% of frames over 16.7 ms, p95 ${fmt(sm.p95Ms, 0)} ms, median ${fmt(sm.medianMs, 0)} ms; the text node (${fmt(st.scrolledPx, 0)} px): ${fmt(st.overBudgetShare * 100, 0)}%, p95 ${fmt(st.p95Ms, 0)} ms, median ${fmt(st.medianMs, 0)} ms`);
  const f = r.follow;
  say(`   follow step per 150 ms tick over ${f.step.n} ticks: median ${us(f.step.medianMs)} us, p99 ${us(f.step.p99Ms)} us, max ${us(f.step.maxMs)} us ${f.step.p99Ms < 2 ? 'met' : 'MISSED'} (target < 2 ms); binary search moving one attribute: median ${us(f.floor.medianMs)} us, p99 ${us(f.floor.p99Ms)} us`);
  say(`   seek to the end (marks every word) ${fmt(r.seek.forwardMs, 0)} ms, back to the start (unmarks them) ${fmt(r.seek.backMs, 0)} ms; the floor's two searches moving one attribute: median ${us(r.seek.floor.medianMs)} us, p99 ${us(r.seek.floor.p99Ms)} us`);
}

// Three hours of audio, made once by GStreamer and kept in the build folder
// (a lecture as 64 kbit/s mono MP3 at 48 kHz; pink noise, so every frame
// carries sound to decode).
function threeHours() {
  const file = join(build, 'bench', 'three-hours-64k.mp3');
  if (existsSync(file)) return file;
  mkdirSync(dirname(file), { recursive: true });
  const part = `${file}.part`;
  console.error('making three hours of audio with gst-launch-1.0 (about a minute)');
  execFileSync('gst-launch-1.0', ['-q', 'audiotestsrc', 'wave=pink-noise', 'samplesperbuffer=4800', 'num-buffers=108000', '!', 'audio/x-raw,rate=48000,channels=1', '!', 'audioconvert', '!', 'lamemp3enc', 'target=bitrate', 'bitrate=64', 'cbr=true', '!', 'id3v2mux', '!', 'filesink', `location=${part}`], { stdio: 'inherit' });
  renameSync(part, file);
  return file;
}

// The media from a local HTTP server with a Content-Length and the CORS
// header, as the service's storage answers it.
function serveFile(file) {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'audio/mpeg', 'Content-Length': statSync(file).size, 'Access-Control-Allow-Origin': '*' });
    createReadStream(file).pipe(res);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r({ url: `http://127.0.0.1:${server.address().port}/media.mp3`, close: () => new Promise((c) => server.close(c)) })));
}

async function waveformFigure() {
  const dist = sessionPage();
  const media = threeHours();
  const server = await serveFile(media);
  const u = user();
  let r;
  let samples;
  try {
    ({ value: r, samples } = await runSampled(['--sandbox', 'folder', dist, `/bench/session-page/index.html?run=waveform&src=${encodeURIComponent(server.url)}`], u.env));
  } finally {
    u.cleanup();
    await server.close();
  }
  // Memory by process: before the fetch (the page's own) and the most at any sample.
  const byName = {};
  for (const s of samples) {
    const p = (byName[s.name] ||= { beforeKiB: 0, peakKiB: 0, hwmKiB: 0 });
    if (s.at < r.stamps.fetch) p.beforeKiB = Math.max(p.beforeKiB, s.rssKiB);
    p.peakKiB = Math.max(p.peakKiB, s.rssKiB);
    p.hwmKiB = Math.max(p.hwmKiB, s.hwmKiB);
  }
  const webProcess = byName.WebKitWebProces || { beforeKiB: 0, peakKiB: 0, hwmKiB: 0 };
  const network = byName.WebKitNetworkPr || { beforeKiB: 0, peakKiB: 0 };
  const decodedBytes = r.samples * 4;
  const floorBytes = r.fileBytes + decodedBytes;
  const grewBytes = (webProcess.hwmKiB - webProcess.beforeKiB) * 1024;
  figures.waveformPage = { ...r, memory: byName, floorBytes };
  const mib = (b) => fmt(b / 1048576, 0);
  say(`10. three hours of audio (${mib(r.fileBytes)} MiB MP3) in the web engine: fetched in ${fmt(r.fetchMs / 1000, 1)} s, decoded at ${r.sampleRate} Hz in ${fmt(r.decodeMs / 1000, 1)} s (${fmt(r.samples / 1e6, 1)} million samples, ${fmt(r.durationS / 3600, 2)} h)`);
  say(`   peaks (${r.peaks}, all finite: ${r.finitePeaks}) over the samples ${fmt(r.peakMs, 0)} ms, one summing pass ${fmt(r.floorMs, 0)} ms; ratio ${fmt(r.peakMs / r.floorMs, 2)}`);
  say(`   web process memory: ${mib(webProcess.beforeKiB * 1024)} MiB before the fetch, peak ${mib(webProcess.hwmKiB * 1024)} MiB (largest sample ${mib(webProcess.peakKiB * 1024)} MiB), grew ${mib(grewBytes)} MiB against file plus decoded buffer ${mib(floorBytes)} MiB (ratio ${fmt(grewBytes / floorBytes, 2)}); network process peak ${mib(network.peakKiB * 1024)} MiB`);
}

// 11: recording the whole 1920x1080 screen at 30 fps with system audio and
// the microphone: the CPU share of one core of the program's whole tree
// (program, web and network processes) against gst-launch-1.0 running the
// same chain alone (the sound mix included), in turns, while a test window
// moves and a tone plays; memory growth per minute; the system-audio bridge's
// queue at the end (n/a once the page no longer carries the sound).
const screenSeconds = Number(process.env.BENCH_SCREEN_SECONDS || 60);
const screenTurns = Number(process.env.BENCH_SCREEN_TURNS || 2);
const movingWindow = join(build, 'apps/desktop/native/tests/corvane_moving_window');

async function sampleTree(pid, seconds) {
  const c0 = treeCpu(pid);
  const m0 = treeMemory(pid);
  const th0 = cpuByThread(pid);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const c1 = treeCpu(pid);
  const m1 = treeMemory(pid);
  const th1 = cpuByThread(pid);
  const wall = (Date.now() - t0) / 1000;
  const threads = Object.entries(th1)
    .map(([name, s]) => [name, ((s - (th0[name] || 0)) / wall) * 100])
    .filter(([, share]) => share >= 1)
    .sort((a, b) => b[1] - a[1]);
  return {
    threads,
    cpuShare: ((c1 - c0) / wall) * 100,
    pssGrowthMiBPerMin: (m1.pssKiB - m0.pssKiB) / 1024 / (wall / 60),
    rssGrowthMiBPerMin: (m1.rssKiB - m0.rssKiB) / 1024 / (wall / 60),
    pssMiB: m1.pssKiB / 1024,
    wall,
  };
}

// Counts what the bridge's queue holds: the samples of every system-audio-data
// event, less what each full block of its script processor takes (it takes
// only when a whole block is queued, else plays silence).
const queueProbe = `
  const q = (window.__benchQueue = { on: false, queued: 0, most: 0 });
  const make = BaseAudioContext.prototype.createScriptProcessor;
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  BaseAudioContext.prototype.createScriptProcessor = function (size, inputs, outputs) {
    const node = make.call(this, size, inputs, outputs);
    if (inputs !== 0) return node;
    q.on = true;
    q.rate = this.sampleRate;
    q.channels = outputs;
    Object.defineProperty(node, 'onaudioprocess', {
      configurable: true,
      get: () => handler.get.call(node),
      set: (fn) => handler.set.call(node, fn && ((e) => {
        const need = e.outputBuffer.length * e.outputBuffer.numberOfChannels;
        if (q.queued >= need) q.queued -= need;
        fn.call(node, e);
      })),
    });
    return node;
  };
  window.__CORVANE__.listen('system-audio-data', (p) => {
    if (!q.on) return;
    const bytes = p instanceof ArrayBuffer ? p.byteLength : ArrayBuffer.isView(p) ? p.byteLength : Array.isArray(p) ? p.length * 4 : 0;
    q.queued += Math.floor(bytes / 4);
    q.most = Math.max(q.most, q.queued);
  });
  return true;`;

async function recordScreenTurn(session, pid) {
  await navigate(session, '/screen-record');
  await session.click('//button[@aria-label="Recording settings"]');
  const switchPath = (name) => `//*[@role="dialog"]//label[.//span[normalize-space()="${name}"]]//*[@role="switch"]`;
  const on = (name) =>
    session.execute(
      `const s = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       return s ? s.getAttribute('aria-checked') === 'true' : null;`,
      [switchPath(name)],
    );
  await poll(async () => (await on('System audio')) !== null, { what: 'the settings', timeoutMs: 30000 });
  let changed = false;
  if (!(await on('System audio'))) (await session.click(switchPath('System audio')), (changed = true));
  if (!(await on('Microphone'))) (await session.click(switchPath('Microphone')), (changed = true));
  await session.click(`//*[@role="dialog"]//button[normalize-space()="${changed ? 'Apply' : 'Cancel'}"]`);
  const before = await session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []');
  await session.click('//button[@aria-label="Start recording"]');
  // Screens come first in the picker.
  await session.click('//*[@role="dialog"]//*[@role="option"][1]');
  await session.click('//*[@role="dialog"]//button[normalize-space()="Record"]');
  await poll(
    () => session.execute('return /Now recording/.test(document.querySelector("[data-testid=screen-recording-status]")?.textContent ?? "")'),
    { what: 'the recording', timeoutMs: 60000 },
  );
  // Slices flowing: the recording's recovery entry is written with the first.
  await poll(
    async () =>
      (await session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []')).some(
        (e) => !before.some((b) => b.recoveryId === e.recoveryId),
      ),
    { what: 'the first slices', timeoutMs: 60000 },
  );
  await new Promise((r) => setTimeout(r, 3000));
  const sampled = await sampleTree(pid, screenSeconds);
  const queue = await session.execute('return { ...window.__benchQueue }');
  await session.click('//button[@aria-label="Discard recording"]');
  await session.click('//*[@role="alertdialog" or @role="dialog"]//button[normalize-space()="Discard"]');
  await poll(() => session.execute('return location.pathname === "/dashboard"'), { what: 'the dashboard', timeoutMs: 30000 });
  return { ...sampled, queue };
}

async function gstScreenTurn(mic) {
  const child = spawn('gst-launch-1.0', ['-q', ...screenChain(mic).split(' ')], { stdio: 'ignore' });
  try {
    await new Promise((r) => setTimeout(r, 3000));
    if (child.exitCode !== null) throw new Error(`gst-launch-1.0 ended at once (${child.exitCode})`);
    return await sampleTree(child.pid, screenSeconds);
  } finally {
    child.kill('SIGINT');
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
  }
}

async function screenFigure() {
  if (!process.env.CORVANE_SERVICE_ORIGIN || !pulseSocket || !existsSync(pulseSocket) || !existsSync(movingWindow)) {
    say('11. screen recording: needs the program built against the local stand-in, PulseAudio and the moving test window; skipped');
    return;
  }
  const service = await startService();
  const u = user();
  const pattern = spawn(movingWindow, ['Corvane bench pattern', '960', '540'], { stdio: 'ignore' });
  const tone = spawn('gst-launch-1.0', ['-q', 'audiotestsrc', 'wave=sine', 'freq=440', 'volume=0.4', 'is-live=true', '!', 'audioconvert', '!', 'pulsesink'], { stdio: 'ignore' });
  // The microphone the page records: the server's default source (the test servers' first microphone).
  const mic = pactl('get-default-source');
  const program = [];
  const floor = [];
  let session;
  try {
    session = await Session.start(u);
    await session.command('POST', '/timeouts', { script: 120000 });
    await signIn(session);
    await session.execute(queueProbe);
    // A script of one's own run in the page first, to switch a suspect off.
    if (process.env.BENCH_SCREEN_SCRIPT) await session.execute(process.env.BENCH_SCREEN_SCRIPT);
    const pid = pidOfProgram(session);
    for (let turn = 0; turn < screenTurns; turn++) {
      program.push(await recordScreenTurn(session, pid));
      floor.push(await gstScreenTurn(mic));
    }
  } finally {
    await session?.end().catch(() => {});
    u.cleanup();
    pattern.kill();
    tone.kill();
    await service.close();
  }
  const pick = (list, key) => median(list.map((r) => r[key]));
  const p = { cpuShare: pick(program, 'cpuShare'), pssGrowthMiBPerMin: pick(program, 'pssGrowthMiBPerMin'), rssGrowthMiBPerMin: pick(program, 'rssGrowthMiBPerMin'), pssMiB: pick(program, 'pssMiB') };
  const f = { cpuShare: pick(floor, 'cpuShare'), pssGrowthMiBPerMin: pick(floor, 'pssGrowthMiBPerMin'), rssGrowthMiBPerMin: pick(floor, 'rssGrowthMiBPerMin'), pssMiB: pick(floor, 'pssMiB') };
  const queues = program.map((r) => r.queue);
  figures.screenRecording = { seconds: screenSeconds, turns: screenTurns, bitsPerSecond: SCREEN_BITS_PER_SECOND, program: p, floor: f, each: { program, floor } };
  const ms = (q, n) => (q && q.rate ? fmt((n / (q.channels || 2) / q.rate) * 1000, 0) : 'n/a');
  say(`11. recording the 1920x1080 screen at 30 fps with system audio and microphone, ${screenSeconds} s (median of ${screenTurns} turns): CPU of one core, the program's whole tree ${fmt(p.cpuShare)}%, gst-launch-1.0 with the same chain alone ${fmt(f.cpuShare)}%; ratio ${fmt(p.cpuShare / f.cpuShare, 2)}`);
  say(`   memory growth per minute: program ${fmt(p.pssGrowthMiBPerMin, 1)} MiB PSS (${fmt(p.rssGrowthMiBPerMin, 1)} MiB RSS) at ${fmt(p.pssMiB, 0)} MiB, gst-launch-1.0 ${fmt(f.pssGrowthMiBPerMin, 1)} MiB PSS (${fmt(f.rssGrowthMiBPerMin, 1)} RSS) at ${fmt(f.pssMiB, 0)} MiB`);
  const threadLine = (r) => r.threads.slice(0, 14).map(([name, share]) => `${name} ${fmt(share, 0)}%`).join(', ');
  program.forEach((r, i) => say(`   turn ${i + 1}, the program's busiest threads (process/thread, share of one core): ${threadLine(r)}`));
  say(`   system-audio bridge queue at the end of each turn: ${queues.map((q) => `${q?.queued ?? 'n/a'} samples (${ms(q, q?.queued ?? 0)} ms)`).join(', ')}; most: ${queues.map((q) => `${q?.most ?? 'n/a'} (${ms(q, q?.most ?? 0)} ms)`).join(', ')}`);
}

say(`load average before: ${figures.loadBefore.join(' ')} (${execFileSync('nproc').toString().trim()} cores)`);
if (wanted(1) || wanted(2)) await startAndMemory();
if (wanted(2)) await memoryFigure();
if ([3, 4, 5, 6, 7].some(wanted)) {
  const table = await sizeFigure();
  if ([4, 5, 6, 7].some(wanted)) await inProgram(table);
}
if (wanted(8)) await routeFigure();
if (wanted(9)) await transcriptFigure();
if (wanted(10)) await waveformFigure();
if (wanted(11)) await screenFigure();
figures.loadAfter = loadavg().map((x) => +x.toFixed(2));
say(`load average after: ${figures.loadAfter.join(' ')}`);
mkdirSync(join(build, 'bench'), { recursive: true });
writeFileSync(join(build, 'bench', 'figures.json'), JSON.stringify({ ...figures, lines }, null, 2));
