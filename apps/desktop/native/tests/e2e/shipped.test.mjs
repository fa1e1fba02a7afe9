// The program users run (and the package installs) cannot be driven: started
// by WebKitWebDriver with --automation, as every real-window check starts its
// test build, it says it ignores the switch and no session comes up, while the
// test build, built from the same objects, gives one at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { alive, freshUser, poll, program, skipUnlessReady } from './harness.mjs';

skipUnlessReady();
const testBuild = process.env.CORVANE_TEST_BUILD;
const ignoredText = '--automation is ignored: only the test build of this program can be driven';

// Asks a WebKitWebDriver of its own for a session of `binary` with
// --automation; answers whether one came up and what the program printed.
async function askForSession(user, binary, { waitMs }) {
  const stderr = join(user.home, 'program-stderr');
  const pidFile = join(user.home, 'program-pid');
  const script = join(user.home, 'program.sh');
  writeFileSync(script, `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${binary}' "$@" 2>>'${stderr}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(stderr, '');
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: user.env, stdio: 'ignore' });
  try {
    const base = `http://127.0.0.1:${port}`;
    await poll(async () => (await fetch(`${base}/status`)).ok, { what: 'the WebDriver service' });
    const printed = () => readFileSync(stderr, 'utf8');
    const request = fetch(`${base}/session`, {
      method: 'POST',
      body: JSON.stringify({
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: script, args: ['--automation'] } } },
      }),
      signal: AbortSignal.timeout(waitMs),
    })
      .then(async (r) => ({ ok: r.ok, body: await r.json() }))
      .catch((e) => ({ ok: false, body: String(e) }));
    const answer = await request;
    // What the program printed once it stands (the switches are read at its start).
    await poll(() => !existsSync(pidFile) || printed().length > 0 || answer.ok, { what: 'the program to start' });
    return { session: answer.ok ? answer.body.value.sessionId : null, answer, printed: printed() };
  } finally {
    driver.kill();
    await new Promise((r) => (driver.exitCode !== null ? r() : driver.once('exit', r)));
    // A program no session holds is not the driver's to end.
    const pid = existsSync(pidFile) ? Number(readFileSync(pidFile, 'utf8')) : 0;
    if (pid && alive(pid)) {
      process.kill(pid, 'SIGTERM');
      await poll(() => !alive(pid), { what: 'the program to end' });
    }
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

test('the program users run takes no --automation; its test build does', async () => {
  assert.ok(testBuild, 'CORVANE_TEST_BUILD names the test build');
  // First the test build: the way of asking does give a session.
  const first = freshUser();
  try {
    const driven = await askForSession(first, testBuild, { waitMs: 120_000 });
    assert.ok(driven.session, `the test build gives a session: ${JSON.stringify(driven.answer.body)}`);
    assert.doesNotMatch(driven.printed, /--automation is ignored/);
  } finally {
    first.cleanup();
  }
  const user = freshUser();
  user.env.CORVANE_TEST_SAVE_PATH = join(user.home, 'scripted.txt');
  try {
    const shipped = await askForSession(user, program, { waitMs: 30_000 });
    assert.equal(shipped.session, null, `no session of the program users run: ${JSON.stringify(shipped.answer)}`);
    assert.match(shipped.printed, new RegExp(ignoredText.replace(/[-:]/g, '\\$&')));
  } finally {
    user.cleanup();
  }
});
