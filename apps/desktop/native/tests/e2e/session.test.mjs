// The session page in the real window: a signed-in student opens the seeded
// audio lecture (real speech, served by the stand-in with byte ranges) and
// plays, pauses, seeks to the middle and speeds it up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, freshUser, poll, signIn, startViewerService, skipUnlessReady } from './harness.mjs';

skipUnlessReady({ service: true });

const bar = '//*[@aria-label="Playback controls"]';

let viewer;
before(async () => (viewer = await startViewerService()));
after(() => viewer?.stop());

test('the audio session plays, pauses, seeks to the middle and plays at 1.5x', async () => {
  const user = freshUser();
  const session = await Session.start(user, []);
  try {
    await signIn(session);
    // The player's element is never in the page: remember the one started last.
    await session.execute(`
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function (...a) { window.__media = this; return play.apply(this, a); };
      history.pushState({}, "", arguments[0]);
      dispatchEvent(new PopStateEvent("popstate"));
      return true;`, [`/session/${viewer.ids.audio}`]);
    await session.waitFor('[data-session-viewer] [data-playback-time]');
    const barTime = () => session.execute('return document.querySelector("[data-playback-time]").textContent');
    const media = (what) => session.execute(`const m = window.__media; return m ? ${what} : null`);
    await poll(async () => /\/ 0:1\d/.test(await barTime()), { what: "the recording's duration" });

    await session.click(`${bar}//button[@aria-label="Play"]`);
    await poll(async () => (await media('m.currentTime')) > 1.2, { what: 'the element to play' });
    await poll(async () => !(await barTime()).startsWith('0:00'), { what: 'the bar time to move' });

    await session.click(`${bar}//button[@aria-label="Pause"]`);
    await poll(async () => (await media('m.paused')) === true, { what: 'the pause' });
    const pausedAt = await media('m.currentTime');

    await session.click('[data-seek-track]');
    const duration = await media('m.duration');
    await poll(async () => Math.abs((await media('m.currentTime')) - duration / 2) < 0.6, {
      what: 'the element at the middle',
    });
    assert.notEqual(await media('m.currentTime'), pausedAt);
    const [m, s] = (await barTime()).split(' / ')[0].split(':').map(Number);
    assert.ok(Math.abs(m * 60 + s - duration / 2) <= 1, `bar ${m}:${s} of ${duration}s`);

    await session.click(`${bar}//button[@aria-label="Playback speed"]`);
    await session.click('//button[@aria-label="1.5 times speed"]');
    await poll(async () => (await media('m.playbackRate')) === 1.5, { what: 'the rate' });
    await session.click(`${bar}//button[@aria-label="Play"]`);
    await poll(async () => (await media('m.currentTime')) > duration / 2 + 0.5, { what: 'playing on at 1.5x' });
    await session.screenshot('session-audio');
  } finally {
    await session.end().catch(() => {});
    user.cleanup();
  }
});
