// Pop-out windows in the real program: what their grants let them do, the
// bridge that carries their requests to main, and the protected store file.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, statSync, watch, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, freshUser, logsDir, poll, screenshotScreen, skipUnlessReady } from './harness.mjs';

skipUnlessReady();

const notes = 'panel-s1-notes';
const video = 'panel-s1-video';
let user;
let session;
let mainHandle;
let opened;
let appData;

// Outside addresses go to a stand-in handler that notes what it was given.
function registerHandler(home, env) {
  opened = join(home, 'opened.txt');
  const script = join(home, 'handler.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const apps = join(env.XDG_DATA_HOME, 'applications');
  mkdirSync(apps, { recursive: true });
  const types = ['x-scheme-handler/mailto', 'x-scheme-handler/https', 'x-scheme-handler/http'];
  writeFileSync(
    join(apps, 'corvane-e2e-handler.desktop'),
    `[Desktop Entry]\nType=Application\nName=E2E handler\nExec=${script} %u\nMimeType=${types.join(';')};\nNoDisplay=true\n`,
  );
  mkdirSync(join(home, '.config'), { recursive: true });
  writeFileSync(
    join(home, '.config', 'mimeapps.list'),
    `[Default Applications]\n${types.map((t) => `${t}=corvane-e2e-handler.desktop`).join('\n')}\n`,
  );
}

const openedLines = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
const heard = () => session.execute('return window.__heard');
const ready = () => session.execute('return document.body && document.body.dataset.ready === "yes"');

async function openPopout(label) {
  const created = await session.invoke('plugin:webview|create_webview_window', {
    options: { label, url: '/panel.html', title: `Corvane ${label}`, width: 480, height: 360 },
  });
  assert.deepEqual(created, { ok: true, value: null }, `creating ${label}`);
}

async function inWindow(handle, work) {
  await session.switchTo(handle);
  try {
    return await work();
  } finally {
    await session.switchTo(mainHandle);
  }
}

before(async () => {
  user = freshUser();
  registerHandler(user.home, user.env);
  appData = join(user.env.XDG_DATA_HOME, 'com.corvane.desktop');
  session = await Session.start(user);
  await poll(ready, { what: 'the test page' });
  [mainHandle] = await session.windowHandles();
  await openPopout(notes);
  await openPopout(video);
});

after(async () => {
  await session?.end();
  user?.cleanup();
});

test('a pop-out may not emit events; main reaches itself and every window', async () => {
  const notesHandle = await session.switchToLabel(notes);
  await poll(ready, { what: 'the notes pop-out page' });
  for (const [cmd, args] of [
    ['plugin:event|emit', { event: 'cv:e2e-broadcast', payload: { from: 'pop-out' } }],
    ['plugin:event|emit_to', { target: 'main', event: 'cv:e2e-broadcast', payload: { from: 'pop-out' } }],
  ]) {
    const answer = await session.invoke(cmd, args);
    assert.equal(answer.ok, false, `${cmd} from a pop-out`);
    assert.ok(String(answer.error).includes(cmd), `the refusal names ${cmd}: ${answer.error}`);
  }
  await session.switchTo(mainHandle);

  assert.deepEqual(await session.invoke('plugin:event|emit', { event: 'cv:e2e-broadcast', payload: { n: 1 } }), {
    ok: true,
    value: null,
  });
  const broadcasts = async () => (await heard()).filter((h) => h.name === 'cv:e2e-broadcast');
  const got = await poll(async () => ((await broadcasts()).length ? broadcasts() : null), {
    what: 'main hearing its own event',
  });
  // Only main's own emit arrived; the pop-out's refused ones never did.
  assert.deepEqual(got, [{ name: 'cv:e2e-broadcast', payload: { n: 1 } }]);
  const inNotes = await inWindow(notesHandle, () =>
    poll(async () => ((await heard()).some((h) => h.name === 'cv:e2e-broadcast') ? heard() : null), {
      what: 'the pop-out hearing main',
    }),
  );
  assert.deepEqual(
    inNotes.filter((h) => h.name === 'cv:e2e-broadcast'),
    [{ name: 'cv:e2e-broadcast', payload: { n: 1 } }],
  );
});

test("a pop-out's request reaches main alone, stamped with the pop-out's label", async () => {
  const notesHandle = await session.switchToLabel(notes);
  const videoHandle = await session.switchToLabel(video);
  await poll(ready, { what: 'the video pop-out page' });
  screenshotScreen('main-and-pop-outs');
  await session.switchTo(notesHandle);
  const sent = await session.invoke('popout_emit', {
    event: 'cv:seek-request',
    payload: { sessionId: 's1', timeMs: 42000, sourceLabel: 'main', note: 'kept' },
  });
  assert.deepEqual(sent, { ok: true, value: null });
  const refusedEvent = await session.invoke('popout_emit', { event: 'cv:session-state', payload: {} });
  assert.deepEqual(refusedEvent, {
    ok: false,
    error: "popout_emit rejected: 'cv:session-state' is not an allowed pop-out mutation",
  });
  await session.switchTo(mainHandle);
  const fromMain = await session.invoke('popout_emit', { event: 'cv:seek-request', payload: {} });
  assert.deepEqual(fromMain, { ok: false, error: "popout_emit rejected: caller 'main' is not a pop-out window" });

  const seeks = await poll(async () => {
    const s = (await heard()).filter((h) => h.name === 'cv:seek-request');
    return s.length ? s : null;
  }, { what: 'main hearing the seek request' });
  assert.deepEqual(seeks, [
    { name: 'cv:seek-request', payload: { sessionId: 's1', timeMs: 42000, sourceLabel: notes, note: 'kept' } },
  ]);

  // A marker main sends to each pop-out afterwards arrives behind anything
  // delivered to them before; once it is there, nothing else came.
  for (const label of [notes, video]) {
    const marked = await session.invoke('plugin:event|emit_to', { target: label, event: 'cv:e2e-marker', payload: {} });
    assert.equal(marked.ok, true, JSON.stringify(marked));
  }
  for (const handle of [notesHandle, videoHandle]) {
    const list = await inWindow(handle, () =>
      poll(async () => ((await heard()).some((h) => h.name === 'cv:e2e-marker') ? heard() : null), {
        what: 'the marker in a pop-out',
      }),
    );
    assert.deepEqual(list.filter((h) => h.name === 'cv:seek-request'), []);
  }
});

test('a pop-out acts on itself only, may focus main and opens no outside address', async () => {
  const notesHandle = await session.switchToLabel(notes);
  for (const [cmd, label] of [
    ['plugin:window|close', 'main'],
    ['plugin:window|set_focus', video],
  ]) {
    const answer = await session.invoke(cmd, { label });
    assert.equal(answer.ok, false, `${cmd} on ${label} from a pop-out`);
    assert.match(String(answer.error), /may act only on itself/);
  }
  // "Return to main window": a pop-out may bring main forward, nothing more.
  assert.deepEqual(await session.invoke('plugin:window|set_focus', { label: 'main' }), { ok: true, value: null });
  const opener = await session.invoke('plugin:opener|open_url', { url: 'https://corvane.example/help' });
  assert.equal(opener.ok, false);
  assert.match(String(opener.error), /plugin:opener\|open_url/);
  await session.click('#outside');
  await session.click('#mail');
  const log = join(logsDir(user), 'Corvane.log');
  await poll(
    () =>
      existsSync(log) &&
      (readFileSync(log, 'utf8').match(new RegExp(`a link of window ${notes} was not opened: .*plugin:opener\\|open_url`, 'g')) || [])
        .length >= 2,
    { what: 'the refused links in the log file' },
  );
  // The pop-out's page stayed where it was.
  assert.match(await session.url(), /^cvapp:\/\/localhost\/panel\.html/);

  await session.switchTo(mainHandle);
  await session.click('#mail');
  const lines = await poll(() => (openedLines().length ? openedLines() : null), { what: 'the handler to run' });
  assert.deepEqual(lines, ['mailto:help@corvane.example']);
  assert.equal(await session.url(), 'cvapp://localhost/');

  // main may still close a pop-out.
  assert.deepEqual(await session.invoke('plugin:window|close', { label: video }), { ok: true, value: null });
  const labels = await poll(async () => {
    const all = (await session.invoke('plugin:window|get_all_windows', {})).value;
    return all.includes(video) ? null : all;
  }, { what: 'the video pop-out to close' });
  assert.deepEqual(labels.sort(), ['main', notes]);
  await inWindow(notesHandle, async () => assert.equal(await session.execute('return window.__CORVANE__.label'), notes));
});

test('auth.json keeps its values sealed to this user and writes a sign-in burst once', async (t) => {
  await session.switchTo(mainHandle);
  const file = join(appData, 'auth.json');
  assert.equal(existsSync(file), false);
  await poll(() => existsSync(appData), { what: 'the application data folder' });

  // Every rename onto auth.json is one write of the file.
  const writes = [];
  const watcher = watch(appData, (kind, name) => {
    if (name !== 'auth.json' || kind !== 'rename' || !existsSync(file)) return;
    try {
      writes.push(Object.keys(JSON.parse(readFileSync(file, 'utf8'))).length);
    } catch {
      writes.push(-1);
    }
  });
  const values = {
    accessToken: 'access-e2e-7f3a',
    accessTokenExpiresAt: '2030-01-01T00:00:00Z',
    refreshToken: 'refresh-e2e-91bc',
    refreshTokenExpiresAt: '2030-02-01T00:00:00Z',
  };
  let burst;
  try {
    burst = await session.inPage(
      `const rid = await bridge.invoke('plugin:store|load', { path: 'auth.json', autoSave: true, defaults: {} });
       const started = performance.now();
       for (const [key, value] of Object.entries(args[0])) await bridge.invoke('plugin:store|set', { rid, key, value });
       return { rid, ms: performance.now() - started };`,
      [values],
    );
    assert.equal(typeof burst.rid, 'number', JSON.stringify(burst));
    // Writes land in order, so once one holds all four keys none is pending.
    await poll(() => writes.includes(4), { what: 'auth.json with the four keys' });
  } finally {
    watcher.close();
  }
  t.diagnostic(`the four sets took ${Math.round(burst.ms)} ms; writes (keys in each): ${JSON.stringify(writes)}`);
  if (burst.ms < 100) {
    assert.deepEqual(writes, [4], 'a burst inside the save delay is written once');
  } else {
    // Too slow a machine to finish the burst inside the save delay: a gap
    // of 100 ms may rightly start a save, but never more than one per set.
    assert.ok(writes.length >= 1 && writes.length <= 4, JSON.stringify(writes));
  }

  const text = readFileSync(file, 'utf8');
  const onDisk = JSON.parse(text);
  assert.deepEqual(Object.keys(onDisk).sort(), Object.keys(values).sort());
  for (const [key, value] of Object.entries(values)) {
    assert.ok(!text.includes(value), `${key} is not in the clear`);
    assert.match(onDisk[key], /^cvp1:/);
  }
  assert.equal(statSync(file).mode & 0o777, 0o600);

  const probe = JSON.parse(execFileSync(process.env.CORVANE_STORE_PROBE, [file], { env: user.env }).toString());
  assert.deepEqual(probe.userKey, values);
  assert.deepEqual(probe.otherKey, Object.fromEntries(Object.keys(values).map((k) => [k, null])));
});
