// The instructor Kestrum page in the real window, against the stand-in's device
// mock. This web engine has no WebRTC: the preview shows why there is no
// picture, not a connection error, and recording works as it would with one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { poll, signIn, navigate, skipUnlessReady, startService, withProgram } from './harness.mjs';

skipUnlessReady({ service: true });

const instructor = { email: 'instructor@demo.corvane.test', password: 'Corvane-demo-1' };
const ROOM_101 = '0e570000-0000-4000-8000-000000000101';

let service;
before(async () => (service = await startService()));
after(() => service?.close());

const control = async (path, body) => {
  const res = await fetch(`${service.url}/__standin/kestrums${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(res.status, 200, `control ${path}`);
  return (await res.json()).data;
};
const bodyText = (session) => session.execute('return document.body.innerText');

test('the page lists the devices; Room 101 records without a live preview', async () => {
  await withProgram(async ({ start }) => {
    const session = await start();
    await session.waitFor('a[href="/login"]');
    await signIn(session, { user: instructor });
    await navigate(session, '/instructorkestrum');
    await poll(async () => (await session.execute('return document.querySelectorAll("[role=radio]").length')) === 6, {
      what: 'the device list',
    });
    const list = await bodyText(session);
    for (const name of ['Room 101', 'Room 12', 'Lab B', 'Studio', 'Annex', 'Hall'])
      assert.match(list, new RegExp(name));

    await session.click('//*[@role="radio"][contains(., "Room 101")]/td[2]');
    await session.click('//button[normalize-space()="Proceed"]');
    await poll(async () => (await bodyText(session)).includes("Live preview isn't available on this computer."), {
      what: 'the unavailable notice',
    });
    assert.doesNotMatch(await bodyText(session), /Lost connection to preview stream/);
    await session.screenshot('kestrum-preview-unavailable');

    await session.click('//button[normalize-space()="Start recording"]');
    await session.waitFor('button[aria-label="Pause recording"]');
    const device = (await control('')).devices.find((d) => d.id === ROOM_101);
    assert.equal(device.status, 'recording');
    await session.click('button[aria-label="Pause recording"]');
    await session.waitFor('button[aria-label="Resume recording"]');
    assert.equal((await control('')).devices.find((d) => d.id === ROOM_101).status, 'paused');
    await session.click('//button[normalize-space()="Stop recording"]');
    await session.click('//button[normalize-space()="End session"]');
    await poll(async () => (await bodyText(session)).includes('Recording is being processed'), { what: 'processing' });
    assert.equal((await control('')).devices.find((d) => d.id === ROOM_101).status, 'standby');
  });
});

test('a running recording of the instructor shows the dashboard banner, and its Stop ends it', async () => {
  await control(`/${ROOM_101}/give`, { email: instructor.email, title: 'Robin on the device' });
  await withProgram(async ({ start }) => {
    const session = await start();
    await session.waitFor('a[href="/login"]');
    await signIn(session, { user: instructor });
    await session.waitFor('[data-testid=active-kestrum-banner]');
    assert.match(await bodyText(session), /You have a Kestrum recording active/);
    await session.screenshot('kestrum-banner');
    await session.click('//button[normalize-space()="Stop recording"]');
    await session.click('//button[normalize-space()="End session"]');
    await poll(
      async () =>
        (await bodyText(session)).includes('Recording stopped. It will appear in your sessions once processed.'),
      { what: 'the stopped toast' },
    );
    assert.equal(
      await session.execute('return !!document.querySelector("[data-testid=active-kestrum-banner]")'),
      false,
    );
    assert.equal((await control('')).devices.find((d) => d.id === ROOM_101).status, 'standby');
  });
});
