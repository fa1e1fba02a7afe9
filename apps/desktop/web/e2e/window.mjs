// Drives the built desktop program through WebKitWebDriver: its main window
// boots the embedded page to the signed-out welcome page, whose theme script,
// module, style sheet and fonts all load under the release policy. Needs a display (scripts/with-services.sh).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { finish, test } from "./harness.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const root = resolve(web, "../../..");
// The test build: the program users run, with the automation hook this drives it by.
const program = process.env.CORVANE_BINARY || join(root, "build/apps/desktop/native/test-build/corvane");
const shots = join(web, "test-results", "screens");

if (!existsSync(program)) {
  console.log(`no desktop program at ${program}; build it first`);
  process.exit(1);
}

const freePort = () =>
  new Promise((ok) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });

async function poll(what, probe, { timeoutMs = 60000, everyMs = 100 } = {}) {
  const end = performance.now() + timeoutMs;
  let last;
  while (performance.now() < end) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((r) => setTimeout(r, everyMs));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

const home = await mkdtemp(join(tmpdir(), "corvane-window-"));
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, "data"),
  XDG_CONFIG_HOME: join(home, "config"),
  XDG_CACHE_HOME: join(home, "cache"),
};
const port = await freePort();
const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "inherit", "inherit"] });
const base = `http://127.0.0.1:${port}`;

// The display's picture from the X server: without compositing (no GPU) the
// driver's screenshot command can wait minutes for a paint an idle page never makes.
async function screenshot(name) {
  await mkdir(shots, { recursive: true });
  execFileSync("import", ["-window", "root", join(shots, name)]);
}

async function wd(method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

let session = null;
let lightBackground = null;
try {
  await poll("the driver", async () => (await fetch(`${base}/status`)).ok);
  const created = await wd("POST", "/session", {
    capabilities: {
      alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: ["--automation"] } },
    },
  });
  session = created.sessionId;
  const run = (script, args = []) => wd("POST", `/session/${session}/execute/sync`, { script, args });
  const page = () =>
    run(`
      const heading = document.querySelector("h1");
      const body = getComputedStyle(document.body);
      return {
        href: location.href,
        heading: heading ? heading.textContent : null,
        dark: document.documentElement.classList.contains("dark"),
        background: body.backgroundColor,
        font: body.fontFamily,
        sheets: document.styleSheets.length,
        fonts: [...document.fonts].filter((f) => f.status === "error").length,
      };`);

  await test("the main window boots to the themed welcome page", async () => {
    const state = await poll("the welcome page", async () => {
      const s = await page();
      return s.heading && /Welcome to/.test(s.heading) ? s : null;
    });
    assert.match(state.href, /^cvapp:\/\/localhost\//);
    assert.ok(state.sheets >= 1, "the style sheet loaded");
    assert.match(state.font, /Manrope/);
    lightBackground = state.background;
    await screenshot("window-welcome-light.png");
  });

  await test("the inline theme script runs under the release policy", async () => {
    await run(`localStorage.setItem("cv-theme", "dark"); return true;`);
    await wd("POST", `/session/${session}/refresh`, {});
    const state = await poll("the dark welcome page", async () => {
      const s = await page();
      return s.heading && s.dark ? s : null;
    });
    // Only the inline script sets the class at load, so it ran by its hash.
    assert.equal(state.dark, true);
    assert.notEqual(state.background, lightBackground, "the dark tokens apply");
    const fontsOk = await run(
      `return document.fonts.ready.then(() => [...document.fonts].every((f) => f.status !== "error"))`,
    );
    assert.ok(fontsOk !== false, "no font failed to load");
    await screenshot("window-welcome-dark.png");
  });
} finally {
  if (session) await wd("DELETE", `/session/${session}`).catch(() => {});
  driver.kill();
  await rm(home, { recursive: true, force: true });
}

finish();
