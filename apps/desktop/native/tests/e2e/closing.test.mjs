// Closing windows in the real program: a page with a close hook closes its
// window itself, a hook that never answers gives way to a second close, and a
// pop-out brings main forward. A WebDriver session answers a page's unload
// prompts itself, so the unload confirm is checked without one, in the
// framework's window tests (UnloadConfirm.*).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  Session,
  freshUser,
  poll,
  screenshotScreen,
  skipUnlessReady,
  startWindowManager,
  windowsTitled,
} from './harness.mjs';

skipUnlessReady();

const confirmTitle = 'Leave this page?';
let user;
let session;
let mainHandle;
let stopWindowManager;

const ready = () => session.execute('return document.body && document.body.dataset.ready === "yes"');

async function labels() {
  await session.switchTo(mainHandle);
  const all = await session.invoke('plugin:window|get_all_windows', {});
  assert.equal(all.ok, true, JSON.stringify(all));
  return all.value;
}

// Opens a pop-out with the test page and answers its handle, switched to it.
async function openPopout(label, url = '/panel.html') {
  await session.switchTo(mainHandle);
  const created = await session.invoke('plugin:webview|create_webview_window', {
    options: { label, url, title: `Corvane ${label}`, width: 480, height: 360 },
  });
  assert.deepEqual(created, { ok: true, value: null }, `creating ${label}`);
  const handle = await session.switchToLabel(label);
  await poll(ready, { what: `the page of ${label}` });
  return handle;
}

// The X window of a pop-out, found by its title.
const xWindowOf = (label) => poll(() => windowsTitled(`Corvane ${label}`)[0]?.id, { what: `the X window of ${label}` });

// The window manager's close button, as the ICCCM message it sends.
const titleBarClose = (id) => execFileSync(process.env.CORVANE_WM_CLOSE, [id]);

// The page destroys its window after the script has answered.
const destroyLater = "setTimeout(() => window.__CORVANE__.invoke('plugin:window|destroy', {}), 50); return true;";

// A page's unload confirm, by its title (xdotool takes it as a pattern).
const confirmsOnScreen = () => windowsTitled(confirmTitle.replace('?', '\\?')).length;

before(async () => {
  stopWindowManager = await startWindowManager();
  user = freshUser();
  session = await Session.start(user);
  await poll(ready, { what: 'the test page' });
  [mainHandle] = await session.windowHandles();
});

after(async () => {
  await session?.end();
  user?.cleanup();
  await stopWindowManager?.();
});

test('a page with a close hook hears each close request and closes its window itself', async () => {
  const label = 'panel-s1-video';
  const handle = await openPopout(label);
  await session.inPage(`
    window.__closes = [];
    await bridge.listen('corvane://close-requested', (payload) => window.__closes.push(payload));
    return true;`);
  const xid = await xWindowOf(label);
  await session.switchTo(mainHandle);
  assert.deepEqual(await session.invoke('plugin:window|close', { label }), { ok: true, value: null });
  await session.switchTo(handle);
  assert.deepEqual(
    JSON.parse(
      await poll(() => session.execute('return window.__closes.length ? JSON.stringify(window.__closes) : null')),
    ),
    [{ label }],
  );
  assert.ok((await labels()).includes(label), 'the hook decides, not the close');
  assert.equal(confirmsOnScreen(), 0);

  // Its own close hook destroys it (the answer goes with the window).
  await session.switchTo(handle);
  await session.execute(destroyLater);
  await poll(async () => !(await labels()).includes(label), { what: 'the window to be destroyed' });
  assert.equal(windowsTitled(`Corvane ${label}`).length, 0, `X window ${xid} is gone`);
});

test('a close hook that never answers gives way to a title-bar close 5 s later', async () => {
  const label = 'panel-s1-bookmarks';
  const handle = await openPopout(label);
  await session.inPage(`
    window.__closes = 0;
    await bridge.listen('corvane://close-requested', () => { window.__closes += 1; });
    return true;`);
  const xid = await xWindowOf(label);
  titleBarClose(xid);
  await session.switchTo(handle);
  await poll(() => session.execute('return window.__closes === 1'), { what: 'the close request in the page' });
  const heardAt = Date.now();
  assert.ok((await labels()).includes(label));
  // The first request stays unanswered; a repeat once 5 s have passed closes it natively.
  await new Promise((r) => setTimeout(r, Math.max(0, 5300 - (Date.now() - heardAt))));
  titleBarClose(xid);
  await poll(async () => !(await labels()).includes(label), { what: 'the hung window to close' });
});

test('a pop-out brings main forward', async () => {
  const label = 'panel-s1-transcript';
  await openPopout(label);
  const isFocused = async (target) => (await session.invoke('plugin:window|is_focused', { label: target })).value;
  await poll(() => isFocused(label), { what: 'the new pop-out to take the focus' });
  assert.deepEqual(await session.invoke('plugin:window|set_focus', { label: 'main' }), { ok: true, value: null });
  await poll(() => isFocused('main'), { what: 'main to take the focus' });
  assert.equal(await isFocused(label), false);
  screenshotScreen('main-focused-from-pop-out');
  // Leave only main, as the other suites end.
  await session.execute(destroyLater);
  await poll(async () => (await labels()).length === 1, { what: 'the pop-out to go' });
});
