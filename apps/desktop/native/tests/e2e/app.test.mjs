// The program users run, with its own interface, signed in against the local
// stand-in service: started fresh, driven through its pages, its title bar,
// a second launch, a pop-out window and its log file.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  test,
  Session,
  freshUser,
  poll,
  screenshotScreen,
  windowsTitled,
  launchAgain,
  pidOfWindow,
  alive,
  dataDir,
  logsDir,
  startService,
  startWindowManager,
  skipUnlessReady,
  signIn,
  waitForPath,
  withProgram,
  demoStudent,
  webProcesses,
  navigate,
  logDir,
} from './harness.mjs';

skipUnlessReady({ service: true });

const origin = process.env.CORVANE_SERVICE_ORIGIN;
const student = demoStudent;
const logLine = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]\n]+\]\[(WARN|ERROR)\] /;

let service;
let stopWindowManager;

before(async () => {
  service = await startService();
  stopWindowManager = await startWindowManager();
});

after(async () => {
  await stopWindowManager?.();
  await service?.close();
});

function mainWindow() {
  return poll(
    () => {
      const found = windowsTitled('Corvane');
      return found.length === 1 ? found[0] : null;
    },
    { what: 'one window titled Corvane' },
  );
}

// The page's policy as the engine enforces it, from a refused script.
async function enforcedPolicy(session) {
  return session.executeAsync(
    `const done = arguments[0];
    document.addEventListener('securitypolicyviolation', (e) => done({
      policy: e.originalPolicy, directive: e.effectiveDirective, blocked: e.blockedURI }), { once: true });
    const s = document.createElement('script');
    s.src = 'https://example.com/injected.js';
    document.head.appendChild(s);`,
  );
}

function directives(policy) {
  return new Map(
    policy
      .split(';')
      .map((d) => d.trim().split(/\s+/))
      .filter((d) => d[0])
      .map(([name, ...sources]) => [name, sources]),
  );
}

test('fresh start: one undecorated 1280x800 window labelled main, the release policy, the sign-in pages', async () => {
  await withProgram(async ({ start }) => {
    const session = await start();
    await session.waitFor('a[href="/login"]');
    assert.equal(await session.execute('return window.__CORVANE__.label'), 'main');
    assert.equal(await session.execute('return document.title'), 'Corvane');
    const win = await mainWindow();
    assert.deepEqual({ width: win.width, height: win.height, decorated: win.decorated }, { width: 1280, height: 800, decorated: false });
    // The class the desktop entry's StartupWMClass names, and the application
    // icon: the built-in 64-pixel image here, the theme's sizes once installed.
    assert.equal(win.wmClass, '"corvane", "Corvane"');
    assert.ok(win.icons.length > 1 || win.icons[0] === '64x64', `icon sizes: ${win.icons.join(' ')}`);
    assert.equal(await session.url(), 'cvapp://localhost/');

    const { policy, directive, blocked } = await enforcedPolicy(session);
    assert.equal(directive, 'script-src-elem');
    assert.equal(blocked, 'https://example.com/injected.js');
    const d = directives(policy);
    assert.deepEqual(d.get('default-src'), ["'self'"]);
    // The collaboration and speech sockets of the local service share its port.
    const socketOrigin = origin.replace(/^http:/, 'ws:');
    assert.deepEqual(d.get('connect-src'), ["'self'", 'ipc:', 'http://ipc.localhost', 'https:', 'wss:', origin, socketOrigin]);
    assert.deepEqual(d.get('img-src'), ["'self'", 'data:', 'blob:', 'https:', origin]);
    assert.deepEqual(d.get('media-src'), ["'self'", 'blob:', 'data:', 'https:', origin]);
    assert.deepEqual(d.get('object-src'), ["'none'"]);
    assert.deepEqual(d.get('frame-ancestors'), ["'none'"]);
    const scripts = d.get('script-src');
    assert.deepEqual(scripts.slice(0, 2), ["'self'", "'wasm-unsafe-eval'"]);
    assert.ok(scripts.slice(2).every((s) => /^'sha256-[A-Za-z0-9+/]+=*'$/.test(s)), `only script hashes added: ${scripts}`);

    // Only the service's own origin is reachable over plain http.
    const other = await session.executeAsync(
      `const done = arguments[0];
      document.addEventListener('securitypolicyviolation', (e) => done(e.effectiveDirective), { once: true });
      fetch('http://127.0.0.1:9/elsewhere').catch(() => {});`,
    );
    assert.equal(other, 'connect-src');
    await session.screenshot('app-fresh-welcome');

    // This machine has no GPU render node, so the pages are painted on the CPU.
    const gpu = existsSync('/dev/dri') && readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));
    if (!gpu && !process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING) {
      const pids = webProcesses(session);
      assert.ok(pids.length > 0, 'a web process runs');
      for (const pid of pids) {
        const env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
        assert.ok(env.includes('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'), `web process ${pid} paints on the CPU`);
      }
    }

    await session.click('a[href="/login"]');
    await waitForPath(session, '/login');
    await session.waitFor('#email');
    await session.waitFor('#password');
    assert.equal(await session.execute('return document.title'), 'Log In - Corvane');
    await session.screenshot('app-fresh-login');
    screenshotScreen('app-fresh-screen');
  });
});

test('a sign-in without remember-me survives a restart; auth.json holds no token in the clear; its expiry ends on the start page', async () => {
  await withProgram(async ({ user, start }) => {
    const first = await start();
    await signIn(first, { rememberMe: false });
    assert.match(await first.execute('return document.body.innerText'), new RegExp(student.name));

    const read = async (key) => {
      const rid = await first.invoke('plugin:store|load', { path: 'auth.json' });
      assert.ok(rid.ok, JSON.stringify(rid));
      const got = await first.invoke('plugin:store|get', { rid: rid.value, key });
      return got.value[0];
    };
    const tokens = { access: await read('accessToken'), refresh: await read('refreshToken') };
    assert.ok(tokens.access && tokens.refresh, 'the desktop store holds both tokens');
    const self = await fetch(`${origin}/api/self`, { headers: { Authorization: `Bearer ${tokens.access}` } });
    assert.equal(self.status, 200, 'the stored access token is one the service issued');

    const file = join(dataDir(user), 'auth.json');
    await poll(() => existsSync(file), { what: 'auth.json on disk' });
    const pid = pidOfWindow((await mainWindow()).id);
    await first.command('DELETE', '/window').catch(() => {});
    await poll(() => !alive(pid), { what: 'the program to end' });

    const text = readFileSync(file, 'utf8');
    assert.equal(statSync(file).mode & 0o777, 0o600);
    const stored = JSON.parse(text);
    for (const key of ['accessToken', 'refreshToken', 'user']) assert.ok(key in stored, `auth.json keeps ${key}`);
    // Neither a token, nor its signature alone, nor the signed-in user.
    const signature = (token) => token.split('.').pop();
    for (const secret of [tokens.access, tokens.refresh, signature(tokens.access), signature(tokens.refresh), student.email]) {
      assert.ok(!text.includes(secret), 'auth.json shows nothing of the sign-in in the clear');
    }

    const second = await start();
    await waitForPath(second, '/dashboard');
    await poll(async () => new RegExp(student.name).test(await second.execute('return document.body.innerText')), {
      what: 'the signed-in user in the sidebar',
    });
    await second.screenshot('app-restart-signed-in');

    // The session runs out: the service ends it and the stored refresh expiry
    // passes. The next start of the page signs out and shows the start page
    // with its window buttons and the notice, not an empty window.
    const expired = await fetch(`${origin}/__standin/expire`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: student.email }),
    });
    assert.equal(expired.status, 200);
    const rid = await second.invoke('plugin:store|load', { path: 'auth.json' });
    const past = new Date(Date.now() - 1000).toISOString();
    const set = await second.invoke('plugin:store|set', { rid: rid.value, key: 'refreshTokenExpiresAt', value: past });
    assert.ok(set.ok, JSON.stringify(set));
    // The driver's own reload answers once the new page has loaded: a command
    // sent into a reload from the page held the next one past its bound.
    await second.command('POST', '/refresh', {});
    // The notice is a toast that goes after some seconds, raised as the page
    // signs out: the page notes it the moment it shows (or that it is already
    // up), so no wait for the start page can outlast it.
    await second.execute(
      `const text = arguments[0];
      const note = () => {
        const toast = [...document.querySelectorAll('[data-sonner-toast]')].find(
          (t) => t.dataset.visible !== 'false' && t.textContent.includes(text),
        );
        if (!toast) return;
        window.__expiryNotice = { type: toast.dataset.type };
        observer.disconnect();
      };
      const observer = new MutationObserver(note);
      observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
      note();`,
      ['Your session has expired. Please log in again.'],
    );
    const notice = await poll(() => second.execute('return window.__expiryNotice ?? null'), {
      what: 'the notice that the session expired',
    });
    assert.equal(notice.type, 'error', 'shown as an error');
    await waitForPath(second, '/');
    await second.waitFor('a[href="/login"]');
    await second.waitFor('[data-window-buttons]');
    assert.doesNotMatch(await second.execute('return document.body.innerText'), new RegExp(student.name));
    const left = await second.invoke('plugin:store|get', { rid: rid.value, key: 'accessToken' });
    assert.equal(left.value?.[1], false, 'the stored session is cleared');
    await second.screenshot('app-expired-start-page');
  });
});

test('a sign-out after the access token expired revokes the sign-in: the pair renewed during it is refused', async () => {
  const config = (body) =>
    fetch(`${origin}/__standin/config`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
  const logged = async (path) => (await (await fetch(`${origin}/__standin/requests?path=${encodeURIComponent(path)}`)).json()).data;
  assert.equal((await config({ accessTtlMs: 4000, refreshTtlMs: 3_600_000 })).status, 200);
  try {
    await withProgram(async ({ start }) => {
      const session = await start();
      await signIn(session, { rememberMe: true });
      const rid = await session.invoke('plugin:store|load', { path: 'auth.json' });
      const stored = await session.invoke('plugin:store|get', { rid: rid.value, key: 'accessTokenExpiresAt' });
      const expiresAt = Date.parse(stored.value[0]);
      assert.ok(Number.isFinite(expiresAt), JSON.stringify(stored));
      await navigate(session, '/profile');
      await session.waitFor('//main//button[normalize-space()="Sign out"]');
      // The access token runs out while the user is on the page.
      await poll(() => Date.now() > expiresAt + 1000, { what: 'the access token to expire', timeoutMs: 30_000 });
      await fetch(`${origin}/__standin/requests`, { method: 'DELETE' });
      await session.click('//main//button[normalize-space()="Sign out"]', { once: true });
      await waitForPath(session, '/');
      const revoke = await poll(
        async () => (await logged('/users/*')).find((r) => r.path.endsWith('/revoke-auth-tokens') && r.status !== null),
        { what: 'the revocation' },
      );
      // Every caller waits for the renewal running, so no refresh token is
      // renewed twice (the service would refuse the second). A request of the
      // page that renewed before the sign-out read the stored pair is a renewal
      // of its own, as on a loaded machine: the sign-out then renews the newer
      // pair, since with this short life any pair is about to expire.
      const renewals = await logged('/auth/refresh');
      if (renewals.length > 1) {
        // For the test log: which requests of the page renewed first.
        const seen = (await logged('*')).map(({ seq, method, path, status }) => ({ seq, method, path, status }));
        mkdirSync(logDir, { recursive: true });
        writeFileSync(join(logDir, 'app-signout-requests.json'), JSON.stringify(seen, null, 2));
      }
      const sent = renewals.map((r) => r.body?.refreshToken);
      assert.ok(renewals.length > 0, 'the sign-out renewed the expired pair');
      assert.deepEqual(
        renewals.map((r) => r.status),
        renewals.map(() => 200),
        'every renewal is accepted',
      );
      assert.equal(new Set(sent).size, sent.length, 'no refresh token is renewed twice');
      assert.ok(!sent.includes(revoke.body.refreshToken), 'the revocation carries the pair the last renewal issued');
      assert.equal(revoke.status, 200, 'the revocation is accepted');
      // The pair issued during the sign-out is the one revoked, and is refused afterwards.
      const renewed = await fetch(`${origin}/api/auth/refresh`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ refreshToken: revoke.body.refreshToken }),
      });
      assert.equal(renewed.status, 401, 'the renewed refresh token is refused');
      const self = await fetch(`${origin}/api/self`, { headers: { Authorization: `Bearer ${revoke.token}` } });
      assert.equal(self.status, 401, 'the renewed access token is refused');
    });
  } finally {
    await config({ accessTtlMs: 15 * 60_000, refreshTtlMs: 7 * 24 * 3_600_000 });
  }
});

test('title bar: minimise, maximise and restore, close ends the program with code 0', async () => {
  await withProgram(
    async ({ user, start }) => {
      const session = await start();
      await signIn(session);
      const buttons = 'header[role=banner] [data-window-buttons]';
      const state = async () => ({
        minimized: (await session.invoke('plugin:window|is_minimized')).value,
        maximized: (await session.invoke('plugin:window|is_maximized')).value,
      });
      const win = await mainWindow();
      await session.screenshot('app-titlebar');

      await session.clickInPage(`${buttons} button[aria-label="Minimize"]`);
      await poll(async () => (await state()).minimized && windowsTitled('Corvane').length === 0, {
        what: 'the window to be minimised',
      });
      // The user brings it back from the task bar, through the window manager.
      execFileSync('xdotool', ['windowactivate', win.id]);
      await poll(async () => !(await state()).minimized && windowsTitled('Corvane').length === 1, {
        what: 'the window to come back',
      });

      await session.click(`${buttons} button[aria-label="Maximize"]`);
      const screen = /dimensions:\s+(\d+)x(\d+)/.exec(execFileSync('xdpyinfo').toString());
      await poll(
        async () => {
          const [w] = windowsTitled('Corvane');
          return (await state()).maximized && w && w.width === Number(screen[1]) && w.height === Number(screen[2]);
        },
        { what: 'the window to fill the screen' },
      );
      // The button turns into Restore once the window reports its new size,
      // and the page is laid out across the whole screen.
      await session.waitFor(`${buttons} button[aria-label="Restore"]`);
      const viewport = 'return [window.innerWidth, window.innerHeight]';
      await poll(async () => String(await session.execute(viewport)) === `${screen[1]},${screen[2]}`, {
        what: 'the page to fill the maximised window',
      });
      await session.screenshot('app-titlebar-maximised');
      screenshotScreen('app-titlebar-maximised-screen');

      await session.click(`${buttons} button[aria-label="Restore"]`);
      await poll(
        async () => {
          const [w] = windowsTitled('Corvane');
          return !(await state()).maximized && w && w.width === 1280 && w.height === 800;
        },
        { what: 'the window back at 1280x800' },
      );
      await session.waitFor(`${buttons} button[aria-label="Maximize"]`);
      await poll(async () => String(await session.execute(viewport)) === '1280,800', { what: 'the page back at 1280x800' });

      const pid = pidOfWindow(win.id);
      await session.click(`${buttons} button[aria-label="Close"]`, { once: true }).catch(() => {});
      assert.equal(await session.exitCode(), 0);
      assert.ok(!alive(pid));
      // The exit finaliser found no recording and had nothing to report.
      const log = join(logsDir(user), 'Corvane.log');
      const text = existsSync(log) ? readFileSync(log, 'utf8') : '';
      assert.doesNotMatch(text, /ScreenRecorder/);
    },
    { exitCode: true },
  );
});

test('a second launch with a session link exits 0, opens no window and changes the current link', async () => {
  await withProgram(async ({ user, start }) => {
    const session = await start();
    await session.waitFor('a[href="/login"]');
    const main = await mainWindow();
    const active = () => execFileSync('xdotool', ['getactivewindow']).toString().trim();
    assert.deepEqual(await session.invoke('plugin:deep-link|get_current'), { ok: true, value: null });
    await session.executeAsync(
      `const done = arguments[0];
      window.__links = [];
      window.__CORVANE__.listen('deep-link://new-url', (links) => window.__links.push(links)).then(() => done(true));`,
    );
    const linksSeen = (n) =>
      poll(async () => (await session.execute('return window.__links.length')) === n, { what: `link event ${n}` });

    // Another window of the program has the focus; the launch brings main forward.
    const other = await session.invoke('plugin:webview|create_webview_window', {
      options: { label: 'panel-x-focus', url: '/', title: 'Other', width: 400, height: 300 },
    });
    assert.ok(other.ok, JSON.stringify(other));
    await poll(() => active() !== main.id && windowsTitled('Other').length === 1, { what: 'the other window in front' });

    const link = 'corvane://session/bbbbbbbb-0000-4000-8000-000000000001';
    assert.equal(await launchAgain(user, [link]), 0);
    await linksSeen(1);
    assert.deepEqual(await session.execute('return window.__links[0]'), [link]);
    assert.deepEqual(await session.invoke('plugin:deep-link|get_current'), { ok: true, value: [link] });
    await poll(() => active() === main.id, { what: 'main in front' });
    assert.equal(windowsTitled('Corvane').length, 1);

    // Anything but one link is not a link.
    for (const args of [[], ['corvane://session/a', 'corvane://session/b'], ['https://example.com/session/x']]) {
      assert.equal(await launchAgain(user, args), 0, JSON.stringify(args));
    }
    assert.deepEqual(await session.invoke('plugin:deep-link|get_current'), { ok: true, value: [link] });
    assert.equal(await session.execute('return window.__links.length'), 1);
    assert.equal(windowsTitled('Corvane').length, 1);

    // A minimised main stays minimised; the link still arrives.
    await session.clickInPage('[data-window-buttons] button[aria-label="Minimize"]');
    await poll(async () => (await session.invoke('plugin:window|is_minimized')).value === true, { what: 'main minimised' });
    const later = 'corvane://session/bbbbbbbb-0000-4000-8000-000000000002';
    assert.equal(await launchAgain(user, [later]), 0);
    await linksSeen(2);
    assert.deepEqual(await session.invoke('plugin:deep-link|get_current'), { ok: true, value: [later] });
    assert.equal((await session.invoke('plugin:window|is_minimized')).value, true);
    assert.equal(windowsTitled('Corvane').length, 0);
    screenshotScreen('app-second-launch-minimised');
  });
});

test('a pop-out window talks to main only through popout_emit, stamped with its label', async () => {
  await withProgram(async ({ start }) => {
    const session = await start();
    await signIn(session);
    const mainHandle = (await session.windowHandles())[0];
    await session.executeAsync(
      `const done = arguments[0];
      window.__seen = [];
      window.__CORVANE__.listen('cv:seek-request', (payload) => window.__seen.push(payload)).then(() => done(true));`,
    );
    const label = 'panel-s1-transcript';
    const created = await session.invoke('plugin:webview|create_webview_window', {
      options: { label, url: '/popout/s1/transcript', title: 'Transcript', width: 640, height: 480 },
    });
    assert.deepEqual(created, { ok: true, value: null });
    const handle = await poll(
      async () => (await session.windowHandles()).find((h) => h !== mainHandle),
      { what: 'the pop-out window in the session' },
    );
    await session.switchTo(handle);
    await poll(() => session.execute('return window.__CORVANE__ && window.__CORVANE__.label'), { what: 'the pop-out page' });
    assert.equal(await session.execute('return window.__CORVANE__.label'), label);

    const emitted = await session.invoke('plugin:event|emit', { event: 'cv:seek-request', payload: { time: 1 } });
    assert.deepEqual(emitted, { ok: false, error: `Command plugin:event|emit is not allowed for window '${label}'` });

    const forwarded = await session.invoke('popout_emit', {
      event: 'cv:seek-request',
      payload: { time: 12.5, sourceLabel: 'main', extra: [1, 2] },
    });
    assert.deepEqual(forwarded, { ok: true, value: null });

    const guard = `This command may only be invoked from the 'main' window, not '${label}'.`;
    for (const [cmd, args] of [
      ['clear_log_files', {}],
      ['set_recording_active', { active: false }],
      ['list_recording_files', {}],
      ['check_for_update', {}],
    ]) {
      assert.deepEqual(await session.invoke(cmd, args), { ok: false, error: guard }, cmd);
    }
    await session.screenshot('app-popout');
    screenshotScreen('app-popout-screen');

    await session.switchTo(mainHandle);
    const seen = await poll(() => session.execute('return window.__seen.length ? window.__seen : null'), {
      what: 'the forwarded event in main',
    });
    assert.deepEqual(seen, [{ time: 12.5, sourceLabel: label, extra: [1, 2] }]);
  });
});

test('bad calls from the page answer their failures and the program keeps running', async () => {
  await withProgram(async ({ start }) => {
    const session = await start();
    await session.waitFor('a[href="/login"]');
    await session.execute('window.__same = "page"; return true');
    const invalid = (cmd, key) => new RegExp(`^invalid args \`${key}\` for command \`${cmd}\``);
    const cases = [
      ['set_recording_active', { active: 'true' }, invalid('set_recording_active', 'active')],
      ['set_recording_active', {}, invalid('set_recording_active', 'active')],
      ['read_recording_chunk', { recordingId: 'r', offset: -1, length: 10 }, invalid('read_recording_chunk', 'offset')],
      ['read_recording_chunk', { recordingId: 'r', offset: 0, length: 1.5 }, invalid('read_recording_chunk', 'length')],
      ['sweep_stale_recordings', { keepRecordingIds: ['a', 2] }, invalid('sweep_stale_recordings', 'keepRecordingIds')],
      ['popout_emit', { event: 7, payload: {} }, invalid('popout_emit', 'event')],
      ['clear_log_file', {}, /^command clear_log_file not found$/],
      ['plugin:shell|execute', { program: 'sh' }, /^Command plugin:shell\|execute is not allowed: no window may call it$/],
    ];
    for (const [cmd, args, message] of cases) {
      const answer = await session.invoke(cmd, args);
      assert.equal(answer.ok, false, cmd);
      assert.match(String(answer.error), message, `${cmd} ${JSON.stringify(args)}`);
    }
    // Still the same program and page, and it answers.
    assert.deepEqual(await session.invoke('system_audio_permission_granted'), { ok: true, value: true });
    assert.equal(await session.execute('return window.__same'), 'page');
    assert.equal(windowsTitled('Corvane').length, 1);
    await session.click('a[href="/login"]');
    await session.waitFor('#email');
  });
});

test('the log file: warnings in the line format, no Info; clear_log_files empties the folder', async () => {
  await withProgram(async ({ user, start }) => {
    const session = await start();
    await session.waitFor('a[href="/login"]');
    const logs = logsDir(user);
    const file = join(logs, 'Corvane.log');

    // Info records of the audio loopback stay out of the file.
    assert.deepEqual(await session.invoke('start_system_audio'), { ok: true, value: null });
    assert.deepEqual(await session.invoke('stop_system_audio'), { ok: true, value: null });
    // A refused navigation is a warning of the web-view host.
    await session.execute('location.href = "https://example.com/away"; return true');
    const text = await poll(
      () => {
        const t = existsSync(file) ? readFileSync(file, 'utf8') : '';
        return /refused a navigation away from the application/.test(t) ? t : null;
      },
      { what: 'the warning in Corvane.log' },
    );
    const lines = text.split('\n');
    assert.equal(lines.pop(), '', 'every record ends with a line feed');
    const warning = lines.find((l) => l.includes('refused a navigation away'));
    assert.match(warning, logLine);
    assert.match(warning, /\]\[WARN\] refused a navigation away from the application$/);
    for (const line of lines) assert.match(line, logLine);
    assert.doesNotMatch(text, /\[(INFO|DEBUG|TRACE)\]|SystemAudio/);
    assert.equal(await session.url(), 'cvapp://localhost/');

    writeFileSync(join(logs, 'Corvane.log.old'), 'an older file\n');
    assert.deepEqual(await session.invoke('clear_log_files'), { ok: true, value: null });
    assert.deepEqual(readdirSync(logs), []);

    // Warnings after the clear reach a new Corvane.log, not the deleted file.
    await session.execute('location.href = "https://example.com/after-clear"; return true');
    const after = await poll(
      () => {
        const t = existsSync(file) ? readFileSync(file, 'utf8') : '';
        return /refused a navigation away/.test(t) ? t : null;
      },
      { what: 'a warning in Corvane.log after clear_log_files' },
    );
    for (const line of after.split('\n').filter(Boolean)) assert.match(line, logLine);
  });
});

// This web view has no WebRTC: the assistant's starts fail before a microphone is asked for,
// and the program runs on.
test("the session page's study assistant loads its voices, and both starts end in the connect-failed text with Restart", async () => {
  await withProgram(async ({ start }) => {
    const session = await start();
    await signIn(session);
    const user = [...service.state.users.values()].find((u) => u.email === student.email);
    const recorded = [...service.state.sessions.values()].find((s) => s.userId === user.id && !s.deletedAt);
    // The assistant is a panel of the viewer: a saved layout opens it beside the transcript.
    await session.execute(
      `localStorage.setItem("cv-session-viewer-layout-audio", arguments[0]); history.pushState({}, "", arguments[1]); dispatchEvent(new PopStateEvent("popstate"));`,
      [
        JSON.stringify({ layout: { direction: 'row', first: 'transcript', second: 'assistant' }, dock: 'bottom' }),
        `/session/${recorded.id}`,
      ],
    );
    const panel = '//*[@aria-label="Study assistant panel"]';
    // The viewer loads the session before the panel asks for its voices.
    await session.waitFor(`${panel}//button[starts-with(@aria-label, "Assistant voice: ")]`, { timeoutMs: 60000 });
    for (const startButton of ['Start conversation', 'Start text-only conversation']) {
      await session.click(`${panel}//button[normalize-space()="${startButton}"][not(@disabled)]`);
      await session.waitFor(
        `${panel}//*[@role="alert"][contains(., "Failed to connect to the study assistant. Please try again.")]`,
      );
      await session.click(`${panel}//button[normalize-space()="Restart"]`);
    }
    await session.waitFor(`${panel}//button[normalize-space()="Start conversation"]`);
    await session.screenshot('app-study-assistant');
    assert.equal(await session.execute('return window.__CORVANE__.label'), 'main');
  });
});
