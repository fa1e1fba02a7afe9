// The settings dialog in the real window: App Zoom zooms the window and is kept
// under "cv-zoom", and a reading voice preview plays from the stand-in. Also the
// invitation spreadsheet worker, which must start and read a workbook under the
// application's own origin.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { poll, navigate, startSignedIn, startViewerService, skipUnlessReady, withProgram } from './harness.mjs';

skipUnlessReady({ service: true });

const repo = join(import.meta.dirname, '../../../../..');
const XLSX = createRequire(join(repo, 'apps/desktop/web/package.json'))('@e965/xlsx');
const instructor = { email: 'instructor@demo.corvane.test', password: 'Corvane-demo-1' };

let viewer;
before(async () => (viewer = await startViewerService()));
after(() => viewer?.stop());

const zoomFactor = (session) =>
  session.execute('return document.documentElement.style.getPropertyValue("--app-zoom-factor")');

async function press(session, key) {
  await session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
  });
  await session.command('DELETE', '/actions');
}

async function openCustomisation(session) {
  await session.click('[data-tour="sidebar-settings"]');
  await session.waitFor('[data-testid="settings-dialog"]');
  await session.click('[data-tour="settings-tab-customisation"]');
  await session.waitFor('[data-testid="settings-pane"][aria-label="Customization"]');
}

test('App Zoom in Customization zooms the window and is kept under "cv-zoom"', async () => {
  await withProgram(async ({ start }) => {
    const session = await startSignedIn(start);
    await poll(async () => (await zoomFactor(session)) === '1', { what: 'the start level applied' });
    const width = await session.execute('return window.innerWidth');

    await openCustomisation(session);
    await session.click('button[aria-label="App zoom"]');
    await session.click('//*[@role="option"][normalize-space()="125%"]');
    await poll(async () => (await zoomFactor(session)) === '1.25', { what: 'the window at 125 %' });
    const stored = JSON.parse(await session.execute('return localStorage.getItem("cv-zoom")'));
    assert.equal(stored.state.zoomLevel, 125);
    // The whole view is scaled, not only the page's text.
    await poll(async () => Math.abs((await session.execute('return window.innerWidth')) - width / 1.25) <= 2, {
      what: `about ${width / 1.25} CSS px across`,
    });
    assert.match(await session.execute('return document.querySelector("button[aria-label=\\"App zoom\\"]").textContent'), /125%/);
    await session.screenshot('settings-zoom-125');

    // Back to 100 %, by keyboard: once zoomed, the driver's pointer click did not open the list.
    await session.execute('document.querySelector("button[aria-label=\\"App zoom\\"]").focus()');
    await press(session, '\uE015');
    const highlighted = () =>
      session.execute('const o = document.querySelector("[role=option][data-highlighted]"); return o && o.textContent');
    await poll(async () => (await highlighted()) === '125%', { what: 'the list open at 125%' });
    for (let i = 0; i < 6 && (await highlighted()) !== '100%'; i++) await press(session, '\uE013');
    assert.equal(await highlighted(), '100%');
    await press(session, '\uE007');
    await poll(async () => (await zoomFactor(session)) === '1', { what: 'the window back at 100 %' });
    assert.equal(JSON.parse(await session.execute('return localStorage.getItem("cv-zoom")')).state.zoomLevel, 100);
    assert.ok(Math.abs((await session.execute('return window.innerWidth')) - width) <= 2);
  });
});

test("a reading voice preview on an audio session plays from the stand-in's address", async () => {
  await withProgram(async ({ start }) => {
    const session = await startSignedIn(start);
    // Previews play from elements never put in the page: remember each one started.
    await session.execute(`
      const play = HTMLMediaElement.prototype.play;
      window.__started = [];
      HTMLMediaElement.prototype.play = function (...a) { window.__started.push(this); return play.apply(this, a); };
      return true;`);
    await navigate(session, `/session/${viewer.ids.audio}`);
    await session.waitFor('[data-session-viewer] [data-playback-time]');

    await openCustomisation(session);
    await session.waitFor('[data-testid="reading-voice-card"]');
    await session.click('//*[@data-testid="reading-voice-card"]//button[normalize-space()="Change voice"]');
    await session.click('//button[@aria-label="Preview Original audio"]');

    const sample = `${process.env.CORVANE_SERVICE_ORIGIN}/api/__voice-sample/default/`;
    const heard = await poll(
      () =>
        session.execute(
          `const m = window.__started.find((e) => e.currentSrc.startsWith(arguments[0]));
           return m && (m.played.length > 0 || m.currentTime > 0 || m.ended)
             ? { src: m.currentSrc, played: m.played.length, error: m.error && m.error.code }
             : null;`,
          [sample],
        ),
      { what: `a preview playing from ${sample}` },
    );
    assert.equal(new URL(heard.src).origin, process.env.CORVANE_SERVICE_ORIGIN);
    assert.equal(heard.error, null);
    await session.screenshot('settings-voice-preview');
  });
});

// Thirteen invitees, as a teacher's spreadsheet would hold them.
function inviteWorkbook() {
  const rows = [['First Name', 'Last Name', 'Email Address']];
  for (let i = 1; i <= 13; i++) rows.push([`First${i}`, `Last${i}`, `student${i}@school.test`]);
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), 'Students');
  return Buffer.from(XLSX.write(book, { type: 'buffer', bookType: 'xlsx' })).toString('base64');
}

// No shipped page mounts the bulk invitation dialog yet, so this starts the very
// worker file the shipped library code names, from the page, and gives it a workbook.
test('the spreadsheet worker starts under the application origin and reads a workbook', async () => {
  await withProgram(async ({ start }) => {
    const session = await startSignedIn(start, { user: instructor });
    const answer = await session.inPage(
      `const assets = new URL('/assets/', location.href).href;
       // From the page's own scripts, follow the chunks they name until one names the worker.
       const queue = Array.from(document.scripts, (e) => e.src).filter((src) => src.startsWith(assets));
       const seen = new Set(queue);
       let file = null;
       while (!file && queue.length > 0 && seen.size < 400) {
         const response = await fetch(queue.shift()).catch(() => null);
         if (!response || !response.ok) continue;
         const text = await response.text();
         const named = /sheetWorker-[\\w-]+\\.js/.exec(text);
         if (named) file = named[0];
         for (const [name] of text.matchAll(/[\\w-]+\\.js/g)) {
           const next = assets + name;
           if (!seen.has(next)) { seen.add(next); queue.push(next); }
         }
       }
       if (!file) return { origin: location.protocol, file };
       const worker = new Worker(assets + file, { type: 'module', name: 'spreadsheet' });
       const ask = (request, transfer = []) => new Promise((resolve) => {
         worker.onmessage = (e) => resolve(e.data);
         worker.onerror = (e) => resolve({ ok: false, message: 'worker error: ' + (e.message || e.type) });
         worker.postMessage(request, transfer);
       });
       const bytes = Uint8Array.from(atob(args[0]), (c) => c.charCodeAt(0));
       const read = await ask({ kind: 'read', bytes: bytes.buffer }, [bytes.buffer]);
       const template = await ask({ kind: 'template' });
       worker.terminate();
       return {
         origin: location.protocol,
         file,
         read,
         template: template.ok ? { ok: true, head: Array.from(template.bytes.slice(0, 2)) } : template,
       };`,
      [inviteWorkbook()],
    );
    assert.ok(answer.file, `no page script names the spreadsheet worker (${answer.origin})`);
    assert.doesNotMatch(answer.origin, /^https?:/, 'the page runs under the application origin');
    assert.equal(answer.read.ok, true, JSON.stringify(answer.read));
    assert.equal(answer.read.result.hasSheet, true);
    assert.equal(answer.read.result.records.length, 13);
    assert.deepEqual(answer.read.result.records[12], {
      firstName: 'First13',
      lastName: 'Last13',
      email: 'student13@school.test',
    });
    // The template it writes is a zip (an .xlsx file).
    assert.deepEqual(answer.template, { ok: true, head: [0x50, 0x4b] });
  });
});
