import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

const startSh = fileURLToPath(new URL("../start.sh", import.meta.url));

function run(args) {
  const child = spawn(startSh, args, { stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  let err = "";
  child.stdout.on("data", (d) => (out += d));
  child.stderr.on("data", (d) => (err += d));
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  return { child, exited, out: () => out, err: () => err };
}

test("start.sh listens on the given port, prints a demo sign-in and answers curl-style requests", async (t) => {
  const p = run(["--port", "0"]);
  t.after(() => p.child.kill("SIGTERM"));
  // A bounded wait for the banner: generous, as a loaded machine may take seconds to start node.
  const until = Date.now() + 30_000;
  while (!/password\s+\S+\n/.test(p.out()) && p.child.exitCode === null && Date.now() < until)
    await new Promise((r) => setTimeout(r, 25));
  const base = /listening on (\S+)/.exec(p.out())?.[1];
  assert.ok(base, `no address printed: ${p.out()} ${p.err()}`);
  assert.match(p.out(), /student@demo\.corvane\.test/);
  assert.match(p.out(), /password\s+\S+/);
  const res = await fetch(`${base}/self/sessions`);
  assert.equal(res.status, 401);
  assert.equal((await res.json()).status, "error");
  p.child.kill("SIGTERM");
  assert.equal(await p.exited, 0);
});

test("start.sh refuses bad arguments with a usage line", async () => {
  for (const args of [["--port", "x"], ["--host", "0.0.0.0"], ["--base-path", "/../etc"], ["--bogus"]]) {
    const p = run(args);
    assert.equal(await p.exited, 2, args.join(" "));
    assert.match(p.err(), /usage:/);
  }
});
