// Panels of the video session in windows of their own, in the real program
// against the stand-in: they follow main's playback, ask main for bookmarks,
// learn when main leaves the session, come back to main when the window
// manager closes them, reload after their web process dies and close at
// sign-out. Every wait polls for a state; the five-second recording is
// started again from a known position before each step that needs it.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import {
  test,
  Session,
  freshUser,
  navigate,
  poll,
  screenshotScreen,
  signIn,
  skipUnlessReady,
  startViewerService,
  webProcesses,
  windowsTitled,
} from './harness.mjs';

skipUnlessReady({ service: true });

const bar = '//*[@aria-label="Playback controls"]';
const slow = { timeoutMs: 30_000 };
const sessionTitle = 'Bouncing ball demonstration';
const panelTitles = { transcript: 'Transcript', video: 'Video', bookmarks: 'Bookmarks' };

let viewer;
before(async () => (viewer = await startViewerService()));
after(() => viewer?.stop());

// CPU ticks a process has used (user + system), from /proc.
function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// Records the active word's ids as the page marks them, with the wall clock
// (both windows read one), so they can be set beside main's pause.
const recordWords = `
  window.__words = [];
  const root = document.querySelector('[data-popout-page="transcript"]');
  new MutationObserver((list) => {
    for (const m of list) if (m.target.hasAttribute('data-active-word')) window.__words.push([m.target.id, Date.now()]);
  }).observe(root, { subtree: true, attributes: true, attributeFilter: ['data-active-word'] });
  return true;`;
const wordIndex = (id) => Number(String(id).split('-').pop());

// Samples [wall clock ms, position s, paused] of a media element every 25 ms;
// both windows read one clock, so main's position can be set beside the mirror's.
const recordMedia = (find) => `
  window.__samples = [];
  clearInterval(window.__sampler);
  window.__sampler = setInterval(() => {
    const m = ${find};
    if (m && window.__samples.length < 20000) window.__samples.push([Date.now(), m.currentTime, m.paused]);
  }, 25);
  return true;`;

// Notes every playback snapshot the window hears, [wall clock ms, seq,
// position ms, playing, taken at ms], and the seeks of a media element, for
// the log: how late and how often main's position reaches a window.
const recordSnapshots = `
  window.__snaps = [];
  if (!window.__snapsHeard) {
    window.__snapsHeard = true;
    await bridge.listen('cv:session-state', (p) => {
      if (p && p.playback && window.__snaps.length < 5000)
        window.__snaps.push([Date.now(), p.order ? p.order.seq : null, p.playback.currentTimeMs, p.playback.isPlaying, p.playback.atMs ?? null]);
    });
  }
  return true;`;
const recordSeeks = (find) => `
  window.__seeks = [];
  const m = ${find};
  if (m && !m.__seeksHeard) {
    m.__seeksHeard = true;
    m.addEventListener('seeking', () => window.__seeks.push([Date.now(), 'seeking', m.currentTime]));
    m.addEventListener('seeked', () => window.__seeks.push([Date.now(), 'seeked', m.currentTime]));
  }
  return true;`;

// The figures of a playing stretch: how late main's snapshots reached a
// window (main's position at arrival less the snapshot's), how far apart.
function snapshotFigures(name, snaps, mainSamples) {
  const playing = snaps.filter(([, , , p]) => p);
  const late = playing
    .map(([w, , ms]) => {
      const at = mainAt(mainSamples, w);
      return at === null ? null : at - ms / 1000;
    })
    .filter((d) => d !== null)
    .sort((a, b) => a - b);
  const gaps = playing.slice(1).map(([w], i) => w - playing[i][0]);
  const stamped = playing.filter(([, , , , at]) => at !== null).map(([w, , , , at]) => w - at).sort((a, b) => a - b);
  const q = (list, f) => (list.length ? list[Math.min(list.length - 1, Math.floor(f * list.length))].toFixed(2) : '-');
  return `${name}: ${playing.length} playing snapshots; behind main on arrival (s) min ${q(late, 0)} median ${q(late, 0.5)} max ${q(late, 0.99)}; gaps (ms) median ${q([...gaps].sort((a, b) => a - b), 0.5)} max ${gaps.length ? Math.max(...gaps) : '-'}${stamped.length ? `; delivery after taken (ms) median ${q(stamped, 0.5)} max ${q(stamped, 0.99)}` : ''}`;
}

// Main's position at wall-clock time `at`, from two playing samples around it.
function mainAt(samples, at) {
  for (let i = 1; i < samples.length; i++) {
    const [w0, t0, p0] = samples[i - 1];
    const [w1, t1, p1] = samples[i];
    if (w0 <= at && at <= w1 && !p0 && !p1 && w1 - w0 <= 250 && t1 >= t0) return t0 + ((t1 - t0) * (at - w0)) / (w1 - w0);
  }
  return null;
}

// The player's element is never in the page: remember the one given a media address.
const rememberPlayer = (session) =>
  session.execute(`
    const desc = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "src");
    Object.defineProperty(HTMLMediaElement.prototype, "src", { ...desc, set(v) {
      if (String(v).includes("/__media/")) window.__media = this; desc.set.call(this, v); } });
    return true;`);

// Plays in main's tile, as a user does before popping panels out, and pauses.
// A first play that stays at 0:00 on a loaded machine is the player's to
// recover (it kicks a stalled element), so one press of Play must do.
async function firstPlay(session) {
  const state = () =>
    session.execute(
      `const m = window.__media;
      return { t: m.currentTime, paused: m.paused, ready: m.readyState, network: m.networkState,
        error: m.error && m.error.code, buffered: m.buffered.length ? m.buffered.end(0) : 0 };`,
    );
  // The player's kicks show as seeks and pauses while it should be playing, its
// reload of the source as an emptied element.
  await session.execute(`
    const m = window.__media;
    window.__kicks = { seeks: 0, pauses: 0, reloads: 0 };
    m.addEventListener('seeking', () => window.__kicks.seeks++);
    m.addEventListener('pause', () => window.__kicks.pauses++);
    m.addEventListener('emptied', () => window.__kicks.reloads++);
    return true;`);
  await session.click(`${bar}//button[@aria-label="Play"]`);
  let last;
  await poll(async () => (last = await state()).t > 0.2, { what: 'main to play in the tile', ...slow }).catch((e) => {
    throw new Error(`${e.message} ${JSON.stringify(last)}`);
  });
  const kicks = await session.execute('return window.__kicks');
  if (kicks.seeks || kicks.pauses || kicks.reloads) console.log(`main's first play stalled and the player kicked it: ${JSON.stringify(kicks)}`);
  await session.click(`${bar}//button[@aria-label="Pause"]`);
  await poll(async () => (await state()).paused, { what: 'the pause in main', ...slow });
  await session.execute('window.__media.currentTime = 0; return true;');
  await poll(async () => (await state()).t < 0.05, { what: 'main back at the start', ...slow });
}

// The error with the step it happened in, after a picture of the screen for the log.
function failedAt(step, error, picture) {
  try {
    screenshotScreen(picture);
  } catch {
    // The picture is only for the log.
  }
  error.message = `${step}: ${error.message}`;
  error.stack = `${step}: ${error.stack}`;
  return error;
}

test('pop-outs follow main, ask main for changes and go when main says so', async () => {
  const user = freshUser();
  const session = await Session.start(user, []);
  const id = viewer.ids.video;
  const uploadId = viewer.service.state.sessions.get(id).uploads[0].id;
  const label = (panel) => `panel-${id}-${panel}`;
  let step = 'signing in';
  try {
    await signIn(session);
    const main = (await session.windowHandles())[0];
    await rememberPlayer(session);
    await navigate(session, `/session/${id}`);
    await session.waitFor('[data-video-slot] video', slow);

    const labels = async () => {
      await session.switchTo(main);
      const all = await session.invoke('plugin:window|get_all_windows');
      assert.equal(all.ok, true, JSON.stringify(all));
      return all.value;
    };
    const handles = {};
    const inWindow = async (panel, work) => {
      if (handles[panel]) await session.switchTo(handles[panel]);
      else handles[panel] = await session.switchToLabel(label(panel));
      try {
        return await work();
      } finally {
        await session.switchTo(main);
      }
    };
    const popOut = async (panel) => {
      await session.click(`[data-popout-button="${panel}"]`);
      await poll(async () => (await labels()).includes(label(panel)), { what: `the ${panel} window`, ...slow });
      delete handles[panel];
    };
    const placeholders = () =>
      session.execute(
        `return [...document.querySelectorAll('[data-session-panels] button')]
          .filter((b) => b.textContent.trim() === 'Bring back to this window').length`,
      );
    const media = () =>
      session.execute(
        `const m = window.__media;
        return m ? { t: m.currentTime, paused: m.paused, ended: m.ended, ready: m.readyState, network: m.networkState,
          error: m.error && m.error.code, buffered: m.buffered.length ? m.buffered.end(0) : 0 } : null`,
      );
    const pause = async () => {
      if (!(await media()).paused) await session.click(`${bar}//button[@aria-label="Pause"]`);
      await poll(async () => (await media()).paused, { what: 'the pause in main', ...slow });
    };
    // Main at `seconds`, paused, with its bar showing the place.
    const seekTo = async (seconds) => {
      await pause();
      await session.execute('window.__media.currentTime = arguments[0]; return true;', [seconds]);
      await poll(async () => Math.abs((await media()).t - seconds) < 0.05, { what: `main at ${seconds} s`, ...slow });
    };
    const showBookmarks = async () => {
      await session.click(`${bar}//button[@aria-label="Settings"]`);
      await session.click('//button[@role="switch"][normalize-space()="Bookmarks"][@aria-checked="false"]');
      await session.execute(
        'document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;',
      );
    };
    const play = async () => {
      await session.click(`${bar}//button[@aria-label="Play"]`);
      await poll(async () => !(await media()).paused, { what: 'main to play', ...slow });
    };
    // Plays from where main is and presses Pause from inside the page once
    // main passes `seconds`, so a slow driver cannot let it run to the end.
    const playUntil = async (seconds, during = async () => {}) => {
      await session.execute(
        `const m = window.__media;
        const at = arguments[0];
        window.__pauseWall = null;
        const stop = () => {
          if (m.currentTime < at) return;
          m.removeEventListener('timeupdate', stop);
          window.__pauseWall = Date.now();
          document.querySelector('[aria-label="Playback controls"] button[aria-label="Pause"]')?.click();
        };
        m.addEventListener('timeupdate', stop);
        return true;`,
        [seconds],
      );
      await play();
      await during();
      await playedPast(seconds);
      await poll(async () => (await media()).paused, { what: 'the pause in main', ...slow });
    };
    // Main's position past `seconds` (or at the end); says where it stuck otherwise.
    const playedPast = async (seconds) => {
      let last;
      await poll(async () => (last = await media()).t > seconds || last.ended, {
        what: 'main to play on',
        ...slow,
      }).catch((e) => {
        throw new Error(`${e.message} ${JSON.stringify(last)}`);
      });
    };

    step = 'play, pop out transcript and video, follow and pause';
    await firstPlay(session);

    await popOut('transcript');
    await inWindow('transcript', () => session.waitFor('[data-popout-page="transcript"] [data-surface="transcript"] p', slow));
    await popOut('video');
    await inWindow('video', () => session.waitFor('[data-popout-video]', slow));
    await poll(async () => (await placeholders()) === 2, { what: 'placeholders in both tiles', ...slow });

    // Plays main from the start until `until` s, recording both pop-outs and
    // main; a loaded machine that reaches the end first tries again. Then the
    // words move on in order and the mirror plays beside main. `during` runs
    // while main plays.
    const follow = async (until, during = async () => {}) => {
      for (let attempt = 1; ; attempt++) {
        await seekTo(0);
        await inWindow('transcript', () => session.execute(recordWords));
        await inWindow('video', () => session.execute(recordMedia('document.querySelector("[data-popout-video]")')));
        await inWindow('video', () => session.inPage(recordSnapshots));
        await inWindow('video', () => session.execute(recordSeeks('document.querySelector("[data-popout-video]")')));
        await inWindow('transcript', () => session.inPage(recordSnapshots));
        await session.inPage(recordSnapshots);
        await session.execute(recordMedia('window.__media'));
        await playUntil(until, during);
        if (!(await media()).ended) break;
        assert.ok(attempt < 3, 'main reached the end before the pause three times');
      }
      const pausedAt = (await media()).t;
      const samples = await session.execute('return window.__samples');
      const mirror = await inWindow('video', () => session.execute('return window.__samples'));
      for (const [name, snaps] of [
        ['main', await session.execute('return window.__snaps')],
        ['video', await inWindow('video', () => session.execute('return window.__snaps'))],
        ['transcript', await inWindow('transcript', () => session.execute('return window.__snaps'))],
      ])
        console.log(snapshotFigures(name, snaps, samples));
      const seeks = await inWindow('video', () => session.execute('return window.__seeks'));
      console.log(
        `the mirror's seeks: ${seeks
          .map(([w, kind, t]) => {
            const at = mainAt(samples, w);
            return `${kind} ${t.toFixed(2)}${at === null ? '' : ` (main ${at.toFixed(2)})`}`;
          })
          .join(', ')}`,
      );
      const words = await inWindow('transcript', () => session.execute('return window.__words'));
      const pauseWall = await session.execute('return window.__pauseWall ?? null');
      // Marked after main paused: *.
      console.log(
        `the transcript's active words: ${words.map(([id, w]) => `${wordIndex(id)}${pauseWall !== null && w > pauseWall ? '*' : ''}`)}`,
      );
      // In order while main plays. Main's pause reaches the pop-out a moment
      // late, and a pop-out that ran on meanwhile steps back to main's word
      // (further at 2x), where it then stays (checked below).
      const indexes = [...new Set(words.filter(([, w]) => pauseWall === null || w <= pauseWall).map(([id]) => wordIndex(id)))];
      assert.ok(indexes.length >= 3, `the active word moves: ${JSON.stringify(words)}`);
      assert.deepEqual(
        indexes,
        [...indexes].sort((a, b) => a - b),
        'words marked in order',
      );
      const drifts = mirror
        .filter(([, , paused]) => !paused)
        .map(([w, t]) => {
          const at = mainAt(samples, w);
          return at === null ? null : t - at;
        })
        .filter((d) => d !== null);
      assert.ok(drifts.length > 0, 'the mirror played while main did');
      const within = drifts.filter((d) => Math.abs(d) <= 0.35).length;
      assert.ok(within > 0, `the mirror within 0.35 s of main while playing: ${drifts.map((d) => d.toFixed(2))}`);
      console.log(`mirror drift while playing: ${within} of ${drifts.length} samples within 0.35 s: ${drifts.map((d) => d.toFixed(2))}`);
      return { pausedAt, samples, mirror };
    };
    const { pausedAt, samples, mirror } = await follow(2.5);
    // Paused, both stop and the mirror rests at main's position.
    const mirrorNow = () =>
      inWindow('video', () =>
        session.execute(
          `const v = document.querySelector("[data-popout-video]");
          return { t: v.currentTime, paused: v.paused, seeking: v.seeking, ready: v.readyState }`,
        ),
      );
    let lastMirror;
    const rest = await poll(
      async () => {
        const m = (lastMirror = await mirrorNow());
        return m.paused && Math.abs(m.t - pausedAt) <= 0.35 ? m : null;
      },
      { what: `the mirror to pause near ${pausedAt}`, ...slow },
    ).catch((e) => {
      throw new Error(`${e.message}; the mirror: ${JSON.stringify(lastMirror)}, main: ${JSON.stringify(samples.at(-1))}, the mirror before: ${JSON.stringify(mirror.slice(-4))}`);
    });
    const lastWord = await inWindow('transcript', () =>
      session.execute('return document.querySelector("[data-active-word]")?.id ?? null'),
    );
    // Nothing moves once paused: look again a moment later.
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal((await mirrorNow()).t, rest.t, 'the mirror stays');
    assert.equal(
      await inWindow('transcript', () => session.execute('return document.querySelector("[data-active-word]")?.id ?? null')),
      lastWord,
      'the active word stays',
    );

    step = 'screenshots of main with placeholders beside the pop-outs';
    // Main on the left, the pop-outs beside it, as a user would lay them out.
    const mainX = windowsTitled('Corvane')[0];
    assert.ok(mainX, 'the X window of main');
    execFileSync('xdotool', ['windowmove', mainX.id, '0', '0']);
    for (const [panel, y, height] of [
      ['transcript', 0, 500],
      ['video', 540, 480],
    ]) {
      const w = windowsTitled(`${panelTitles[panel]} — ${sessionTitle}`)[0];
      assert.ok(w, `the X window of ${panel}`);
      execFileSync('xdotool', ['windowmove', w.id, '1290', String(y)]);
      execFileSync('xdotool', ['windowsize', w.id, '620', String(height)]);
    }
    await session.screenshot('popout-main-with-placeholders');
    await inWindow('video', () => session.screenshot('popout-video'));
    await inWindow('transcript', () => session.screenshot('popout-transcript'));
    screenshotScreen('popout-screen');

    step = "main at 2x: the mirror plays at main's speed and the pop-outs follow";
    // Main's speed from its menu; the mirror's element takes it from main's snapshots.
    const setSpeed = async (rate) => {
      await session.click(`${bar}//button[@aria-label="Playback speed"]`);
      await session.click(`//button[@aria-label="${rate} times speed"]`);
      await session.execute(
        'document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;',
      );
      await poll(async () => (await session.execute('return window.__media.playbackRate')) === rate, {
        what: `main at ${rate}x`,
        ...slow,
      });
      await inWindow('video', () =>
        poll(async () => (await session.execute('return document.querySelector("[data-popout-video]").playbackRate')) === rate, {
          what: `the mirror at ${rate}x`,
          ...slow,
        }),
      );
    };
    await setSpeed(2);
    // 4 s of the five at 2x is 2 s of playing, as long as the 2.5 s at 1x above.
    await follow(4, () => screenshotScreen('popout-screen-2x'));
    await setSpeed(1);

    step = "add a bookmark from its window at main's position";
    await showBookmarks();
    await popOut('bookmarks');
    // 3.2 s is inside "moving" (3.0 s to 3.35 s), the seventh word.
    await seekTo(3.2);
    await poll(async () => /^0:03/.test(await session.execute('return document.querySelector("[data-playback-time]").textContent')), {
      what: "main's bar at 0:03",
      ...slow,
    });
    const mainMs = (await media()).t * 1000;
    await inWindow('bookmarks', async () => {
      await session.waitFor('[data-popout-page="bookmarks"] [data-panel="bookmarks"]', slow);
      await session.click('//*[@data-panel="bookmarks"]//button[normalize-space()="Add bookmark"]');
    });
    await poll(async () => session.execute('return document.body.textContent.includes("Bookmark added")'), {
      what: 'the toast in main',
      ...slow,
    });
    const cardTime = await inWindow('bookmarks', () =>
      poll(() => session.execute('return document.querySelector("[data-bookmark-card] [data-card-time]")?.textContent ?? null'), {
        what: 'the card in the pop-out',
        ...slow,
      }),
    );
    assert.equal(cardTime, '0:03', "the card shows the start of main's word");
    // The card and the toast come before the service confirms the bookmark.
    const saved = await poll(() => viewer.service.state.bookmarks.get(uploadId)?.length && viewer.service.state.bookmarks.get(uploadId), {
      what: 'the bookmark at the service',
      ...slow,
    });
    assert.equal(saved.length, 1);
    assert.ok(Math.abs(saved[0].timestamp - mainMs) <= 50, `saved at ${saved[0].timestamp}, main at ${mainMs}`);
    assert.equal(saved[0].wordIndex, 6);
    await inWindow('bookmarks', () => session.screenshot('popout-bookmarks'));

    step = 'main leaves the session; the pop-outs say so and ask for nothing';
    await session.inPage(`
      window.__heard = [];
      for (const name of ['cv:seek-request', 'cv:add-bookmark', 'cv:popout-lifecycle'])
        await bridge.listen(name, (payload) => window.__heard.push({ name, payload }));
      return true;`);
    await navigate(session, '/dashboard');
    const disconnected = () =>
      session.execute(
        'const bar = document.querySelector("[data-popout-disconnected]"); return !!bar && bar.textContent.includes("Main window has left this session.")',
      );
    for (const panel of ['transcript', 'video', 'bookmarks'])
      await inWindow(panel, () => poll(disconnected, { what: `the warning bar in ${panel}`, ...slow }));
    await inWindow('bookmarks', () => session.screenshot('popout-main-left'));
    // A card's seek and a word's seek go nowhere; a lifecycle message sent
    // after them from the same window shows main would have heard them by then.
    const marker = (panel) =>
      session.invoke('popout_emit', {
        event: 'cv:popout-lifecycle',
        payload: { sessionId: id, panelId: panel, windowLabel: label(panel), state: 'ready' },
      });
    await inWindow('bookmarks', async () => {
      await session.click('[data-bookmark-card]');
      assert.deepEqual(await marker('bookmarks'), { ok: true, value: null });
    });
    await inWindow('transcript', async () => {
      await session.click('[data-popout-page="transcript"] p span[id$="-2"]');
      assert.deepEqual(await marker('transcript'), { ok: true, value: null });
    });
    const heard = await poll(
      async () => {
        const all = await session.execute('return window.__heard');
        return all.filter((e) => e.name === 'cv:popout-lifecycle').length >= 2 ? all : null;
      },
      { what: 'the markers in main', ...slow },
    );
    assert.deepEqual(
      heard.filter((e) => e.name !== 'cv:popout-lifecycle'),
      [],
      'no request reached main while it was away',
    );
    assert.equal(viewer.service.state.bookmarks.get(uploadId).length, 1);

    await navigate(session, `/session/${id}`);
    for (const panel of ['transcript', 'video', 'bookmarks'])
      await inWindow(panel, () => poll(async () => !(await disconnected()), { what: `the bar to go in ${panel}`, ...slow }));
    // The layout of a visit is not kept, yet every panel in a window of its
    // own has its tile again, the bookmarks too, as the placeholder of its window.
    await poll(async () => (await placeholders()) === 3, { what: 'the three placeholders again', ...slow });
    assert.ok((await labels()).includes(label('bookmarks')), 'the bookmarks window stays open');

    step = "the window manager's close returns the bookmarks tile";
    const bookmarksX = windowsTitled(`${panelTitles.bookmarks} — ${sessionTitle}`)[0];
    assert.ok(bookmarksX, 'the X window of the bookmarks');
    // WM_DELETE_WINDOW, as the title bar's close button sends it.
    execFileSync(process.env.CORVANE_WM_CLOSE, [bookmarksX.id]);
    await poll(async () => !(await labels()).includes(label('bookmarks')), { what: 'the bookmarks window to go', ...slow });
    // Main takes the tile back on the window's own word, without a new greeting.
    await poll(
      async () =>
        (await placeholders()) === 2 &&
        session.execute('return !!document.querySelector("[data-session-panels] [data-bookmark-card]")'),
      { what: 'the bookmarks tile back in main', ...slow },
    );
    delete handles.bookmarks;

    step = 'sign out closes every pop-out';
    await navigate(session, '/dashboard');
    await session.click('//button[starts-with(@aria-label, "Account - ")]');
    await session.click('//*[@role="menuitem"][normalize-space()="Sign out"]');
    await poll(async () => JSON.stringify(await labels()) === '["main"]', { what: 'only main to stay', ...slow });
  } catch (error) {
    await session.screenshot('popout-failure').catch(() => {});
    // How often the player kicked main's element since the first play (its
    // seeks and pauses) and loaded its source again, for the log.
    console.log(`main's seeks and pauses: ${JSON.stringify(await session.execute('return window.__kicks').catch(() => null))}`);
    throw failedAt(step, error, 'popout-failure-screen');
  } finally {
    await session.end().catch(() => {});
    user.cleanup();
  }
});

// The pixels of an X window as RGB bytes, for what WebDriver cannot see.
function capture(id) {
  const { width, height } = windowSize(id);
  const data = execFileSync('import', ['-window', id, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  return { width, height, data };
}
function windowSize(id) {
  const info = execFileSync('xwininfo', ['-id', id]).toString();
  return { width: Number(/Width: (\d+)/.exec(info)[1]), height: Number(/Height: (\d+)/.exec(info)[1]) };
}
// The pixels that differ between two pictures of one window, inside `box`.
function changedPixels(a, b, box = {}) {
  if (a.width !== b.width || a.height !== b.height || a.data.length !== b.data.length) return a.width * a.height;
  const { left = 0, top = 0, right = a.width, bottom = a.height } = box;
  let changed = 0;
  for (let y = Math.max(0, top); y < Math.min(a.height, bottom); y++)
    for (let x = Math.max(0, left); x < Math.min(a.width, right); x++) {
      const i = (y * a.width + x) * 3;
      if (
        Math.abs(a.data[i] - b.data[i]) > 40 ||
        Math.abs(a.data[i + 1] - b.data[i + 1]) > 40 ||
        Math.abs(a.data[i + 2] - b.data[i + 2]) > 40
      )
        changed++;
    }
  return changed;
}
// The share of pixels that differ between two pictures of one window.
const difference = (a, b) => changedPixels(a, b) / (a.width * a.height);

// A web process that dies ends the WebDriver session (the engine ends the
// automation of a page whose process is gone), so after the kill this check
// reads the X windows and seeks in main with real X input.
test("a pop-out whose web process is killed reloads its page and follows main again", async () => {
  const user = freshUser();
  const session = await Session.start(user, []);
  const id = viewer.ids.video;
  const label = `panel-${id}-transcript`;
  let step = 'opening the transcript window';
  try {
    await signIn(session);
    const main = (await session.windowHandles())[0];
    await rememberPlayer(session);
    await navigate(session, `/session/${id}`);
    await session.waitFor('[data-video-slot] video', slow);
    const before = new Set(webProcesses(session));
    await session.click('[data-popout-button="transcript"]');
    const handle = await poll(
      async () => {
        const all = await session.invoke('plugin:window|get_all_windows');
        return all.ok && all.value.includes(label) ? session.switchToLabel(label) : null;
      },
      { what: 'the transcript window', ...slow },
    );
    const transcriptText = '[data-popout-page="transcript"] [data-surface="transcript"] p';
    await session.waitFor(transcriptText, slow);
    const started = webProcesses(session).filter((pid) => !before.has(pid));
    await session.switchTo(main);

    // Main on the left, the pop-out beside it, so a click on main lands there.
    const mainX = windowsTitled('Corvane')[0];
    const popX = windowsTitled(`Transcript — ${sessionTitle}`)[0];
    assert.ok(mainX && popX, 'the X windows of main and the pop-out');
    execFileSync('xdotool', ['windowmove', mainX.id, '0', '0']);
    execFileSync('xdotool', ['windowmove', popX.id, '1290', '0']);
    // The middle of the seek track: a click there moves main to the middle.
    const seekAt = await session.execute(
      `const r = document.querySelector('[data-seek-track]').getBoundingClientRect();
      return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
    );
    const videoBox = await session.execute(
      `const r = document.querySelector('[data-video-slot] video').getBoundingClientRect();
      return { left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom) };`,
    );

    step = 'marking the page before the kill';
    // The page at rest, then with a red square no reloaded page has.
    let rest;
    await poll(
      async () => {
        const next = capture(popX.id);
        const same = rest && difference(rest, next) === 0;
        rest = next;
        return same;
      },
      { what: 'the pop-out to be drawn at rest', ...slow },
    );
    await session.switchTo(handle);
    let victim = started.length === 1 ? started[0] : null;
    if (victim === null) {
      // More than one process started with the window: the busy one is its page's.
      const candidates = started.length ? started : webProcesses(session);
      const ticks = new Map(candidates.map((pid) => [pid, cpuTicks(pid)]));
      await session.execute('const until = Date.now() + 1500; while (Date.now() < until); return true;');
      victim = candidates.map((pid) => [pid, cpuTicks(pid) - ticks.get(pid)]).sort((a, b) => b[1] - a[1])[0][0];
    }
    await session.execute(`
      const mark = document.createElement('div');
      mark.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;background:rgb(255,0,0);z-index:2147483647';
      document.body.append(mark);
      return true;`);
    await poll(() => difference(rest, capture(popX.id)) > 0.5, { what: 'the red page on screen', ...slow });
    await session.switchTo(main);

    step = 'killing its web process';
    process.kill(victim, 'SIGKILL');
    // Reloaded: the same picture as before the mark, at the same place.
    let reloaded;
    await poll(
      () => {
        const next = capture(popX.id);
        // Settled: twice the same picture, the one from before the mark.
        const settled = reloaded && changedPixels(reloaded, next) === 0 && difference(rest, next) < 0.01;
        reloaded = next;
        return settled;
      },
      { what: 'the page to come back as it was', ...slow },
    ).catch((e) => {
      throw new Error(`${e.message} (killed ${victim} of ${JSON.stringify(started)})`);
    });
    assert.equal(windowsTitled(`Transcript — ${sessionTitle}`).length, 1, 'the window stays');

    // A seek rather than playing: it moves main's time without the sound
    // clock, which on a loaded machine now and then holds a fresh page's play.
    step = 'seeking in main with a real click';
    const mainBefore = capture(mainX.id);
    execFileSync('xdotool', ['mousemove', '--window', mainX.id, String(seekAt[0]), String(seekAt[1]), 'click', '1']);
    // Main moved: the ball is elsewhere in its video tile.
    await poll(() => changedPixels(mainBefore, capture(mainX.id), videoBox) > 50, {
      what: "main's video to move",
      ...slow,
    });
    // The words the page marks as spoken change the line of words and
    // nothing else: settled (no spinner turning), the rest as it was.
    const words = { top: 70, bottom: 140 };
    const below = { top: 150 };
    let last = reloaded;
    await poll(
      () => {
        const next = capture(popX.id);
        const settled = changedPixels(last, next) === 0;
        last = next;
        return settled && changedPixels(reloaded, next, words) > 50 && changedPixels(reloaded, next, below) < 20;
      },
      { what: 'the reloaded page to mark the words up to main', ...slow },
    );
    screenshotScreen('popout-reloaded-follows');
  } catch (error) {
    throw failedAt(step, error, 'popout-reload-failure-screen');
  } finally {
    await session.end().catch(() => {});
    user.cleanup();
  }
});
