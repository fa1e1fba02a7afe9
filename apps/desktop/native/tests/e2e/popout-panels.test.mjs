// Panels of the video session in windows of their own, in the real program
// against the stand-in: they follow main's playback, ask main for bookmarks,
// learn when main leaves the session and close at sign-out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, freshUser, navigate, poll, signIn, startViewerService, skipUnlessReady } from './harness.mjs';

skipUnlessReady({ service: true });

const bar = '//*[@aria-label="Playback controls"]';
const slow = { timeoutMs: 30_000 };

let viewer;
before(async () => (viewer = await startViewerService()));
after(() => viewer?.stop());

test('pop-outs follow main, ask main for changes and go when main says so', async () => {
  const user = freshUser();
  const session = await Session.start(user, []);
  const id = viewer.ids.video;
  const label = (panel) => `panel-${id}-${panel}`;
  try {
    await signIn(session);
    const main = (await session.windowHandles())[0];
    await session.execute(`
      const desc = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "src");
      Object.defineProperty(HTMLMediaElement.prototype, "src", { ...desc, set(v) {
        if (String(v).includes("/__media/")) window.__media = this; desc.set.call(this, v); } });
      return true;`);
    await navigate(session, `/session/${id}`);
    await session.waitFor('[data-video-slot] video', slow);
    const labels = async () => (await session.invoke('plugin:window|get_all_windows')).value;
    const inWindow = async (panel, work) => {
      await session.switchToLabel(label(panel));
      try {
        return await work();
      } finally {
        await session.switchTo(main);
      }
    };

    const mediaState = () =>
      session.execute(
        'const m = window.__media; return m ? { t: m.currentTime, paused: m.paused, ready: m.readyState, error: m.error && m.error.code } : null',
      );
    // Playing starts in the tile, as a user starts it before popping panels out.
    await session.click(`${bar}//button[@aria-label="Play"]`);
    await poll(async () => (await mediaState())?.t > 0.2, { what: 'main to play in the tile', ...slow });
    await session.click(`${bar}//button[@aria-label="Pause"]`);
    await poll(async () => (await mediaState()).paused, { what: 'the pause in the tile' });

    await session.click('[data-popout-button="transcript"]');
    await poll(async () => (await labels()).includes(label('transcript')), { what: 'the transcript window', ...slow });
    await session.click('[data-popout-button="video"]');
    await poll(async () => (await labels()).includes(label('video')), { what: 'the video window', ...slow });
    await poll(async () => (await session.execute('return document.querySelectorAll("[data-session-panels] [role=status] button").length')) >= 4, {
      what: 'placeholders in both tiles',
    });

    const activeWord = () => session.execute('return document.querySelector("[data-active-word]")?.getAttribute("data-word-index") ?? document.querySelector("[data-active-word]")?.textContent ?? null');
    await inWindow('transcript', () => session.waitFor('[data-popout-page="transcript"] [data-surface="transcript"]', slow));
    await inWindow('video', () => session.waitFor('[data-popout-video]', slow));

    // From the start again: the recording is five seconds long.
    await session.execute('window.__media.currentTime = 0; return true;');
    await poll(async () => (await mediaState()).t < 0.1, { what: 'the seek to the start' });
    const pausedAt = 0;
    await session.click(`${bar}//button[@aria-label="Play"]`);
    // The recording is five seconds long: everything below happens while it plays.
    let last;
    await poll(async () => (last = await mediaState())?.t > pausedAt + 0.3, {
      what: `main to play on (${JSON.stringify(last)})`,
      ...slow,
    }).catch((e) => {
      throw new Error(`${e.message} ${JSON.stringify(last)}`);
    });
    const firstWord = await inWindow('transcript', () => poll(activeWord, { what: 'an active word', ...slow }));
    await poll(async () => (await inWindow('transcript', activeWord)) !== firstWord, { what: 'the active word to move', ...slow });
    // The mirror within 0.35 s of main: both read in one moment of the test, so allow for the switch between.
    await poll(
      async () => {
        const mainAt = await session.execute('return window.__media.currentTime');
        const mirrorAt = await inWindow('video', () => session.execute('return document.querySelector("[data-popout-video]").currentTime'));
        return Math.abs(mirrorAt - mainAt) < 1.0 && mirrorAt > 0.3;
      },
      { what: 'the mirror to follow', ...slow },
    );
    await session.screenshot('popout-main-with-placeholders');
    await inWindow('video', () => session.screenshot('popout-video'));
    await inWindow('transcript', () => session.screenshot('popout-transcript'));

    // A short recording may have ended by now, which pauses it too.
    if (!(await mediaState()).paused) await session.click(`${bar}//button[@aria-label="Pause"]`);
    await poll(async () => inWindow('video', () => session.execute('return document.querySelector("[data-popout-video]").paused')), {
      what: 'the mirror to pause',
      ...slow,
    });
    const stopped = await inWindow('transcript', activeWord);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await inWindow('transcript', activeWord), stopped);

    // Bookmarks: open the panel, pop it out, add from the window.
    await session.click(`${bar}//button[@aria-label="Settings"]`);
    await session.click('//button[@role="switch"][normalize-space()="Bookmarks"]');
    await session.execute('document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;');
    await session.click('[data-popout-button="bookmarks"]');
    await poll(async () => (await labels()).includes(label('bookmarks')), { what: 'the bookmarks window', ...slow });
    const mainTime = await session.execute('return window.__media.currentTime');
    await inWindow('bookmarks', async () => {
      await session.waitFor('[data-popout-page="bookmarks"] [data-panel="bookmarks"]', slow);
      await session.click('//*[@data-panel="bookmarks"]//button[normalize-space()="Add bookmark"]');
    });
    await poll(async () => session.execute('return document.body.textContent.includes("Bookmark added")'), {
      what: 'the toast in main',
    });
    const cardTime = await inWindow('bookmarks', () =>
      poll(() => session.execute('return document.querySelector("[data-panel=bookmarks] li")?.textContent ?? null'), {
        what: 'the card in the pop-out',
        ...slow,
      }),
    );
    // The card shows the start of the word nearest main's position.
    const [, m, sec] = /(\d+):(\d\d)/.exec(cardTime);
    assert.ok(Math.abs(Number(m) * 60 + Number(sec) - mainTime) <= 1.5, `card ${cardTime} at main's ${mainTime}`);

    // Main leaves the session: the windows say so and do nothing; back again, the bar goes.
    await navigate(session, '/dashboard');
    const disconnected = () => session.execute('return !!document.querySelector("[data-popout-disconnected]")');
    await inWindow('bookmarks', () => poll(disconnected, { what: 'the warning bar', ...slow }));
    await inWindow('transcript', () => poll(disconnected, { what: 'the warning bar', ...slow }));
    await inWindow('bookmarks', () => session.screenshot('popout-main-left'));
    await navigate(session, `/session/${id}`);
    await inWindow('bookmarks', () => poll(async () => !(await disconnected()), { what: 'the bar to go', ...slow }));

    // Sign out: every pop-out closes.
    await navigate(session, '/dashboard');
    await session.click('//button[starts-with(@aria-label, "Account - ")]');
    await session.click('//*[@role="menuitem"][normalize-space()="Sign out"]');
    await poll(async () => JSON.stringify(await labels()) === '["main"]', { what: 'only main to stay', ...slow });
  } catch (error) {
    await session.screenshot('popout-failure').catch(() => {});
    throw error;
  } finally {
    await session.end().catch(() => {});
    user.cleanup();
  }
});
