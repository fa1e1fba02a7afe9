// The recording commands from the real page: raw bytes of a recording file,
// the capture-source list with thumbnails, system-audio events as bytes, and
// the screen-recording failure record.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Session, freshUser, poll, skipUnlessReady } from './harness.mjs';

skipUnlessReady();

// The test run's audio server, found again although the user is fresh.
const pulseSocket = process.env.XDG_RUNTIME_DIR ? join(process.env.XDG_RUNTIME_DIR, 'pulse', 'native') : '';
const hasPulse = pulseSocket && existsSync(pulseSocket);

let user;
let session;

before(async () => {
  user = freshUser();
  if (hasPulse) user.env.PULSE_SERVER = `unix:${pulseSocket}`;
  const recordings = join(user.env.XDG_DATA_HOME, 'com.corvane.desktop', 'recordings');
  mkdirSync(recordings, { recursive: true });
  writeFileSync(join(recordings, 'rec-1.mov'), Buffer.from('0123456789'));
  session = await Session.start(user);
  await poll(() => session.execute('return document.body && document.body.dataset.ready === "yes"'), {
    what: 'the test page',
  });
});

after(async () => {
  await session?.end();
  user?.cleanup();
});

// Runs `body` (an async function body using `bridge`) in the page.
const inPage = (body, args) => session.inPage(body, args);

test('a recording file is read in pieces as raw bytes', async () => {
  const got = await inPage(`
    const bytes = await bridge.invoke('read_recording_chunk', { recordingId: 'rec-1', offset: 2, length: 5 });
    return { buffer: bytes instanceof ArrayBuffer, text: new TextDecoder().decode(bytes) };`);
  assert.deepEqual(got, { buffer: true, text: '23456' });
  const list = await inPage(`return await bridge.invoke('list_recording_files', {});`);
  assert.equal(list.length, 1);
  assert.deepEqual(Object.keys(list[0]), ['recordingId', 'fileSizeBytes', 'modifiedMs']);
  assert.equal(list[0].fileSizeBytes, 10);
});

test('the capture sources are the screen and other programs, with thumbnails', async () => {
  const sources = await inPage(`return await bridge.invoke('list_capture_sources', {});`);
  assert.ok(Array.isArray(sources), JSON.stringify(sources));
  assert.equal(sources[0].name.startsWith('Screen 1'), true);
  assert.equal(sources[0].sourceType, 'screen');
  assert.match(sources[0].thumbnail, /^data:image\/jpeg;base64,[A-Za-z0-9+/]+=*$/);
  assert.equal(sources.filter((s) => s.name === 'Corvane').length, 0, 'our own window is not a source');
});

test('a native screen recording fails with its record', async () => {
  const got = await inPage(`
    try {
      await bridge.invoke('start_screen_recording', {
        options: { recordingId: 'rec-2', sourceId: 'monitor-1', systemAudio: true }, preview: '__CHANNEL__:1' });
      return 'started';
    } catch (e) { return e; }`);
  assert.deepEqual(got, { kind: 'failed', message: 'Native screen recording is only supported on macOS' });
  assert.equal(await inPage(`return await bridge.invoke('screen_recording_active', {});`), null);
});

test('system audio arrives as one configuration and then sample buffers as bytes', { skip: !hasPulse }, async () => {
  const got = await inPage(`
    const seen = { configs: [], buffers: 0, allBytes: true, smallest: Infinity };
    await bridge.listen('system-audio-config', (e) => seen.configs.push(e.payload ?? e));
    await bridge.listen('system-audio-data', (e) => {
      const p = e.payload ?? e;
      seen.buffers += 1;
      seen.allBytes = seen.allBytes && p instanceof ArrayBuffer;
      if (p instanceof ArrayBuffer) seen.smallest = Math.min(seen.smallest, p.byteLength / 4);
    });
    await bridge.invoke('start_system_audio', {});
    const until = performance.now() + 10000;
    while (seen.buffers < 10 && performance.now() < until) await new Promise((r) => setTimeout(r, 50));
    await bridge.invoke('stop_system_audio', {});
    return seen;`);
  assert.equal(got.configs.length, 1, JSON.stringify(got));
  assert.ok(got.configs[0].sampleRate > 0 && got.configs[0].channels > 0, JSON.stringify(got.configs[0]));
  assert.ok(got.buffers >= 10, JSON.stringify(got));
  assert.equal(got.allBytes, true);
  assert.ok(got.smallest >= 256, JSON.stringify(got));
});
