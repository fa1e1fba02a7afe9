// Caching recording slices in the real program's web view: one 6 KB slice (a
// second of MP4 audio) and one 3.2 MB slice (a second of screen video) each
// second, for BENCH_MINUTES (10), written as the recovery cache writes them
// (one record per slice in "chunks", one transaction each). Prints p50, p95
// and max of each size beside an empty transaction, the floor.
//
//   scripts/with-services.sh node bench/recovery-cache.mjs   # after scripts/build.sh
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
// The test build: the program users run with the automation hook.
process.env.CORVANE_PROGRAM ??= join(root, 'build/apps/desktop/native/test-build/corvane');
process.env.CORVANE_SERVICE_ORIGIN ??= `http://127.0.0.1:${process.env.CORVANE_STANDIN_PORT || 8787}`;
const { Session, freshUser, signIn, startService } = await import('../apps/desktop/native/tests/e2e/harness.mjs');

const minutes = Number(process.env.BENCH_MINUTES || 10);
const service = await startService();
const user = freshUser();
const session = await Session.start(user);
try {
  await signIn(session);
  // Batches of 30 s: the driver gives up on a script silent for a minute.
  await session.command('POST', '/timeouts', { script: 50_000 });
  await session.execute(`
    const open = () => new Promise((ok, fail) => {
      const r = indexedDB.open('cv-upload-recovery', 2);
      r.onupgradeneeded = () => {
        if (!r.result.objectStoreNames.contains('blobs')) r.result.createObjectStore('blobs', { keyPath: 'recoveryId' });
        if (!r.result.objectStoreNames.contains('chunks'))
          r.result.createObjectStore('chunks', { keyPath: 'key' }).createIndex('recoveryId', 'recoveryId');
      };
      r.onsuccess = () => ok(r.result);
      r.onerror = () => fail(r.error);
    });
    const put = async (id, index, chunk) => {
      const db = await open();
      const t0 = performance.now();
      await new Promise((ok, fail) => {
        const tx = db.transaction('chunks', 'readwrite');
        if (chunk) tx.objectStore('chunks').put({ key: id + ':' + String(index).padStart(6, '0'), recoveryId: id, chunkIndex: index, chunk });
        tx.oncomplete = ok;
        tx.onerror = () => fail(tx.error);
      });
      const ms = performance.now() - t0;
      db.close();
      return ms;
    };
    const small = new Blob([new Uint8Array(6 * 1024).fill(7)], { type: 'audio/mp4' });
    const large = new Blob([new Uint8Array(3.2 * 1024 * 1024).fill(9)], { type: 'video/webm' });
    let index = 0;
    window.__benchSeconds = async (seconds) => {
      const times = { floor: [], small: [], large: [] };
      for (let i = 0; i < seconds; i++, index++) {
        const started = performance.now();
        times.floor.push(await put('floor', index, null));
        times.small.push(await put('bench-audio', index, small));
        times.large.push(await put('bench-screen', index, large));
        const rest = 1000 - (performance.now() - started);
        if (rest > 0) await new Promise((r) => setTimeout(r, rest));
      }
      return times;
    };`);
  const total = Math.max(1, Math.round(minutes * 60));
  const times = { floor: [], small: [], large: [] };
  for (let done = 0; done < total; done += 30) {
    const batch = await session.executeAsync(
      'const [n, done] = arguments; window.__benchSeconds(n).then(done, (e) => done({ error: String(e) }));',
      [Math.min(30, total - done)],
    );
    if (batch.error) throw new Error(batch.error);
    for (const k of Object.keys(times)) times[k].push(...batch[k]);
  }
  const stats = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const ms = (v) => Math.round(v * 10) / 10;
    return { n: sorted.length, p50: ms(at(0.5)), p95: ms(at(0.95)), max: ms(sorted.at(-1)) };
  };
  const figures = {
    seconds: total,
    floorMs: stats(times.floor),
    slice6KBMs: stats(times.small),
    slice3_2MBMs: stats(times.large),
  };
  console.log(JSON.stringify(figures, null, 2));
} finally {
  await session.end().catch(() => {});
  user.cleanup();
  await service.close();
}
