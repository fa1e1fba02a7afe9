// Pieces the Chromium suites share: their start-up and teardown, a small test
// runner, bounded polls and a stand-in of the desktop shell's injected object.
//
// A suite starts with
//
//   const suite = await startSuite({ folder: "dist-e2e" });
//   try { ... suite.browser, suite.ui.url, suite.standin ... } finally { await suite.close(); }
//
// startSuite options, all optional:
//   folder   a built folder under apps/desktop/web, served under the release policy;
//            without it no page server starts (suite.ui is null)
//   page     what addresses naming no file get ("index.html")
//   build    build `folder` first, for this run's stand-in: the API under /api and the
//            stand-in's collaboration address (fixed at build time); { env, args } add to it
//   proxy    prefixes the page server forwards to the stand-in (["/api/"])
//   sockets  admit the stand-in's ws:// origin in the page policy (collaboration, speech)
//   args     Chromium arguments beside ARGS; dropArgs: ones of ARGS to leave out
//   standin  options for startStandin, or false for no stand-in
// close() closes the browser, the page server and the stand-in, in that order; a suite's
// own leftovers (contexts, socket clients, temporary folders) go before it.
import { execFileSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "./server.mjs";

export const WEB = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export const CHROMIUM = process.env.CHROMIUM_PATH || "/usr/bin/chromium";
export const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export const launchChromium = (extra = [], drop = []) =>
  chromium.launch({ executablePath: CHROMIUM, args: [...ARGS.filter((a) => !drop.includes(a)), ...extra] });

export async function startSuite({
  folder,
  page = "index.html",
  build,
  proxy = ["/api/"],
  sockets = false,
  args = [],
  dropArgs = [],
  standin: standinOptions = {},
} = {}) {
  const opened = [];
  const close = async () => {
    let failure;
    while (opened.length)
      await opened
        .pop()()
        .catch((error) => (failure ??= error));
    if (failure) throw failure;
  };
  try {
    let standin = null;
    if (standinOptions !== false) {
      // Loaded here so suites without a stand-in do not pull it in.
      const { startStandin } = await import("../../../../standin/src/index.js");
      standin = await startStandin({ onError: (e) => console.warn("stand-in:", e), ...standinOptions });
      opened.push(() => standin.close());
    }
    if (build) {
      if (!folder) throw new Error("build needs a folder");
      const { env: given = {}, args: buildArgs = [] } = build === true ? {} : build;
      // A function gets the running stand-in, for addresses known only now.
      const env = typeof given === "function" ? given(standin) : given;
      const collab = standin ? { VITE_COLLAB_SERVER_URL: `ws://127.0.0.1:${standin.port}/collaboration` } : {};
      // Suites run side by side, each building its own folder: Vite's one-build-per-mode lock would refuse them.
      const viteArgs = ["vite", "build", "--outDir", folder, "--emptyOutDir", "--logLevel", "warn", "--bypass-lock"];
      execFileSync("npx", [...viteArgs, ...buildArgs], {
        cwd: WEB,
        stdio: "inherit",
        env: { ...process.env, VITE_API_BASE_URL: "/api", ...collab, ...env },
      });
    }
    let ui = null;
    if (folder) {
      const api = standin && new URL(standin.url);
      ui = await serveFolder(join(WEB, folder), page, {
        proxy: api && proxy.length ? { prefix: proxy, host: api.hostname, port: Number(api.port) } : undefined,
        connect: api && sockets ? [`ws://${api.host}`] : [],
      });
      opened.push(() => ui.close());
    }
    const browser = await launchChromium(args, dropArgs);
    opened.push(() => browser.close());
    return { standin, ui, browser, close };
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
}

export const results = [];
export async function test(name, body) {
  // E2E_ONLY=<part of a name> runs only the matching checks of a suite.
  if (process.env.E2E_ONLY && !name.includes(process.env.E2E_ONLY)) return;
  try {
    await body();
    results.push([name, null]);
    console.log(`  ok   ${name}`);
  } catch (error) {
    results.push([name, error]);
    console.log(`  FAIL ${name}\n${String(error?.stack ?? error).replace(/^/gm, "       ")}`);
  }
}

/** Bounded poll of a page condition; generous, as suites run side by side, on two cores too. */
export async function until(page, fn, arg, what) {
  try {
    await page.waitForFunction(fn, arg, { timeout: 30_000, polling: 50 });
  } catch (error) {
    throw new Error(`timed out waiting for ${what}: ${error.message}`);
  }
}

/**
 * Bounded poll of a condition on the Node side (the stand-in, a socket client, a page read),
 * on the monotonic clock: a step of the wall clock must not end it early.
 */
export async function eventually(fn, what, ms = 30_000) {
  const end = performance.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Signs in through the log-in page and waits for the landing page; answers the page errors seen.
 * remember ticks "Remember me", so a reload needs no new sign-in; landing is where the role lands.
 */
export async function signInThroughForm(
  page,
  baseUrl,
  email,
  password,
  { remember = false, landing = "/dashboard" } = {},
) {
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(`${baseUrl}/login`);
  await until(page, () => !!document.querySelector("#email"), null, "the login form");
  await page.fill("#email", email);
  await page.fill("#password", password);
  if (remember) await page.getByLabel("Remember me").check();
  await page.getByRole("button", { name: "Log in", exact: true }).click();
  await until(page, (path) => location.pathname === path, landing, `the landing page ${landing}`);
  return problems;
}

/** The stand-in's test controls under /__standin: answers the payload's data, throws on a failure. */
export function standinControl(standin) {
  return async (method, path, body) => {
    const res = await fetch(`${standin.url}/__standin${path}`, {
      method,
      headers: body ? { "Content-Type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
    return json.data;
  };
}

// The desktop shell's injected object, enough for windows, stores and events.
export function fakeDesktop() {
  const stores = new Map();
  const calls = [];
  let rid = 0;
  const files = new Map();
  window.__fakeShellCalls = calls;
  window.__CORVANE__ = {
    label: "main",
    async invoke(cmd, args) {
      calls.push(cmd);
      switch (cmd) {
        case "plugin:window|is_decorated":
          return false;
        case "plugin:window|is_maximized":
          return false;
        case "plugin:store|load": {
          const id = ++rid;
          if (!files.has(args.path))
            files.set(args.path, JSON.parse(localStorage.getItem(`fake-store:${args.path}`) || "{}"));
          stores.set(id, args.path);
          return id;
        }
        case "plugin:store|get": {
          const data = files.get(stores.get(args.rid)) ?? {};
          return Object.hasOwn(data, args.key) ? [data[args.key], true] : [null, false];
        }
        case "plugin:store|set":
        case "plugin:store|delete": {
          const path = stores.get(args.rid);
          const data = files.get(path) ?? {};
          const had = Object.hasOwn(data, args.key);
          if (cmd.endsWith("set")) data[args.key] = args.value;
          else delete data[args.key];
          files.set(path, data);
          localStorage.setItem(`fake-store:${path}`, JSON.stringify(data));
          return cmd.endsWith("delete") ? had : null;
        }
        case "plugin:store|save":
          return null;
        case "plugin:event|listen":
          return 1;
        default:
          return null;
      }
    },
    async listen() {
      return 1;
    },
    unlisten() {},
  };
}

/** Prints the tally and ends the process with the suite's outcome. */
export function finish() {
  const failed = results.filter(([, e]) => e);
  console.log(`${results.length - failed.length} passed, ${failed.length} failed`);
  process.exit(failed.length ? 1 : 0);
}

// Pages tested without the guided tour, which the first dashboard visit
// offers: its offered flag is set and outlives the sign-in's wipe.
export function withoutTour() {
  const key = "cv-onboarding-offered";
  localStorage.setItem(key, "1");
  const remove = Storage.prototype.removeItem;
  Storage.prototype.removeItem = function (k) {
    if (this === localStorage && k === key) return;
    return remove.call(this, k);
  };
}

/**
 * Stops the page's clock where it stands; only runFor moves it on. The page's time is read in
 * one call and the pause set in another; on a loaded machine the page may pass that moment in
 * between, so read it again rather than fail.
 */
export async function pauseClock(page) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1));
    } catch (error) {
      if (attempt >= 5 || !String(error).includes("fast-forward to the past")) throw error;
    }
  }
}

/**
 * Waits until every finite animation and transition has ended and no toast is still entering,
 * a couple of frames after the last: what a screenshot or a colour check should see.
 */
export async function animationsSettled(page) {
  await page.evaluate(async () => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    for (let round = 0; round < 20; round += 1) {
      await frame();
      await frame();
      const running = document
        .getAnimations()
        .filter((a) => a.playState === "running" && Number.isFinite(a.effect?.getComputedTiming().endTime));
      const entering = document.querySelectorAll("[data-sonner-toast]:not([data-mounted=true])").length;
      if (!running.length && !entering) return;
      await Promise.all(running.map((a) => a.finished.catch(() => {})));
    }
  });
}

/**
 * Waits until the open dialog's side panel stands open: it widens the dialog, then fades its
 * content in, on timers. A click while the dialog still widens can land beside its target.
 */
export async function sidePanelOpen(page) {
  await page.waitForFunction(() => {
    const content = document.querySelector("[role=dialog] aside .transition-opacity");
    return !!content && getComputedStyle(content).opacity === "1";
  });
  await animationsSettled(page);
}

/**
 * Lets the page run what is already queued (events, renders, settled promises) and draw two
 * frames: before checking that something did not happen in answer to what came before.
 */
export async function pageCaughtUp(page) {
  await page.evaluate(
    () =>
      new Promise((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => requestAnimationFrame(() => requestAnimationFrame(() => done()));
        channel.port2.postMessage(0);
      }),
  );
}

/**
 * Lets real time pass, for what only time can show: a recording's length, a clock that must
 * stand still, nothing more arriving after a retry's delay. Never for awaiting a state.
 */
export function letTimePass(page, ms, why) {
  if (!why) throw new Error("letTimePass: say what the time is for");
  return page.waitForTimeout(ms);
}

/**
 * Serious and critical findings of axe, each printed with its rule and targets. With a
 * dialog open only the dialog is checked: the page behind it is inert and has its own pass.
 */
export async function axeFindings(page, where) {
  const { default: AxeBuilder } = await import("@axe-core/playwright");
  let builder = new AxeBuilder({ page });
  const dialogs = "[data-slot=dialog-content]";
  if (await page.locator(dialogs).count()) builder = builder.include(dialogs);
  // A toast or dialog still fading in blends with the page behind it, and axe would judge
  // that passing mix on a slow machine.
  await animationsSettled(page);
  const result = await builder.analyze();
  const lines = [];
  for (const v of result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")) {
    for (const node of v.nodes) {
      const line = `${where}: ${v.id} (${v.impact}) at ${node.target.join(" ")}: ${node.failureSummary?.split("\n").slice(1).join(" ")}`;
      console.log(`       axe ${line}`);
      lines.push(line);
    }
  }
  return lines;
}
