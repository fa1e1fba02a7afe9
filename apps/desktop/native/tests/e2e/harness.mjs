// Runs the real program under the X server of the test run and drives its
// web view through WebKitWebDriver (W3C WebDriver over HTTP).
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, chmodSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';
import { test as nodeTest } from 'node:test';

export const program = process.env.CORVANE_PROGRAM;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const logDir = process.env.CORVANE_TEST_LOG_DIR || tmpdir();

// `test` of node:test, for a suite registered in parts (PARTS in CMake):
// with CORVANE_TEST_PART=k/n set, the suite's tests are dealt out in turn and
// this process runs every n-th from the k-th; the others show as skipped.
const part = /^(\d+)\/(\d+)$/.exec(process.env.CORVANE_TEST_PART || '');
let dealt = 0;
export function test(name, ...rest) {
  const index = dealt++;
  if (!part || index % Number(part[2]) === Number(part[1]) - 1) return nodeTest(name, ...rest);
  const fn = rest.pop();
  return nodeTest(name, { ...rest[0], skip: `in part ${(index % Number(part[2])) + 1} of ${part[2]}` }, fn);
}
if (part) {
  // A suite in parts that takes node's own `test` would run whole in each.
  process.on('exit', () => {
    if (dealt === 0) {
      console.log(`CORVANE_TEST_PART=${part[0]}, but no test came through the harness's test()`);
      process.exitCode = 1;
    }
  });
}

// Ends the suite as skipped (CTest's code 77) when what it needs is missing:
// an X display always, and with `service` a build against a local stand-in.
export function skipUnlessReady({ service = false } = {}) {
  if (!process.env.DISPLAY) {
    console.log('no display: skipped');
    process.exit(77);
  }
  if (service && !process.env.CORVANE_SERVICE_ORIGIN) {
    console.log('the program was built for a remote service: skipped');
    process.exit(77);
  }
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Polls `check` until it answers a truthy value; bounded, generously: the
// program starts beside other suites, on CI machines of two cores too. The
// bound is on the monotonic clock: a step of the wall clock (seen here, 7 s
// at once) must not end the wait early, as it ended one of 60 s after 9.
export async function poll(check, { timeoutMs = 60000, intervalMs = 50, what = 'condition' } = {}) {
  const until = performance.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (performance.now() > until) throw new Error(`timed out waiting for ${what}: ${last}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

// A fresh user: home, data and runtime folders of its own.
export function freshUser() {
  const home = mkdtempSync(join(tmpdir(), 'corvane-e2e-'));
  const runtime = join(home, 'run');
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_STATE_HOME: join(home, 'state'),
  };
  // The sound server of the test run lives in the outer runtime folder.
  const pulse = process.env.XDG_RUNTIME_DIR && join(process.env.XDG_RUNTIME_DIR, 'pulse', 'native');
  if (pulse && existsSync(pulse) && !env.PULSE_SERVER) env.PULSE_SERVER = `unix:${pulse}`;
  delete env.XDG_CONFIG_HOME;
  // A web process that outlives the program can still be writing its caches;
  // a folder left in the temporary directory must not fail the test.
  const cleanup = () => {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.log(`left ${home}: ${e.code ?? e}`);
    }
  };
  return { home, env, cleanup };
}

// A launcher between the driver and the program that keeps the program's
// exit code in a file, since the driver owns the process.
function exitRecorder(user, target) {
  const file = join(user.home, 'exit-code');
  const script = join(user.home, 'run-program.sh');
  writeFileSync(
    script,
    `#!/bin/sh
rm -f '${file}'
'${target}' "$@" &
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
while :; do
  wait $child
  code=$?
  kill -0 $child 2>/dev/null || break
done
echo $code > '${file}'
exit $code
`,
  );
  chmodSync(script, 0o755);
  return { script, file };
}

// The bound on the driver's answer to a new session (the program's start):
// a few seconds idle, some thirty on two busy cores.
export const SESSION_START_MS = 120_000;

// What lives below the driver when a start is stuck, and where each process
// waits (kernel wait channel, and the program's threads' stacks), into
// session-start-stuck.txt in the log folder; answers a summary for the error.
function describeStuckStart(root, driverLog) {
  const run = (cmd, args, timeout = 60_000) => {
    try {
      return execFileSync(cmd, args, { timeout, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
    } catch (e) {
      return `(${cmd}: ${e.message.split('\n')[0]})\n${e.stdout ?? ''}`;
    }
  };
  const below = processesBelow(root);
  const read = (pid, what) => {
    try {
      return readFileSync(`/proc/${pid}/${what}`, 'utf8').trim();
    } catch {
      return '?';
    }
  };
  const rows = below.map(
    ({ pid, ppid, comm }) =>
      `${pid} ${ppid} ${comm} state=${read(pid, 'stat').split(' ')[2]} wchan=${read(pid, 'wchan')}`,
  );
  let text = `processes below the driver ${root} (pid ppid name):\n${rows.join('\n') || '(none)'}\n`;
  text += `\nthe whole tree:\n${run('ps', ['-ef', '--forest'])}\n`;
  for (const { pid, comm } of below.filter((p) => !p.comm.startsWith('WebKit'))) {
    text += `\nstacks of ${pid} ${comm}:\n${run('gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'thread apply all bt'])}\n`;
  }
  text += `\nthe driver's and the program's output:\n${driverLog}\n`;
  let file = '';
  try {
    mkdirSync(logDir, { recursive: true });
    file = join(logDir, 'session-start-stuck.txt');
    writeFileSync(file, text);
  } catch {
    file = '';
  }
  return `Below it then: ${rows.join('; ') || 'nothing'}.${file ? ` Stacks and the whole process tree in ${file}.` : ''}\n${driverLog}`;
}

// Stops the driver and every process it started, and waits until they are gone.
async function stopBelow(driver) {
  const started = descendants(driver.pid);
  driver.kill('SIGKILL');
  for (const pid of started.filter(alive)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Gone meanwhile.
    }
  }
  await poll(() => !started.some(alive), { what: 'the stuck start to end', timeoutMs: 10000 }).catch(() => {});
  // A process that got away still holds the pipes; they must not keep this one alive.
  driver.stdout.destroy();
  driver.stderr.destroy();
}

export class Session {
  // `exitCode: true` lets `session.exitCode()` answer how the program ended.
  static async start(user, args = [], { exitCode = false } = {}) {
    let binary = program;
    let exitFile = null;
    if (exitCode) ({ script: binary, file: exitFile } = exitRecorder(user, program));
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: user.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let driverLog = '';
    driver.stdout.on('data', (d) => (driverLog += d));
    driver.stderr.on('data', (d) => (driverLog += d));
    const base = `http://127.0.0.1:${port}`;
    let response;
    let body;
    // The driver answers once the program it starts has opened its
    // automation session, and never when the program ends before: then it
    // held the check for the HTTP client's five minutes, and the driver, still
    // running, kept the suite alive to CTest's bound. A program seen to end
    // fails the start at once; one gone before it was seen, at the bound.
    const programEnded = new AbortController();
    let watching = true;
    (async () => {
      let seen = false;
      while (watching) {
        const running = processesBelow(driver.pid).length > 0;
        if (seen && !running) return programEnded.abort();
        seen ||= running;
        await new Promise((r) => setTimeout(r, 200));
      }
    })();
    try {
      await poll(async () => (await fetch(`${base}/status`)).ok, { what: 'the WebDriver service' });
      response = await fetch(`${base}/session`, {
        method: 'POST',
        body: JSON.stringify({
          capabilities: {
            alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } },
          },
        }),
        signal: AbortSignal.any([AbortSignal.timeout(SESSION_START_MS), programEnded.signal]),
      });
      body = await response.json();
    } catch (e) {
      watching = false;
      if (programEnded.signal.aborted) {
        await stopBelow(driver);
        throw new Error(`no session: the program ended before it opened its session; it said:\n${driverLog}`);
      }
      const stuck = e.name === 'TimeoutError' ? describeStuckStart(driver.pid, driverLog) : '';
      await stopBelow(driver);
      if (!stuck) throw e;
      throw new Error(`no session: the driver did not answer in ${SESSION_START_MS / 1000} s. ${stuck}`);
    }
    watching = false;
    if (!response.ok) {
      await stopBelow(driver);
      throw new Error(`no session: ${JSON.stringify(body)}\n${driverLog}`);
    }
    const session = new Session(base, body.value.sessionId, driver);
    session.exitFile = exitFile;
    // A program on Wayland has no X window to grab.
    session.onX = !!user.env.DISPLAY && user.env.GDK_BACKEND !== 'wayland';
    return session;
  }

  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  // Waits for the program to end and answers its exit code.
  async exitCode(options = {}) {
    if (!this.exitFile) throw new Error('the session was started without exitCode');
    const text = await poll(
      () => {
        try {
          return readFileSync(this.exitFile, 'utf8').trim() || null;
        } catch {
          return null;
        }
      },
      { what: 'the program to end', ...options },
    );
    return Number(text);
  }


  async command(method, path, body) {
    // A driver that has not answered in a minute is stuck; say so then, not
    // after the HTTP client's own five minutes.
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60_000),
    }).catch((e) => {
      throw new Error(`${method} ${path}: ${e.name === 'TimeoutError' ? 'no answer from the driver in 60 s' : e.message}`);
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // Runs `script` with a callback as its last argument and answers what it
  // was called with.
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  url() {
    return this.command('GET', '/url');
  }

  // The first element matching `selector` (CSS, or XPath when it starts
  // with "/"), as a WebDriver element reference.
  async find(selector) {
    const using = selector.startsWith('/') ? 'xpath' : 'css selector';
    const found = await this.command('POST', '/element', { using, value: selector });
    return found[ELEMENT];
  }

  // Waits for `css` to match, then answers the element.
  waitFor(css, options = {}) {
    return poll(() => this.find(css), { what: `element ${css}`, ...options });
  }

  // Clicks the element once it is there and can take the click (it may still
  // be fading in or covered for a moment). `once` clicks a single time, for a
  // click that may end the page.
  async click(selector, { once = false } = {}) {
    if (once) {
      const element = await this.waitFor(selector);
      return this.command('POST', `/element/${element}/click`, {});
    }
    await poll(
      async () => {
        const element = await this.find(selector);
        await this.command('POST', `/element/${element}/click`, {});
        return true;
      },
      { what: `a click on ${selector}` },
    );
  }

  // Clicks through the page's own click event. For a button that minimises
  // the window: the driver's click waits for the page to draw again, which a
  // minimised window on a slow machine may never do.
  async clickInPage(selector) {
    await this.waitFor(selector);
    const clicked = await this.execute('const e = document.querySelector(arguments[0]); e?.click(); return !!e;', [
      selector,
    ]);
    if (!clicked) throw new Error(`nothing to click at ${selector}`);
  }

  // Types `text` into the element, as the keyboard would.
  async type(css, text) {
    const element = await this.waitFor(css);
    await this.command('POST', `/element/${element}/value`, { text });
  }

  // Runs `body` (an async function body using `bridge`) in the current
  // window's page and answers what it returns; a throw answers {thrown}.
  inPage(body, args = []) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
        const bridge = window.__CORVANE__;
        (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ thrown: e }));`,
      args,
    );
  }

  // A command from the current window: {ok, value} or {ok: false, error}.
  invoke(cmd, args = {}) {
    return this.inPage(
      `try { return { ok: true, value: await bridge.invoke(args[0], args[1]) }; }
       catch (error) { return { ok: false, error }; }`,
      [cmd, args],
    );
  }

  windowHandles() {
    return this.command('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.command('POST', '/window', { handle });
  }

  // Switches to the window whose page carries this label; answers its handle.
  async switchToLabel(label) {
    return poll(async () => {
      for (const handle of await this.windowHandles()) {
        await this.switchTo(handle);
        const here = await this.execute('return window.__CORVANE__ ? window.__CORVANE__.label : null');
        if (here === label) return handle;
      }
      return null;
    }, { what: `the window labelled ${label}` });
  }

  async screenshot(name) {
    // A picture of what the user sees: fonts in and the next frames drawn.
    await this.executeAsync(
      `const done = arguments[0];
      const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
      (document.fonts ? document.fonts.ready : Promise.resolve()).then(frames, frames);`,
    ).catch(() => {});
    if (!this.onX) {
      const png = Buffer.from(await this.command('GET', '/screenshot'), 'base64');
      mkdirSync(logDir, { recursive: true });
      writeFileSync(join(logDir, `${name}.png`), png);
      return png;
    }
    // Taken from the X server, not with the driver's screenshot command: the
    // web views paint without compositing, and that command then often waits
    // tens of seconds for a paint an idle page never makes, while the window
    // itself is up to date.
    const view = await this.execute(
      'return { x: screenX, y: screenY, width: outerWidth, height: outerHeight, inner: [innerWidth, innerHeight], scale: devicePixelRatio }',
    );
    const id = this.windowOnScreen(view);
    execFileSync('xdotool', ['windowraise', id]);
    mkdirSync(logDir, { recursive: true });
    const file = join(logDir, `${name}.png`);
    // The page's viewport at the device's scale, as the driver's picture was.
    const [w, h] = view.inner.map((n) => Math.round(n * view.scale));
    execFileSync('import', ['-window', id, '-crop', `${w}x${h}+0+0`, '+repage', file]);
    return readFileSync(file);
  }

  // The X window showing the page the driver looks at: of the program's
  // visible windows, the one at the page's place and size.
  windowOnScreen(view) {
    const ids = [];
    for (const { pid } of processesBelow(this.driver.pid)) {
      try {
        ids.push(...execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).toString().trim().split(/\s+/));
      } catch {
        // xdotool answers 1 when the process has no window.
      }
    }
    const placed = ids.filter(Boolean).map((id) => {
      const info = execFileSync('xwininfo', ['-id', id]).toString();
      const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
      const miss =
        Math.abs(field('Absolute upper-left X') - view.x) +
        Math.abs(field('Absolute upper-left Y') - view.y) +
        Math.abs(field('Width') - view.width * view.scale) +
        Math.abs(field('Height') - view.height * view.scale);
      return { id, miss };
    });
    if (!placed.length) throw new Error('screenshot: the program shows no window');
    placed.sort((a, b) => a.miss - b.miss);
    return placed[0].id;
  }

  // Ends the session and waits until the program it started is gone, so
  // nothing writes into the user's folders afterwards.
  async end() {
    const started = descendants(this.driver.pid);
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE' });
    } finally {
      this.driver.kill();
    }
    try {
      await poll(() => !started.some(alive), { what: 'the program to end', timeoutMs: 10000 });
    } catch {
      for (const pid of started.filter(alive)) process.kill(pid, 'SIGKILL');
    }
  }
}

// The whole X screen, for the test log.
export function screenshotScreen(name) {
  mkdirSync(logDir, { recursive: true });
  const file = join(logDir, `${name}.png`);
  execFileSync('import', ['-window', 'root', file]);
  return file;
}

// Top-level windows named `title`: [{id, width, height, decorated, wmClass, icons}].
export function windowsTitled(title) {
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).toString().trim().split(/\s+/);
  } catch {
    return [];
  }
  return ids.filter(Boolean).map((id) => {
    const info = execFileSync('xwininfo', ['-id', id]).toString();
    const width = Number(/Width: (\d+)/.exec(info)[1]);
    const height = Number(/Height: (\d+)/.exec(info)[1]);
    const hints = execFileSync('xprop', ['-id', id, '_MOTIF_WM_HINTS']).toString();
    // Motif hints: flags, functions, decorations, ...; decorations 0 means none.
    const fields = hints.includes('=') ? hints.split('=')[1].split(',').map((s) => Number(s.trim())) : [];
    const decorated = !(fields.length >= 3 && (fields[0] & 2) && fields[2] === 0);
    // WM_CLASS as xprop prints it, and the sizes of the icon images ("64x64").
    const wmClass = (/= (.*)$/m.exec(execFileSync('xprop', ['-id', id, 'WM_CLASS']).toString()) || [])[1] || '';
    const iconText = execFileSync('xprop', ['-id', id, '_NET_WM_ICON']).toString();
    const icons = [...iconText.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
    return { id, width, height, decorated, wmClass, icons };
  });
}

// Runs the program once more and answers its exit code.
export function launchAgain(user, args) {
  return new Promise((resolve) => {
    const child = spawn(program, args, { env: user.env, stdio: 'ignore' });
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve(signal ? `signal ${signal}` : code);
    });
  });
}

// The process id of the program's window (from _NET_WM_PID).
export function pidOfWindow(id) {
  const text = execFileSync('xprop', ['-id', id, '_NET_WM_PID']).toString();
  const match = /= (\d+)/.exec(text);
  return match ? Number(match[1]) : null;
}

// The processes below `root` (the WebDriver's, for a session): [{pid, ppid, comm}].
export function processesBelow(root) {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,comm='])
    .toString()
    .trim()
    .split('\n')
    .map((line) => {
      const [pid, ppid, ...comm] = line.trim().split(/\s+/);
      return { pid: Number(pid), ppid: Number(ppid), comm: comm.join(' ') };
    });
  const out = [];
  const queue = [root];
  while (queue.length) {
    const parent = queue.shift();
    for (const row of rows) {
      if (row.ppid !== parent) continue;
      out.push(row);
      queue.push(row.pid);
    }
  }
  return out;
}

// The program's web processes.
export const webProcesses = (session) =>
  processesBelow(session.driver.pid)
    .filter((p) => p.comm.startsWith('WebKitWebProces'))
    .map((p) => p.pid);

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// The application data folder of `user`.
export function dataDir(user) {
  return join(user.env.XDG_DATA_HOME, 'com.corvane.desktop');
}

// The folder of the program's log file for `user`.
export function logsDir(user) {
  return join(user.env.XDG_STATE_HOME, 'com.corvane.desktop', 'logs');
}

// The stand-in service at the address the program was built for
// (CORVANE_SERVICE_ORIGIN, http://127.0.0.1:PORT), in this process. That port
// is one per loopback: a check outside a network namespace of its own (the
// Wayland checks, a lane without one) may find another run's stand-in there,
// and waits until it is free; listening on it is what keeps the next one out.
export async function startService({ waitMs = 300_000 } = {}) {
  const origin = process.env.CORVANE_SERVICE_ORIGIN;
  const match = /^http:\/\/(127\.0\.0\.1|localhost):(\d+)$/.exec(origin || '');
  if (!match) throw new Error(`no local service address for this build: ${origin}`);
  const { createStandin } = await import('../../../../../standin/src/index.js');
  const port = Number(match[2]);
  const until = performance.now() + waitMs;
  let said = false;
  for (;;) {
    const service = createStandin({ port, host: '127.0.0.1' });
    try {
      return await service.listen(port, '127.0.0.1');
    } catch (e) {
      await service.close().catch(() => {});
      if (e.code !== 'EADDRINUSE') throw e;
      if (performance.now() > until) throw new Error(`127.0.0.1:${port} stayed taken by another run for ${waitMs / 1000} s`);
      if (!said) console.log(`127.0.0.1:${port} is taken (another run's stand-in?): waiting for it`);
      said = true;
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

// The stand-in with the seeded viewer sessions (real speech, made on first use)
// and a window manager: what the session page's checks start with. Answers the
// seeded ids and a function that stops both.
export async function startViewerService() {
  const repo = join(import.meta.dirname, '../../../../..');
  execFileSync('bash', [join(repo, 'scripts/make-session-media.sh')], { stdio: 'inherit' });
  const service = await startService();
  const { seedViewerSessions } = await import('../../../../../standin/src/viewerSeeds.js');
  const ids = seedViewerSessions(service.state);
  let stopWindowManager;
  try {
    stopWindowManager = await startWindowManager();
  } catch (e) {
    await service.close();
    throw e;
  }
  return {
    service,
    ids,
    async stop() {
      await stopWindowManager();
      await service.close();
    },
  };
}

// A window manager on the test display, for what only one can do
// (minimising, maximising). Answers a function that stops it.
export async function startWindowManager() {
  // What it says goes to the log, and one that ends before it runs is started
  // again: it once never came up in a loaded run, with nothing said why.
  let said = '';
  let wm;
  let starts = 0;
  const launch = () => {
    starts++;
    wm = spawn('openbox', ['--sm-disable'], { stdio: ['ignore', 'pipe', 'pipe'] });
    wm.stdout.on('data', (d) => (said += d));
    wm.stderr.on('data', (d) => (said += d));
  };
  launch();
  const running = () => {
    if ((wm.exitCode !== null || wm.signalCode !== null) && starts < 3) launch();
    try {
      return /window id #/.test(execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).toString());
    } catch {
      return false;
    }
  };
  try {
    await poll(running, { what: 'the window manager' });
  } finally {
    if (said.trim() || starts > 1) {
      mkdirSync(logDir, { recursive: true });
      writeFileSync(join(logDir, 'openbox.log'), `started ${starts} times\n${said}`);
    }
  }
  return async () => {
    if (wm.exitCode !== null || wm.signalCode !== null) return;
    const ended = new Promise((resolve) => wm.once('exit', resolve));
    wm.kill();
    await ended;
  };
}

// Every process below `root`, children before grandchildren.
function descendants(root) {
  let table;
  try {
    table = execFileSync('ps', ['-eo', 'pid=,ppid=']).toString().trim().split('\n');
  } catch {
    return [];
  }
  const pairs = table.map((line) => line.trim().split(/\s+/).map(Number));
  const out = [];
  const queue = [root];
  while (queue.length) {
    const parent = queue.shift();
    for (const [pid, ppid] of pairs) {
      if (ppid === parent) {
        out.push(pid);
        queue.push(pid);
      }
    }
  }
  return out;
}

// One fresh user and program per test; both go at the end whatever happens.
export async function withProgram(body, options = {}) {
  const user = freshUser();
  const sessions = [];
  const start = async () => {
    const session = await Session.start(user, [], options);
    sessions.push(session);
    return session;
  };
  try {
    await body({ user, start });
  } finally {
    for (const session of sessions) await session.end().catch(() => {});
    user.cleanup();
  }
}

// The stand-in's demo student.
export const demoStudent = { email: 'student@demo.corvane.test', password: 'Corvane-demo-1', name: 'Alex Student' };

// The page's path, and a bounded wait for it to be `path`.
export const pathOf = async (session) => new URL(await session.url()).pathname;
export const waitForPath = (session, path) =>
  poll(async () => (await pathOf(session)) === path, { what: `the page ${path}` });

// Through the welcome page and the log-in form, as a user does. `landing` is
// where the user's role lands; only the dashboard offers the guided tour.
export async function signIn(session, { rememberMe = false, user = demoStudent, landing = '/dashboard' } = {}) {
  await session.waitFor('a[href="/login"]');
  await session.click('a[href="/login"]');
  await session.type('#email', user.email);
  await session.type('#password', user.password);
  const checked = await session.execute('return document.querySelector("#rememberMe").getAttribute("aria-checked")');
  if ((checked === 'true') !== rememberMe) await session.click('#rememberMe');
  await session.click('form button[type=submit]');
  await waitForPath(session, landing);
  await session.waitFor('header[role=banner] [data-window-buttons]');
  if (landing !== '/dashboard') return;
  // A first sign-in on this machine is offered the guided tour; skip it.
  await session.click('//*[@data-testid="tour-tooltip"]//button[normalize-space()="Skip tour"]');
  await poll(async () => !(await session.execute('return !!document.querySelector("[data-testid=tour-tooltip]")')), {
    what: 'the tour to close',
  });
}

// Goes to `path` inside the page, as the application's own links do.
export function navigate(session, path) {
  return session.execute('history.pushState({}, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [
    path,
  ]);
}

// A program started by withProgram's `start`, signed in (signIn's options) and,
// with `path`, moved there inside the page.
export async function startSignedIn(start, { path, ...options } = {}) {
  const session = await start();
  await signIn(session, options);
  if (path) await navigate(session, path);
  return session;
}

// How much of its height the tallest waveform bar fills, 0 to 1 (0 before any
// is drawn): the bars are canvases in the shadow root of the waveform area
// under `scope` (CSS, the whole page when empty).
export function tallestWaveformBar(session, scope = '') {
  return session.execute(
    `const root = document.querySelector(arguments[0] + " [data-waveform-area] > div")?.shadowRoot;
    let best = 0;
    for (const c of root ? root.querySelectorAll("canvas") : []) {
      if (!c.width || !c.height) continue;
      const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      for (let x = 0; x < c.width; x += 2) {
        let painted = 0;
        for (let y = 0; y < c.height; y++) if (data[(y * c.width + x) * 4 + 3] > 0) painted++;
        best = Math.max(best, painted / c.height);
      }
    }
    return best;`,
    [scope],
  );
}
