// The study assistant's orb in the real window under software GL: what each
// animation frame costs on the main thread (frame step plus draw) and how far
// apart frames come, at 96 and 80 px, beside an empty animation-frame loop.
// Run through bench/orb, which starts the X, D-Bus and audio servers.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const build = process.env.CORVANE_BUILD_DIR || join(resolve(here, '..'), 'build');
const frames = Number(process.env.BENCH_FRAMES || 300);
const rounds = Number(process.env.BENCH_ROUNDS || 3);
const framesScript = ['page/measure.js', 'page/frames.js'].map((f) => readFileSync(join(here, f), 'utf8')).join('\n');
// The test build: the program users run with the automation hook.
process.env.CORVANE_PROGRAM ||= join(build, 'apps/desktop/native/test-build/corvane');

const { freshUser, navigate, poll, Session, signIn, startService } = await import(
  '../apps/desktop/native/tests/e2e/harness.mjs'
);

const say = (line) => console.log(line);

// The Mesa drivers mapped by this user's web processes (found by their HOME).
function glDrivers(home) {
  const found = new Set();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) continue;
      for (const m of readFileSync(`/proc/${pid}/maps`, 'utf8').matchAll(/\/(lib(?:gallium|GLX_mesa|EGL_mesa)[^/\s]*|[a-z0-9_]+_dri\.so)\s*$/gm)) {
        found.add(m[1]);
      }
    } catch {
      // A process that ended or is not ours to read.
    }
  }
  return [...found].sort().join(', ') || 'none found';
}
const ms = (x) => `${x.toFixed(3)} ms`;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const service = await startService();
const user = freshUser();
// Mesa's software rasteriser, whatever the machine has.
user.env.LIBGL_ALWAYS_SOFTWARE = '1';
const session = await Session.start(user);
const figures = { date: new Date().toISOString(), frames, loadBefore: loadavg().map((x) => +x.toFixed(2)) };
try {
  await session.command('POST', '/timeouts', { script: 900000 });
  await session.waitFor('a[href="/login"]', { timeoutMs: 60000 });
  await signIn(session);
  const measure = (options) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
      ${framesScript}
      const box = document.querySelector('[data-orb="webgl2"]');
      const gl = arguments[0].finish && box ? box.querySelector('canvas').getContext('webgl2') : null;
      measureFrames(arguments[0].frames, { finishGl: gl, emptyLoop: arguments[0].emptyLoop })
        .then(done, (e) => done({ thrown: String((e && e.message) || e) }));`,
      [{ frames, ...options }],
    );

  const student = service.state.demo.student;
  const recorded = [...service.state.sessions.values()].find((s) => s.userId === student.id && !s.deletedAt);
  await navigate(session, `/session/${recorded.id}`);
  const orb = await poll(
    () =>
      session.execute(`const box = document.querySelector('[data-orb="webgl2"], [data-orb="no-webgl2"]');
      return box ? box.dataset.orb : null`),
    { what: 'the orb', timeoutMs: 60000 },
  );
  figures.webgl2 = orb === 'webgl2';
  if (!figures.webgl2) throw new Error(`no WebGL 2 in this window (the orb is "${orb}")`);
  // The page is told a made-up renderer; the web process's mapped drivers say which one draws.
  figures.renderer = glDrivers(user.home);
  const resize = async (px) => {
    const canvas = await session.executeAsync(
      `const done = arguments[1];
      const box = document.querySelector('[data-orb="webgl2"]');
      box.style.width = box.style.height = arguments[0] + 'px';
      const canvas = box.querySelector('canvas');
      const until = Date.now() + 5000;
      const wait = () => (canvas.width === arguments[0] || Date.now() > until ? done([canvas.width, canvas.height]) : setTimeout(wait, 50));
      wait();`,
      [px],
    );
    if (canvas[0] !== px) throw new Error(`the orb's canvas is ${canvas.join('x')}, not ${px} px`);
  };
  // Floor and orb take turns, so a change in the machine's load falls on both.
  // The floor is the same page with the orb's frames held back.
  figures.rounds = [];
  for (let round = 0; round < rounds; round++) {
    const one = { floor: await measure({ emptyLoop: true }) };
    if (one.floor.heldBack < 1) throw new Error('the floor held no frame of the orb back');
    // The start view draws it at 96 px; the connecting and talking views at 80.
    for (const px of [96, 80]) {
      await resize(px);
      one[px] = { drawn: await measure({}), finished: await measure({ finish: true }) };
    }
    figures.rounds.push(one);
  }
  await session.screenshot('orb-bench');
} finally {
  await session.end();
  user.cleanup();
  await service.close();
}
figures.loadAfter = loadavg().map((x) => +x.toFixed(2));

// Each statistic as the median over the rounds.
const over = (pick) => median(figures.rounds.map(pick));
const summary = (pick) => ({
  mainThread: { medianMs: over((r) => pick(r).mainThread.medianMs), p95Ms: over((r) => pick(r).mainThread.p95Ms), meanMs: over((r) => pick(r).mainThread.meanMs) },
  interval: { medianMs: over((r) => pick(r).interval.medianMs), p95Ms: over((r) => pick(r).interval.p95Ms) },
  framesPerS: over((r) => pick(r).framesPerS),
});
const f = summary((r) => r.floor);
figures.floor = f;
figures.sizes = [96, 80].map((px) => ({ px, drawn: summary((r) => r[px].drawn), finished: summary((r) => r[px].finished) }));
say(
  `load average before: ${figures.loadBefore.join(' ')}; ${rounds} rounds of ${frames} frames a pass; GL drivers in the web process: ${figures.renderer}`,
);
say(
  `floor, the same page with an empty animation-frame loop: main thread ${ms(f.mainThread.medianMs)} median (p95 ${ms(f.mainThread.p95Ms)}), ` +
    `frame interval ${ms(f.interval.medianMs)} median (p95 ${ms(f.interval.p95Ms)}), ${f.framesPerS.toFixed(1)} frames/s`,
);
for (const { px, drawn, finished } of figures.sizes) {
  say(
    `orb at ${px} px: main thread ${ms(drawn.mainThread.medianMs)} median (p95 ${ms(drawn.mainThread.p95Ms)}, mean ${ms(drawn.mainThread.meanMs)}), ` +
      `${(drawn.mainThread.medianMs - f.mainThread.medianMs).toFixed(3)} ms over the floor; ` +
      `with the draw finished ${ms(finished.mainThread.medianMs)} (p95 ${ms(finished.mainThread.p95Ms)}); ` +
      `frame interval ${ms(drawn.interval.medianMs)} (p95 ${ms(drawn.interval.p95Ms)}), ${drawn.framesPerS.toFixed(1)} frames/s, ` +
      `${(drawn.interval.medianMs / f.interval.medianMs).toFixed(2)}x the floor's`,
  );
}
say(`load average after: ${figures.loadAfter.join(' ')}`);
mkdirSync(join(build, 'bench'), { recursive: true });
writeFileSync(join(build, 'bench', 'orb.json'), JSON.stringify(figures, null, 2));
