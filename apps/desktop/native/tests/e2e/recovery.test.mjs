// A crash mid-recording loses nothing: record from the mock microphone, kill
// the program, start it again on the same home. The recording waits on the
// recovery page, and recovering it sends the cached slices to the service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { Session, freshUser, navigate, poll, signIn, startService, startWindowManager, skipUnlessReady, waitForPath } from './harness.mjs';

skipUnlessReady({ service: true });

let service;
let stopWindowManager;
let user;
const sessions = [];

before(async () => {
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
  const session = await Session.start(user, ['--mock-capture-devices']);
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

// The cached slices of an id joined, as the page reads them: SHA-256, size and count.
const cachedDigest = (session, recoveryId) =>
  session.executeAsync(
    `const [id, done] = arguments;
    const r = indexedDB.open('cv-upload-recovery');
    r.onerror = () => done({ error: String(r.error) });
    r.onsuccess = () => {
      const db = r.result;
      const q = db.transaction('chunks').objectStore('chunks').index('recoveryId').getAll(id);
      q.onsuccess = async () => {
        const chunks = q.result.sort((a, b) => a.chunkIndex - b.chunkIndex);
        const bytes = await new Blob(chunks.map((c) => c.chunk)).arrayBuffer();
        const hash = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
          .map((b) => b.toString(16).padStart(2, '0')).join('');
        const left = db.transaction('blobs').objectStore('blobs').count();
        left.onsuccess = () => { db.close(); done({ hash, size: bytes.byteLength, chunks: chunks.length, blobs: left.result }); };
      };
    };`,
    [recoveryId],
  );

test('a recording cut off by a crash waits on the recovery page and uploads as the slices it cached', async () => {
  let session = await start();
  await signIn(session, { rememberMe: true });
  await navigate(session, '/record');
  await poll(() => session.execute('return !!document.querySelector("[data-floating-toolbar] [data-meter=live]")'), {
    what: 'the microphone to open',
  });
  await session.type('input[aria-label="Session title"]', 'Crash course');
  await session.click('//button[@aria-label="Start recording"]');
  await new Promise((r) => setTimeout(r, 10_000));
  // Slices can come late on a loaded machine: the entry must hold seven seconds before the crash.
  const [entry] = await poll(
    async () => {
      const list = await stored(session);
      return list.length === 1 && list[0].durationMs >= 8000 ? list : null;
    },
    { what: 'eight seconds of slices in the recovery entry', timeoutMs: 20_000 },
  );
  assert.equal(entry.title, 'Crash course');
  assert.match(entry.recoveryId, /^recording-[0-9a-f-]{36}$/);
  crash(session);
  session.driver.kill();
  sessions.length = 0;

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
  assert.ok(after.durationMs >= 7000, `cached ${after.durationMs} ms`);
  const cached = await cachedDigest(session, entry.recoveryId);
  assert.ok(cached.chunks >= 7, `chunks: ${cached.chunks}`);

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
    ['cv-desktop-recording', 'audio/mp4', 'm4a', after.durationMs],
  );
  const upload = [...service.state.multipart.uploads.values()].at(-1);
  const bytes = service.state.media.get(upload.record.id).bytes;
  assert.equal(bytes.length, cached.size);
  assert.equal(createHash('sha256').update(bytes).digest('hex'), cached.hash, 'the stored bytes are the slices joined');
  assert.deepEqual(await stored(session), []);
  const gone = await cachedDigest(session, entry.recoveryId);
  assert.deepEqual([gone.chunks, gone.blobs], [0, 0]);
});
