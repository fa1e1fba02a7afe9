// The review of a submitted live session in the program users run: a
// note-taker opens it, the spoken recording plays from the stand-in's http
// address and its waveform is drawn, beside the captions read-only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import {
  navigate,
  poll,
  signIn,
  skipUnlessReady,
  startService,
  startWindowManager,
  tallestWaveformBar,
  withProgram,
} from './harness.mjs';

skipUnlessReady({ service: true });

const origin = process.env.CORVANE_SERVICE_ORIGIN;
const repo = join(import.meta.dirname, '../../../../..');
const lecture = join(repo, 'build/session-media/lecture.wav');

let service;
let stopWindowManager;
let noteTaker;

before(async () => {
  execFileSync('bash', [join(repo, 'scripts/make-session-media.sh')], { stdio: 'inherit' });
  const { DEMO_USERS, DEMO_PASSWORD_DEFAULT } = await import('../../../../../standin/src/index.js');
  noteTaker = { email: DEMO_USERS.notetaker.email, password: DEMO_PASSWORD_DEFAULT };
  service = await startService();
  stopWindowManager = await startWindowManager();
});

after(async () => {
  await stopWindowManager?.();
  await service?.close();
});

async function control(method, path, body) {
  const res = await fetch(`${origin}/__standin${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
  return json.data;
}

test('the review of a submitted session plays its audio over http and draws the waveform', async () => {
  const { id, uploadIds } = await control('POST', '/live/sessions', {
    name: 'Reviewed in the window',
    submitted: true,
    audioPath: lecture,
  });
  await control('PUT', `/collab/captions/${id}`, {
    paragraphs: ['Today we look at motion.', 'Forces act on bodies.'],
  });
  await withProgram(async ({ start }) => {
    const session = await start();
    // A first start on a loaded machine may take longer than the sign-in's own waits.
    await session.waitFor('a[href="/login"]', { timeoutMs: 90_000 });
    await signIn(session, { user: noteTaker, landing: '/notetaker-dashboard' });
    // The player's element is never in the page: remember the one given the media address.
    await session.execute(`
      const desc = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "src");
      Object.defineProperty(HTMLMediaElement.prototype, "src", { ...desc, set(v) {
        if (String(v).includes("/__media/")) window.__media = this; desc.set.call(this, v); } });
      return true;`);
    await navigate(session, `/captioner/${id}/review`);
    await session.waitFor('//p[normalize-space()="Forces act on bodies."]', { timeoutMs: 60_000 });
    const media = (what) => session.execute(`const m = window.__media; return m ? ${what} : null`);
    const barTime = () => session.execute('return document.querySelector("[data-time]")?.textContent ?? ""');
    await poll(async () => /\/ 0:[0-5]\d$/.test(await barTime()) && !/\/ 0:00$/.test(await barTime()), {
      what: "the recording's duration",
      timeoutMs: 60_000,
    });
    const src = await media('m.src');
    assert.ok(src.startsWith(`${origin}/__media/${encodeURIComponent(uploadIds[0])}?`), `the media address ${src}`);

    await session.click('//button[@aria-label="Play"]');
    await poll(async () => (await media('m.currentTime')) > 1.2, { what: 'the element to play', timeoutMs: 60_000 });
    await poll(async () => !(await barTime()).startsWith('0:00 '), { what: 'the bar time to move', timeoutMs: 30_000 });

    // Drawn from the recording's peaks: some bar fills a good part of the strip's height.
    await poll(
      async () =>
        !(await session.execute('return !!document.querySelector("[data-waveform-loading]")')) &&
        (await tallestWaveformBar(session, '[data-waveform-strip]')) > 0.3,
      { what: 'the waveform drawn', timeoutMs: 60_000 },
    );
    await session.screenshot('review-playing');
  });
});
