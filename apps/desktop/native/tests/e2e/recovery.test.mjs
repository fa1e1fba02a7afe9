// A crash mid-recording loses nothing: record from the test servers' real
// microphone (or the screen, with the system sound and that microphone),
// kill the program, start it again on the same home. The recording waits on
// the recovery page, and recovering it sends the file the native recorder
// left, whole up to its last slice, to the service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync, writeFileSync, mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Session, dataDir, freshUser, navigate, poll, signIn, startService, startWindowManager, skipUnlessReady, waitForPath } from './harness.mjs';
import { decodeErrors, haveTestMicrophones, probe } from './sound.mjs';

skipUnlessReady({ service: true });

let service;
let stopWindowManager;
let user;
const sessions = [];

before(async () => {
  assert.ok(haveTestMicrophones(), 'the test servers have their microphones (scripts/with-services.sh)');
  service = await startService();
  stopWindowManager = await startWindowManager();
  user = freshUser();
});

after(async () => {
  for (const s of sessions) await s.end().catch(() => {});
  user?.cleanup();
  await stopWindowManager?.();
  await service?.close();
});

const start = async () => {
  const session = await Session.start(user);
  sessions.push(session);
  return session;
};

// The program below the WebDriver service (its first child), killed as a crash would end it.
function crash(session) {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=']).toString().trim().split('\n');
  const pairs = rows.map((line) => line.trim().split(/\s+/).map(Number));
  const below = (parent) => pairs.filter(([, ppid]) => ppid === parent).map(([pid]) => pid);
  const programs = below(session.driver.pid);
  assert.ok(programs.length > 0, 'the program runs');
  const all = [];
  const queue = [...programs];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...below(pid));
  }
  for (const pid of programs) process.kill(pid, 'SIGKILL');
  return all;
}

const stored = (session) =>
  session.execute('return JSON.parse(localStorage.getItem("cv-upload-recovery") || "null")?.state?.pendingSessions ?? []');

test('a recording cut off by a crash waits on the recovery page and uploads as the file it left', async () => {
  let session = await start();
  await signIn(session, { rememberMe: true });
  await navigate(session, '/record');
  await poll(() => session.execute('return !!document.querySelector("[data-floating-toolbar] [data-meter=live]")'), {
    what: 'the microphone to open',
  });
  await session.type('input[aria-label="Session title"]', 'Crash course');
  await session.click('//button[@aria-label="Start recording"]');
  // Only lets recording time pass.
  await new Promise((r) => setTimeout(r, 10_000));
  // Slices can come late on a loaded machine: the entry must hold eight seconds before the crash.
  const [entry] = await poll(
    async () => {
      const list = await stored(session);
      return list.length === 1 && list[0].durationMs >= 8000 ? list : null;
    },
    { what: 'eight seconds of slices in the recovery entry', timeoutMs: 20_000 },
  );
  assert.equal(entry.title, 'Crash course');
  assert.match(entry.recoveryId, /^recording-[0-9a-f-]{36}$/);
  assert.match(entry.nativeRecordingId ?? '', /^[0-9a-f-]{36}$/);
  assert.equal(entry.mimeType, 'audio/webm;codecs=opus');
  crash(session);
  session.driver.kill();
  sessions.length = 0;

  // What the crash left on disk: whole slices only, so it decodes cleanly and carries its length.
  const path = join(dataDir(user), 'recordings', `${entry.nativeRecordingId}.webm`);
  assert.ok(existsSync(path), path);
  const onDisk = readFileSync(path);
  assert.ok(onDisk.length >= entry.blobSizeBytes, `file ${onDisk.length} bytes, entry ${entry.blobSizeBytes}`);
  const work = mkdtempSync(join(tmpdir(), 'corvane-recovery-'));
  try {
    const copy = join(work, 'left.webm');
    writeFileSync(copy, onDisk);
    assert.equal(decodeErrors(copy), '');
    const media = probe(copy);
    assert.ok(media.seconds >= entry.durationMs / 1000 - 0.5, `file ${media.seconds} s, entry ${entry.durationMs} ms`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }

  session = await start();
  // Remembered sign-in: the program opens signed in.
  await waitForPath(session, '/dashboard');
  const badge = await poll(
    () =>
      session.execute(
        'const b = [...document.querySelectorAll("nav button")].find((x) => /Recovery/.test(x.textContent)); return b ? b.textContent : null',
      ),
    { what: 'the recovery entry in the sidebar' },
  );
  assert.match(badge, /Recovery\s*1/);
  const [after] = await stored(session);
  assert.equal(after.recoveryId, entry.recoveryId);
  // The start-up sweep keeps the file the entry names.
  assert.equal(statSync(path).size, onDisk.length);

  await navigate(session, '/recovery');
  await session.waitFor(`[data-recovery-id="${entry.recoveryId}"]`);
  const row = await session.execute(`return document.querySelector('[data-recovery-id="${entry.recoveryId}"]').textContent`);
  const shown = /(\d+):(\d\d)/.exec(row);
  assert.ok(shown && Number(shown[1]) * 60 + Number(shown[2]) >= 7, `the row shows ${row}`);
  await session.screenshot('recovery-after-crash-list');
  await session.click('//button[@aria-label="Grid view"]');
  await session.waitFor('[role=gridcell][data-recovery-id]');
  await session.screenshot('recovery-after-crash-grid');

  await session.click(`//button[@aria-label="Recover Crash course"]`);
  await waitForPath(session, '/dashboard');
  const created = service.control.requests({ path: '/self/uploads' }).filter((e) => e.method === 'POST');
  assert.equal(created.length, 1);
  assert.deepEqual(
    [created[0].body.type, created[0].body.mimeType, created[0].body.fileExtension, created[0].body.duration],
    ['cv-desktop-recording', 'audio/webm;codecs=opus', 'webm', after.durationMs],
  );
  const upload = [...service.state.multipart.uploads.values()].at(-1);
  const bytes = service.state.media.get(upload.record.id).bytes;
  assert.equal(bytes.length, onDisk.length);
  assert.equal(
    createHash('sha256').update(bytes).digest('hex'),
    createHash('sha256').update(onDisk).digest('hex'),
    'the stored bytes are the file the crash left',
  );
  assert.deepEqual(await stored(session), []);
  // Uploaded, the file goes.
  await poll(() => !existsSync(path), { what: 'the uploaded file to be deleted' });
  // Nothing of the media went through the page's cache.
  const cached = await session.executeAsync(
    `const done = arguments[0];
    const r = indexedDB.open('cv-upload-recovery');
    r.onsuccess = () => {
      const db = r.result;
      if (!db.objectStoreNames.contains('chunks')) return done([0, 0]);
      const t = db.transaction(['chunks', 'blobs']);
      const c = t.objectStore('chunks').count();
      const b = t.objectStore('blobs').count();
      t.oncomplete = () => { db.close(); done([c.result, b.result]); };
    };
    r.onerror = () => done(String(r.error));`,
  );
  assert.deepEqual(cached, [0, 0]);
});

test('a screen recording cut off by a crash waits on the recovery page and uploads as the file it left', async () => {
  // One program per home: the one the first check left goes first.
  for (const s of sessions.splice(0)) await s.end().catch(() => {});
  let session = await start();
  // Remembered sign-in from the first check.
  await waitForPath(session, '/dashboard');
  await navigate(session, '/screen-record');
  await waitForPath(session, '/screen-record');
  await session.type('#screen-recording-title', 'Crashed screen');
  await session.click('//button[@aria-label="Start recording"]');
  const screenOption = '//*[@role="dialog"]//*[@role="option"][starts-with(normalize-space(), "Screen")]';
  await session.waitFor(screenOption, { timeoutMs: 30_000 });
  await session.click(screenOption);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Record"]');
  await poll(
    () => session.execute('return document.querySelector("[data-testid=screen-recording-status]")?.textContent === "Now recording"'),
    { what: 'the screen recording to run', timeoutMs: 30_000 },
  );
  const [entry] = await poll(
    async () => {
      const list = (await stored(session)).filter((e) => e.recoveryId.startsWith('screen-recording-'));
      return list.length === 1 && list[0].durationMs >= 4000 ? list : null;
    },
    { what: 'four seconds of the screen recording in its entry', timeoutMs: 30_000 },
  );
  assert.equal(entry.title, 'Crashed screen');
  assert.equal(entry.nativeRecordingId, entry.recoveryId);
  assert.equal(entry.mimeType, 'video/webm;codecs=vp8,opus');
  crash(session);
  session.driver.kill();
  sessions.length = 0;

  const path = join(dataDir(user), 'recordings', `${entry.nativeRecordingId}.webm`);
  assert.ok(existsSync(path), path);
  const onDisk = readFileSync(path);
  assert.ok(onDisk.length >= entry.blobSizeBytes, `file ${onDisk.length} bytes, entry ${entry.blobSizeBytes}`);
  const work = mkdtempSync(join(tmpdir(), 'corvane-recovery-'));
  try {
    const copy = join(work, 'left.webm');
    writeFileSync(copy, onDisk);
    assert.equal(decodeErrors(copy), '');
    const media = probe(copy);
    assert.deepEqual(media.codecs, ['audio:opus', 'video:vp8']);
    assert.ok(media.seconds >= entry.durationMs / 1000 - 0.5, `file ${media.seconds} s, entry ${entry.durationMs} ms`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }

  session = await start();
  await waitForPath(session, '/dashboard');
  await navigate(session, '/recovery');
  await session.waitFor(`[data-recovery-id="${entry.recoveryId}"]`);
  await session.screenshot('recovery-after-screen-crash');
  assert.equal(statSync(path).size, onDisk.length);
  // The stand-in makes its upload table at the first upload: none yet if the first check failed early.
  const before = [...(service.state.multipart?.uploads.keys() ?? [])];
  await session.click(`//button[@aria-label="Recover Crashed screen"]`);
  await waitForPath(session, '/dashboard');
  const upload = [...service.state.multipart.uploads.entries()].filter(([id]) => !before.includes(id)).map(([, u]) => u);
  assert.equal(upload.length, 1);
  const bytes = service.state.media.get(upload[0].record.id).bytes;
  assert.equal(bytes.length, onDisk.length);
  assert.equal(
    createHash('sha256').update(bytes).digest('hex'),
    createHash('sha256').update(onDisk).digest('hex'),
    'the stored bytes are the file the crash left',
  );
  assert.deepEqual((await stored(session)).filter((e) => e.recoveryId === entry.recoveryId), []);
  await poll(() => !existsSync(path), { what: 'the uploaded file to be deleted' });
});
