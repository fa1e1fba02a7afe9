// The program with its own interface and the updater's test hooks, signed in
// against the local stand-in service: a link from a second launch or the
// desktop's link handler, the zoom keys across windows, and the update
// banner with a signed update from a local https server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createServer } from 'node:https';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { Session, freshUser, poll, pathOf as pathOfPage, signIn, waitForPath as waitForPathOf, launchAgain, program, startService, skipUnlessReady } from './harness.mjs';

skipUnlessReady({ service: true });

const repo = resolve(import.meta.dirname, '../../../../..');

let service;
let updates;
let user;
let session;

// An https server on the loopback with a certificate of its own, serving a
// manifest for 2.2.0 and its signed package; it counts package downloads.
async function startUpdateServer(dir) {
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem'),
  ], { stdio: 'ignore' });
  const keys = process.env.CORVANE_UPDATE_KEYS;
  const secret = join(dir, 'update.key');
  const pubkey = execFileSync(keys, ['keygen', secret]).toString().trim();
  const packageFile = join(dir, 'Corvane-2.2.0');
  writeFileSync(packageFile, createHash('sha256').update('not a program').digest());
  const signature = execFileSync(keys, ['sign', secret, packageFile]).toString().trim();
  const state = { packageRequests: 0 };
  const server = createServer({ key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) }, (req, res) => {
    const base = `https://127.0.0.1:${server.address().port}`;
    if (req.url === '/latest.json') {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({
        version: '2.2.0',
        notes: 'Faster uploads and clearer captions.',
        pub_date: '2026-12-01T09:00:00Z',
        platforms: { 'linux-x86_64': { url: `${base}/packages/Corvane-2.2.0`, signature } },
      }));
    } else if (req.url === '/packages/Corvane-2.2.0') {
      state.packageRequests += 1;
      res.end(readFileSync(packageFile));
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    state,
    env: {
      CORVANE_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${server.address().port}/latest.json`,
      CORVANE_TEST_UPDATE_PUBKEY: pubkey,
      CORVANE_TEST_UPDATE_CA: join(dir, 'cert.pem'),
    },
    close: () => new Promise((r) => server.close(r)),
  };
}

const pathOf = () => pathOfPage(session);
const waitForPath = (path) => waitForPathOf(session, path);
const zoomFactor = () => session.execute('return document.documentElement.style.getPropertyValue("--app-zoom-factor")');

// Two animation frames: what the page shows has been painted.
const painted = () => session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');

// Key presses through the WebDriver actions: Control held with `key`.
async function pressWithControl(key) {
  await session.command('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: [
          { type: 'keyDown', value: '\uE009' },
          { type: 'keyDown', value: key },
          { type: 'keyUp', value: key },
          { type: 'keyUp', value: '\uE009' },
        ],
      },
    ],
  });
  await session.command('DELETE', '/actions');
}

before(async () => {
  service = await startService();
  user = freshUser();
  updates = await startUpdateServer(user.home);
  Object.assign(user.env, updates.env);
  session = await Session.start(user);
  // The first dashboard visit offers the guided tour; its checks are elsewhere.
  await signIn(session);
  await poll(async () => !(await session.execute('return !!document.querySelector("[data-testid=tour-overlay]")')), { what: 'the tour to end' });
});

after(async () => {
  await session?.end();
  await updates?.close();
  await service?.close();
  user?.cleanup();
});

test('a second launch with a session link opens that session in main', async () => {
  assert.equal(await launchAgain(user, ['corvane://session/sess-42']), 0);
  await waitForPath('/session/sess-42');
  // A link for a page the program does not know leaves it where it is.
  assert.equal(await launchAgain(user, ['corvane://folder/f1']), 0);
  assert.equal(await launchAgain(user, ['corvane://session/sess-43']), 0);
  await waitForPath('/session/sess-43');
  await painted();
  await session.screenshot('links-session-from-second-launch');
});

test('a corvane: link opened through the desktop entry the run step writes reaches the running copy', async () => {
  execFileSync(join(repo, 'scripts/install-desktop-entry.sh'), [program], { env: user.env, stdio: 'ignore' });
  const entry = readFileSync(join(user.env.XDG_DATA_HOME, 'applications', 'com.corvane.desktop.desktop'), 'utf8');
  assert.match(entry, /^MimeType=x-scheme-handler\/corvane;$/m);
  // The same icon and window class as the package's own entry.
  const packaged = readFileSync(join(repo, 'build/share/applications/com.corvane.desktop.desktop'), 'utf8');
  for (const key of ['Icon', 'StartupWMClass', 'MimeType']) {
    const line = new RegExp(`^${key}=.*$`, 'm');
    assert.equal(entry.match(line)?.[0], packaged.match(line)?.[0], key);
  }
  assert.equal(execFileSync('xdg-mime', ['query', 'default', 'x-scheme-handler/corvane'], { env: user.env }).toString().trim(), 'com.corvane.desktop.desktop');
  const opener = spawn('xdg-open', ['corvane://session/from-the-browser'], { env: user.env, stdio: 'ignore' });
  const code = await new Promise((r) => opener.on('exit', r));
  assert.equal(code, 0);
  await waitForPath('/session/from-the-browser');
});

test('Control with = zooms main, and an open pop-out window follows; a link then reaches main alone', async () => {
  await session.execute('history.pushState(null, "", "/dashboard"); dispatchEvent(new PopStateEvent("popstate"))');
  await waitForPath('/dashboard');
  await poll(async () => (await zoomFactor()) === '1', { what: 'the start level applied' });
  const width = await session.execute('return window.innerWidth');

  await pressWithControl('=');
  await poll(async () => (await zoomFactor()) === '1.1', { what: 'main at 110 %' });
  const opened = await session.invoke('plugin:webview|create_webview_window', { label: 'panel-sess-42-notes', url: '/popout/sess-42/notes', title: 'Notes' });
  assert.ok(opened.ok, JSON.stringify(opened));
  const main = await session.command('GET', '/window');
  const popout = await session.switchToLabel('panel-sess-42-notes');
  await poll(async () => (await zoomFactor()) === '1.1', { what: 'the pop-out at the stored level' });
  await session.switchTo(main);
  await pressWithControl('=');
  await poll(async () => (await zoomFactor()) === '1.25', { what: 'main at 125 %' });
  // The web view itself scales: fewer CSS pixels fit the same window.
  const zoomed = await session.execute('return window.innerWidth');
  assert.ok(Math.abs(zoomed - width / 1.25) <= 2, `${zoomed} CSS px across at 125 %, ${width} at 100 %`);
  await painted();
  await session.screenshot('links-main-zoomed');

  await session.switchTo(popout);
  await poll(async () => (await zoomFactor()) === '1.25', { what: 'the pop-out following main' });
  await painted();
  await session.screenshot('links-popout-zoomed');

  // A link that arrives while the pop-out is open is acted on by main alone.
  const popoutPath = await pathOf();
  assert.equal(await launchAgain(user, ['corvane://session/while-popped']), 0);
  await session.switchTo(main);
  await waitForPath('/session/while-popped');
  await session.switchTo(popout);
  assert.equal(await pathOf(), popoutPath);
  await session.command('DELETE', '/window');
  await session.switchTo(main);
  await pressWithControl('0');
  await poll(async () => (await zoomFactor()) === '1', { what: 'main reset' });
});

test('the banner offers the signed update and does not install it while a recording is marked active', async () => {
  const banner = await session.waitFor('[data-testid=update-banner]', { timeoutMs: 30000 });
  assert.ok(banner);
  const text = await session.execute('return document.querySelector("[data-testid=update-banner]").innerText');
  assert.match(text, /Update available \(v2\.2\.0\)/);
  assert.match(text, /Faster uploads and clearer captions\./);
  await painted();
  await session.screenshot('links-update-banner');

  const marked = await session.invoke('set_recording_active', { active: true });
  assert.ok(marked.ok, JSON.stringify(marked));
  try {
    await session.execute('[...document.querySelectorAll("[data-testid=update-banner] button")].at(-1).click()');
    await poll(
      async () => /The update could not be installed\. Please try again\./.test(
        await session.execute('return document.querySelector("[data-testid=update-banner]").innerText'),
      ),
      { what: 'the refusal in the banner' },
    );
    assert.equal(updates.state.packageRequests, 0, 'nothing was downloaded');
    const direct = await session.invoke('install_update');
    assert.equal(direct.ok, false);
    assert.equal(direct.error, 'A recording is in progress. Finish it before updating.');
    await painted();
    await session.screenshot('links-update-refused');
  } finally {
    await session.invoke('set_recording_active', { active: false });
  }
});
