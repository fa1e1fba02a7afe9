// The caption review in the real window: a submitted live session whose first
// "cv-instant-session" upload holds real speech plays from the stand-in's http
// address (the time advances) and draws its waveform.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { Session, freshUser, poll, signIn, startViewerService, skipUnlessReady } from './harness.mjs';

skipUnlessReady({ service: true });

const lecture = join(import.meta.dirname, '../../../../../build/session-media/lecture.wav');
let viewer;
before(async () => (viewer = await startViewerService()));
after(() => viewer?.stop());

test('the review plays the submitted audio and draws the waveform', async () => {
  const res = await fetch(`${viewer.service.url}/__standin/live/sessions`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Reviewed in the window', owner: 'student', submitted: true, audioPath: lecture }),
  });
  assert.equal(res.status, 200);
  const { id } = (await res.json()).data;
  const user = freshUser();
  const session = await Session.start(user, []);
  try {
    await signIn(session);
    await session.execute(`
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function (...a) { window.__media = this; return play.apply(this, a); };
      history.pushState({}, "", arguments[0]);
      dispatchEvent(new PopStateEvent("popstate"));
      return true;`, [`/captioner/${id}/review`]);
    await session.waitFor('[data-time]');
    const time = () => session.execute('return document.querySelector("[data-time]").textContent');
    await poll(async () => /\/ 0:1\d/.test(await time()), { what: "the audio's duration" });
    await poll(
      () =>
        session.execute(`
          const root = document.querySelector("[data-waveform-strip] [data-waveform-area] > div")?.shadowRoot;
          return !!root && [...root.querySelectorAll("canvas")].some((c) => c.width > 0);`),
      { what: 'the waveform drawn' },
    );
    await session.click('//button[@aria-label="Play"]');
    await poll(async () => (await session.execute('return window.__media ? window.__media.currentTime : 0')) > 1.2, {
      what: 'the audio to play',
    });
    await poll(async () => !(await time()).startsWith('0:00'), { what: 'the time to advance' });
    const src = await session.execute('return window.__media.currentSrc');
    assert.match(src, /^http:\/\/127\.0\.0\.1:\d+\/__media\//);
    await session.screenshot('review-window');
  } finally {
    await session.end().catch(() => {});
    user.cleanup();
  }
});
