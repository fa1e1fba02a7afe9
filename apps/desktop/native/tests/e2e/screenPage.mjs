// What the screen recording checks (X11 and Wayland) share: the page with its
// sound settings, the save dialog,
// the stand-in's stored upload as a file, and how far two pictures differ.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { navigate, poll, waitForPath } from './harness.mjs';

export const standinUploads = async (origin) => (await (await fetch(`${origin}/__standin/uploads`)).json()).data;

// Names the recording in the save dialog and saves it; the page goes to the dashboard.
export async function saveRecordingAs(session, title, wait) {
  await session.waitFor('//*[@role="dialog"]//label[normalize-space()="Session title"]', wait);
  const field = await session.execute(
    'return [...document.querySelectorAll("[role=dialog] label")].find((l) => l.textContent.trim() === "Session title")?.htmlFor',
  );
  await session.type(`[id="${field}"]`, title);
  await session.click('//*[@role="dialog"]//button[normalize-space()="Save recording"]');
  await waitForPath(session, '/dashboard');
}

// The one upload completed since `before` (ids), written to `work` as a WebM.
export async function storedUploadFile({ origin, work, before, wait }) {
  const done = await poll(
    async () => {
      const list = (await standinUploads(origin)).filter((u) => u.completed && !before.includes(u.id));
      return list.length ? list : null;
    },
    { what: 'a completed upload', ...wait },
  );
  assert.equal(done.length, 1, JSON.stringify(done));
  const bytes = Buffer.from(await (await fetch(`${origin}/__standin/uploads/${done[0].id}/bytes`)).arrayBuffer());
  const file = join(work, `${done[0].id}.webm`);
  writeFileSync(file, bytes);
  return file;
}

// Pixels that differ between two pictures (ImageMagick), a little fuzz for JPEG noise.
export const differingPixels = (a, b) =>
  Number.parseFloat(spawnSync('compare', ['-metric', 'AE', '-fuzz', '8%', a, b, 'null:'], { encoding: 'utf8' }).stderr);

// To /screen-record with system audio on and the microphone as asked.
// `whileOpen` runs with the settings dialog still open.
export async function openScreenRecordPage(session, { mic = false, whileOpen } = {}) {
  await navigate(session, '/screen-record');
  await waitForPath(session, '/screen-record');
  await session.click('//button[@aria-label="Recording settings"]');
  // Each switch sits in a label with its name.
  const switchPath = (name) => `//*[@role="dialog"]//label[.//span[normalize-space()="${name}"]]//*[@role="switch"]`;
  const switchOn = (name) =>
    session.execute(
      `const s = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       return s ? s.getAttribute('aria-checked') === 'true' : null;`,
      [switchPath(name)],
    );
  await poll(async () => (await switchOn('System audio')) !== null, { what: 'the settings switches' });
  // A click that lands while the dialog is still settling can be lost: one
  // that changed nothing within two seconds is given again.
  const turn = async (name, on) => {
    if ((await switchOn(name)) === on) return false;
    await poll(
      async () => {
        await session.click(switchPath(name));
        await poll(async () => (await switchOn(name)) === on, { what: name, timeoutMs: 2000 }).catch(() => {});
        return (await switchOn(name)) === on;
      },
      { what: `${name} ${on ? 'on' : 'off'}` },
    );
    return true;
  };
  const changed = [await turn('System audio', true), await turn('Microphone', mic)].some(Boolean);
  await whileOpen?.();
  await session.click(`//*[@role="dialog"]//button[normalize-space()="${changed ? 'Apply' : 'Cancel'}"]`);
  await poll(async () => !(await session.execute('return !!document.querySelector("[role=dialog], [role=alertdialog]")')), {
    what: 'the settings to close',
  });
}
