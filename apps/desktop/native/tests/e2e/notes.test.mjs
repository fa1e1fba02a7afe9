// The notes editor in the program users run: the demo student's session notes
// against the stand-in's collaboration server, a Node client as the other
// collaborator, and the server's sockets dropped and refused in between.
import { before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  test,
  poll,
  withProgram,
  startSignedIn,
  navigate,
  startService,
  startWindowManager,
  skipUnlessReady,
} from './harness.mjs';
import { connectCollab } from '../../../../../standin/src/collab/client.js';

skipUnlessReady({ service: true });

let service;
let stopWindowManager;
let room;
let clients = [];

before(async () => {
  service = await startService();
  stopWindowManager = await startWindowManager();
  const student = service.state.demo.student;
  room = [...service.state.sessions.values()].find((s) => s.userId === student.id && !s.deletedAt && !s.isShared).id;
});

// Each test starts from an empty document with no collaborator left over.
beforeEach(() => control('POST', '/reset'));
afterEach(() => {
  for (const c of clients) c.destroy();
  clients = [];
});

after(async () => {
  await stopWindowManager?.();
  await service?.close();
});

// The test controls sit at the stand-in's root, beside the API.
async function control(method, path, body) {
  const response = await fetch(`${new URL(service.url).origin}/__standin/collab${path}`, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  assert.ok(response.ok, `${method} ${path}: ${response.status}`);
  return response.json();
}

function nodeClient() {
  const origin = new URL(service.url);
  const client = connectCollab({
    url: `ws://${origin.host}/collaboration`,
    name: room,
    token: service.tokensFor(service.state.demo.student.id).accessToken,
  });
  clients.push(client);
  return client;
}

// A Node collaborator, synced, that has written `paragraph`.
async function collaboratorWrote(paragraph) {
  const client = nodeClient();
  await client.synced;
  client.appendParagraph(paragraph);
  return client;
}

const editor = '.note-editor-content';
const editorText = (session) =>
  session.execute('const e = document.querySelector(arguments[0]); return e ? e.innerText : null', [editor]);
const collabStatus = (session) =>
  session.execute(
    `const s = document.querySelector('[data-testid="collab-status"]');
    return s ? { status: s.getAttribute('data-status'), label: s.innerText.trim() } : null`,
  );
const until = (what, check, timeoutMs = 20000) => poll(check, { what, timeoutMs, intervalMs: 100 });
// The first sync waits behind the session page's own start-up work on the web
// process's main thread (the socket's open event, then the token read from the
// native store); a loaded two-core machine stretches that past 15 s. Bounded as
// the harness bounds the program's start, not as a speed target.
const FIRST_SYNC_MS = 60000;

// Signed in and on the session's page, with its notes editor drawn.
async function openNotes(start) {
  const session = await startSignedIn(start, { path: `/session/${room}` });
  await session.waitFor(editor);
  return session;
}

// Types at the end of the document, as the keyboard does.
async function typeAtEnd(session, text) {
  await session.click(`${editor} > :last-child`);
  await session.execute(
    `const e = document.querySelector(arguments[0]);
    const range = document.createRange();
    range.selectNodeContents(e.lastElementChild);
    range.collapse(false);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);`,
    [editor],
  );
  await session.type(editor, text);
}

test("the session's notes show a Node client's text and send what is typed in the window back", async () => {
  const other = await collaboratorWrote('From the Node client');
  await withProgram(async ({ start }) => {
    const session = await openNotes(start);
    await until(
      'the Node client text in the window',
      async () => /From the Node client/.test(await editorText(session)),
      FIRST_SYNC_MS,
    );
    await until('"Synced"', async () => (await collabStatus(session))?.status === 'connected');

    await typeAtEnd(session, ' and back from the window');
    await until('the typed text at the Node client', () => /From the Node client and back from the window/.test(other.text()));
    const dump = await control('GET', `/documents/${encodeURIComponent(room)}`);
    assert.match(dump.data.default, /From the Node client and back from the window/);

    // A collaborator's caret, drawn as a thin bar in the window.
    other.provider.setAwarenessField('user', { name: 'Robin', color: '#e11d48' });
    other.placeCaretInLastParagraph(4);
    await session.waitFor('.collaboration-carets__caret');
    await session.screenshot('notes-window-remote-caret');
  });
});

test('a dropped socket shows "Connecting..." or "Offline", and edits from both sides meet after reconnecting', async () => {
  const other = await collaboratorWrote('Before the drop');
  await withProgram(async ({ start }) => {
    const session = await openNotes(start);
    await until(
      '"Synced" with the server text',
      async () => {
        const s = await collabStatus(session);
        return s?.status === 'connected' && /Before the drop/.test(await editorText(session));
      },
      FIRST_SYNC_MS,
    );

    await control('PUT', '/refuse', { refuse: true });
    await control('POST', '/drop', { document: room });
    const away = await until('"Connecting..." or "Offline"', async () => {
      const s = await collabStatus(session);
      return s && ['connecting', 'disconnected'].includes(s.status) ? s : null;
    });
    assert.match(away.label, /^(Connecting\.\.\.|Offline)$/);
    await session.screenshot('notes-window-offline');

    // Both sides write while apart.
    await typeAtEnd(session, ' typed in the window while offline');
    other.appendParagraph('Written by the Node client meanwhile');
    assert.doesNotMatch(other.text(), /while offline/);

    await control('PUT', '/refuse', { refuse: false });
    await until(
      'the window text at the Node client',
      () => /typed in the window while offline/.test(other.text()),
      60000,
    );
    await until(
      'the Node client text in the window',
      async () => /Written by the Node client meanwhile/.test(await editorText(session)),
      60000,
    );
    await until('"Synced" again', async () => (await collabStatus(session))?.status === 'connected', 60000);
    const text = await editorText(session);
    assert.equal(text.match(/typed in the window while offline/g)?.length, 1, 'the offline edit arrives once');
    await session.screenshot('notes-window-caught-up');
  });
});

// KaTeX's fonts come from the application's own files and the picture from a
// data address, both under the window's page policy.
test('a formula and a described picture from the shared document draw in the window', async () => {
  const png =
    'iVBORw0KGgoAAAANSUhEUgAAAGAAAAAwCAIAAABhdOiYAAAAf0lEQVR4nO3QMQqAMBREwZzLs3llIY29N4hICNmPA1u+YpnW+22Dte0PwgcIECBAgIIHqBrQeVyvAwQIECBAgAABAgQI0CzQalBAgAABKgW0+hAgQIAAAfox0Nce0G6g6j0gQIAAAQruAQGaBEo7lNYDAgQIEKDgHhAgQIB29g9xyPlPRNsQaQAAAABJRU5ErkJggg==';
  const text = (value) => ({ type: 'text', text: value });
  await control('PUT', `/documents/${encodeURIComponent(room)}`, {
    document: {
      type: 'doc',
      content: [
        { type: 'paragraph', content: [text('Speed: '), { type: 'inlineMath', attrs: { latex: 'v = \\frac{dx}{dt}' } }] },
        { type: 'blockMath', attrs: { latex: '\\int_0^1 x^2\\,dx = \\tfrac13' } },
        { type: 'image', attrs: { src: `data:image/png;base64,${png}`, alt: 'A chart of the speeds' } },
      ],
    },
  });
  await withProgram(async ({ start }) => {
    const session = await startSignedIn(start);
    await session.execute(
      `window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));`,
    );
    await navigate(session, `/session/${room}`);
    await session.waitFor(`${editor} .katex`);
    const drawn = await session.executeAsync(
      `const [root, done] = arguments;
      const picture = () => document.querySelector(root + ' img[alt="A chart of the speeds"]');
      const until = Date.now() + 20000;
      const check = async () => {
        await document.fonts.ready;
        const img = picture();
        const katexFonts = [...document.fonts].filter((f) => f.family.replace(/"/g, '').startsWith('KaTeX') && f.status === 'loaded');
        if ((img && img.complete && img.naturalWidth && katexFonts.length) || Date.now() > until) {
          done({
            formulas: document.querySelectorAll(root + ' .katex').length,
            picture: img ? [img.naturalWidth, img.naturalHeight] : null,
            katexFonts: katexFonts.length,
            violations: window.__violations,
          });
        } else setTimeout(check, 100);
      };
      check();`,
      [editor],
    );
    assert.deepEqual(
      { ...drawn, katexFonts: drawn.katexFonts > 0 },
      { formulas: 2, picture: [96, 48], katexFonts: true, violations: [] },
    );
    await session.screenshot('notes-window-formula-picture');
  });
});

// The dialog asking before unsynced notes go, and a press on one of its buttons.
const askedToLeave = (session) =>
  session.execute(
    `return [...document.querySelectorAll('[role=alertdialog],[role=dialog]')].some((d) => d.textContent.includes('Leave with unsynced notes?'))`,
  );
const answer = (session, button) =>
  session.execute(
    `const b = [...document.querySelectorAll('[role=alertdialog] button,[role=dialog] button')].find((b) => b.textContent.trim() === arguments[0]);
    b?.click();
    return !!b;`,
    [button],
  );

// Synced with a Node client's paragraph, then cut off from the server.
async function offlineWith(session, paragraph) {
  await until(
    '"Synced" with the server text',
    async () => (await collabStatus(session))?.status === 'connected' && paragraph.test(await editorText(session)),
    FIRST_SYNC_MS,
  );
  await control('PUT', '/refuse', { refuse: true });
  await control('POST', '/drop', { document: room });
  await until('"Connecting..." or "Offline"', async () =>
    ['connecting', 'disconnected'].includes((await collabStatus(session))?.status),
  );
}

// The page's own history.back() (not a router navigation) away from unsynced
// notes: "Stay" keeps the page and the edit, which reaches the server later.
test('Stay after a history step the router did not start keeps the notes page and the unsynced edit', async () => {
  const other = await collaboratorWrote('Before going offline');
  await withProgram(async ({ start }) => {
    const session = await openNotes(start);
    await offlineWith(session, /Before going offline/);
    await typeAtEnd(session, ' kept through Stay');
    await session.execute('history.back()');
    await until('the unsynced-notes question', () => askedToLeave(session));
    assert.ok(await answer(session, 'Stay'));
    await until('the notes page with the edit', async () => {
      const path = await session.execute('return location.pathname');
      return path === `/session/${room}` && /kept through Stay/.test((await editorText(session)) ?? '');
    });
    // Still the same page, not one loaded again: the question goes (once its closing has run) and the tile is there.
    await until('the question to go', async () => !(await askedToLeave(session)));
    await session.screenshot('notes-window-stay-after-history-back');
    await control('PUT', '/refuse', { refuse: false });
    await until('the kept edit at the Node client', () => /Before going offline kept through Stay/.test(other.text()), 60000);
  });
});

// Popping the notes out while offline: the question first, then the pop-out
// starts with every edit main held, its selection toolbar proofreads in place,
// and all of it reaches the server once it accepts again.
test('popping out unsynced notes asks, and the pop-out carries the edits and proofreads in place', async () => {
  const other = await collaboratorWrote('Before the pop-out');
  await withProgram(async ({ start }) => {
    const session = await openNotes(start);
    const main = (await session.windowHandles())[0];
    await offlineWith(session, /Before the pop-out/);
    // Enter (the driver's key code) starts the paragraph to proofread.
    await typeAtEnd(session, ' typed offline\uE007teh cell divides');
    await until('both offline edits in main', async () => /typed offline[\s\S]*teh cell divides/.test(await editorText(session)));

    await session.click('[data-popout-button="notes"]');
    await until('the unsynced-notes question', () => askedToLeave(session));
    assert.ok(await answer(session, 'Leave anyway'));
    const label = `panel-${room}-notes`;
    await session.switchToLabel(label);
    await session.waitFor(`[data-popout-page="notes"] ${editor}`, { timeoutMs: FIRST_SYNC_MS });
    await until(
      'the offline edits in the pop-out',
      async () => /Before the pop-out typed offline[\s\S]*teh cell divides/.test((await editorText(session)) ?? ''),
      30000,
    );
    assert.match((await collabStatus(session))?.status ?? '', /^(connecting|disconnected)$/);

    // Proofread the last paragraph from the selection toolbar, selected as
    // the keyboard does (Shift+Home from its end).
    await typeAtEnd(session, '\uE008\uE011');
    const bar = '//*[@role="toolbar"][@aria-label="Text selection toolbar"]';
    await session.waitFor(bar).catch(async (error) => {
      const seen = await session.execute('return [getSelection().toString(), document.activeElement?.className]');
      await session.screenshot('notes-popout-no-selection-toolbar');
      throw new Error(`${error.message}; selection and focus: ${JSON.stringify(seen)}`);
    });
    await session.click(`${bar}//button[normalize-space()="Writing tools" or @aria-label="Writing tools"]`);
    await session.click('//*[@role="menu"][@aria-label="Writing tools"]//*[normalize-space()="Proofread"]');
    await session.click('//button[normalize-space()="Accept"]');
    await until('the corrected text in place', async () => {
      const text = (await editorText(session)) ?? '';
      return /The cell divides\./.test(text) && !/teh cell/.test(text);
    });
    await session.screenshot('notes-popout-proofread-offline');

    await control('PUT', '/refuse', { refuse: false });
    await until(
      'the pop-out edits at the Node client',
      () => /Before the pop-out typed offline/.test(other.text()) && /The cell divides\./.test(other.text()),
      60000,
    );
    assert.doesNotMatch(other.text(), /teh cell/);
    await session.switchTo(main);
  });
});
