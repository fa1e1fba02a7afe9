// The session page in the real window: a signed-in student opens the seeded
// audio lecture (real speech, served by the stand-in with byte ranges) and
// plays, pauses, seeks to the middle and speeds it up.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { test, Session, freshUser, poll, signIn, startViewerService, skipUnlessReady, tallestWaveformBar } from './harness.mjs';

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

test('the waveform is drawn from real peaks and the video session plays with captions', async () => {
  const user = freshUser();
  const session = await Session.start(user, []);
  try {
    await signIn(session);
    // Remember the player's element: the one given a media address.
    const go = (path) =>
      session.execute(
        `history.pushState({}, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate")); return true;`,
        [path],
      );
    await session.execute(`
      const desc = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "src");
      Object.defineProperty(HTMLMediaElement.prototype, "src", { ...desc, set(v) {
        if (String(v).includes("/__media/")) window.__media = this; desc.set.call(this, v); } });
      return true;`);
    await go(`/session/${viewer.ids.audio}`);
    await session.waitFor('[data-session-viewer] [data-playback-time]');
    await session.click(`${bar}//button[@aria-label="Waveform"]`);
    await poll(
      async () =>
        session.execute(`
          const raw = localStorage.getItem("cv-waveform-cache");
          const entry = raw && JSON.parse(raw).state.cache[0];
          return !!entry && entry.peaks.length === 8000 && entry.peaks.some((p) => p > 0.05)
            && !document.querySelector("[data-waveform-loading]");`),
      { what: 'peaks decoded from the recording', timeoutMs: 30_000 },
    );
    // Drawn from real peaks: some bar fills most of the height.
    const tallest = await tallestWaveformBar(session);
    assert.ok(tallest > 0.4, `the tallest bar fills ${tallest} of the height`);
    await session.screenshot('session-waveform');

    await go(`/session/${viewer.ids.video}`);
    await session.waitFor('[data-video-slot] video');
    await session.click('//button[@aria-label="Caption options"]');
    await session.click('//button[@role="switch"][@aria-label="Show captions"]');
    await session.execute(
      'document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;',
    );
    await session.click(`${bar}//button[@aria-label="Play"]`);
    await poll(
      async () =>
        /ball|moving|screen/.test(
          (await session.execute('return document.querySelector("[data-caption-text]")?.textContent ?? ""')) ?? '',
        ),
      { what: 'a caption over the video' },
    );
    assert.ok(
      await session.execute('return window.__media instanceof HTMLVideoElement && window.__media.currentTime > 0'),
    );
    await session.screenshot('session-video-captions');
  } finally {
    await session.end().catch(() => {});
    user.cleanup();
  }
});
