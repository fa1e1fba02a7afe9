// Ending the program, and what survives a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { Session, freshUser, poll, windowsTitled, pidOfWindow, alive, program, skipUnlessReady } from './harness.mjs';

skipUnlessReady();

const ready = 'return document.body && document.body.dataset.ready === "yes"';

test('closing the window ends the program, and web storage survives the restart', async () => {
  const user = freshUser();
  try {
    const first = await Session.start(user);
    await poll(() => first.execute(ready), { what: 'the test page' });
    await first.command('POST', '/execute/async', {
      script: `const done = arguments[0];
        localStorage.setItem('cv-e2e', 'kept');
        const open = indexedDB.open('cv-e2e', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('things');
        open.onsuccess = () => {
          const tx = open.result.transaction('things', 'readwrite');
          tx.objectStore('things').put('stored', 'key');
          tx.oncomplete = () => { open.result.close(); done(true); };
        };`,
      args: [],
    });
    const [win] = await poll(() => {
      const w = windowsTitled('Corvane');
      return w.length ? w : null;
    }, { what: 'the window' });
    const pid = pidOfWindow(win.id);
    assert.ok(pid, 'the window names its process');
    await first.command('DELETE', '/window').catch(() => {});
    await poll(() => !alive(pid), { what: 'the program to end' });
    await first.end();

    const second = await Session.start(user);
    try {
      await poll(() => second.execute(ready), { what: 'the test page again' });
      assert.equal(await second.execute("return localStorage.getItem('cv-e2e')"), 'kept');
      const stored = await second.command('POST', '/execute/async', {
        script: `const done = arguments[0];
          const open = indexedDB.open('cv-e2e', 1);
          open.onsuccess = () => {
            const get = open.result.transaction('things').objectStore('things').get('key');
            get.onsuccess = () => done(get.result);
            get.onerror = () => done(null);
          };
          open.onerror = () => done(null);`,
        args: [],
      });
      assert.equal(stored, 'stored');
    } finally {
      await second.end();
    }
  } finally {
    user.cleanup();
  }
});

test('a termination signal ends the program with code 0', async () => {
  const user = freshUser();
  try {
    const child = spawn(program, [], { env: user.env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr = (stderr + d).slice(-4000)));
    let ended = null;
    const exited = new Promise((resolve) =>
      child.on('exit', (code, signal) => {
        ended = signal ?? code;
        resolve(ended);
      }),
    );
    // Its own window: one left by a failed test before must not be taken for it.
    // A program that ends first says so at once, with what it wrote.
    let seen = [];
    await poll(
      () => {
        if (ended !== null) return true;
        seen = windowsTitled('Corvane').map((w) => ({ id: w.id, pid: pidOfWindow(w.id) }));
        return seen.some((w) => w.pid === child.pid);
      },
      { what: 'the window' },
    ).catch((e) => {
      throw new Error(`${e.message}; windows titled Corvane: ${JSON.stringify(seen)}, program ${child.pid}; it wrote: ${stderr}`);
    });
    assert.equal(ended, null, `the program ended before its window; it wrote: ${stderr}`);
    child.kill('SIGTERM');
    assert.equal(await exited, 0);
  } finally {
    user.cleanup();
  }
});
