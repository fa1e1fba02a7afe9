// The real program in its own window: the main window, the command road,
// the second launch and the origin's walls.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { Session, freshUser, poll, screenshotScreen, windowsTitled, launchAgain, skipUnlessReady } from './harness.mjs';

skipUnlessReady();

let user;
let session;

before(async () => {
  user = freshUser();
  session = await Session.start(user);
  await poll(() => session.execute('return document.body && document.body.dataset.ready === "yes"'), {
    what: 'the test page',
  });
});

after(async () => {
  await session?.end();
  user?.cleanup();
});

test('one undecorated 1280x800 window labelled main shows the page', async () => {
  const label = await session.execute('return window.__CORVANE__.label');
  assert.equal(label, 'main');
  assert.equal(await session.url(), 'cvapp://localhost/');
  const windows = await poll(() => {
    const w = windowsTitled('Corvane');
    return w.length ? w : null;
  }, { what: 'the window on the X screen' });
  assert.equal(windows.length, 1);
  assert.equal(windows[0].width, 1280);
  assert.equal(windows[0].height, 800);
  assert.equal(windows[0].decorated, false);
  await session.screenshot('main-window-page');
  screenshotScreen('main-window-screen');
});

test('the page reaches the dispatcher and gets its answers', async () => {
  const results = await session.execute('return window.__results');
  assert.deepEqual(results.permission, { outcome: 'ok', value: true });
  assert.deepEqual(results.active, { outcome: 'ok', value: null });
  assert.equal(results.badActive.outcome, 'failed');
  assert.match(results.badActive.value, /^invalid args `active` for command `set_recording_active`/);
  assert.deepEqual(results.unknown, { outcome: 'failed', value: 'command clear_log_file not found' });
});

test('a second launch with a link exits 0, opens no window and changes the current link', async () => {
  const code = await launchAgain(user, ['corvane://session/abc']);
  assert.equal(code, 0);
  const link = await poll(async () => {
    const text = await session.execute('return document.getElementById("link").textContent');
    return text === 'corvane://session/abc' ? text : null;
  }, { what: 'the new link on the page' });
  assert.equal(link, 'corvane://session/abc');
  const current = await session.command('POST', '/execute/async', {
    script: 'const done = arguments[0]; window.__CORVANE__.invoke("plugin:deep-link|get_current").then(done, done);',
    args: [],
  });
  assert.deepEqual(current, ['corvane://session/abc']);
  assert.equal(windowsTitled('Corvane').length, 1);
});

test('pages never leave the application origin and outside scripts do not run', async () => {
  for (const target of ['file:///etc/hostname', 'data:text/html,<p>x</p>', 'https://example.com/']) {
    await session.execute('location.href = arguments[0]; return true', [target]);
  }
  // Navigations are refused, so the page and its bridge stay.
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await session.url(), 'cvapp://localhost/');
  assert.equal(await session.execute('return window.__CORVANE__.label'), 'main');

  const blocked = await session.command('POST', '/execute/async', {
    script: `const done = arguments[0];
      document.addEventListener('securitypolicyviolation', (e) => done(e.blockedURI), { once: true });
      const s = document.createElement('script');
      s.src = 'https://example.com/injected.js';
      document.head.appendChild(s);`,
    args: [],
  });
  assert.equal(blocked, 'https://example.com/injected.js');
});
