// The sharing panel of a folder with 2,500 grants beside the same panel with 50,
// in Chromium against the stand-in: from the click on "Manage sharing" to the
// first frame the panel answers input in, and the longest main-thread task and
// frame gap while its pages load (50 pages of 50 by scrolling to the end; the
// small folder has one). Prints figures; asserts nothing. Aim: the long list
// opens and pages within a few frames of the short one, no task over 50 ms.
//
//   npm run bench:sharing
import { signInThroughForm, startSuite, withoutTour } from "../e2e/harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const ms = (v) => `${v.toFixed(0).padStart(6)} ms`;
const runs = Number(process.env.BENCH_RUNS ?? 3);

const suite = await startSuite({ folder: "dist-library-sharing" });
const { standin, ui, browser } = suite;
const seeded = await fetch(`${standin.url}/__standin/seed`, {
  method: "POST",
  headers: { "content-type": "application/json" },
  body: JSON.stringify({ folders: 2, students: 2500, grants: 2500 }),
}).then((r) => r.json());
const [big, small] = seeded.data.folders;
const members = standin.state.folders.get(big).members;
standin.state.folders.get(small).members = members.slice(0, 50).map((m) => ({ ...m }));

const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
await context.addInitScript(withoutTour);
// Long tasks and the longest gap between frames, from the start of every document.
await context.addInitScript(() => {
  window.__longest = 0;
  window.__gap = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
  }).observe({ type: "longtask", buffered: true });
  let last = performance.now();
  const frame = (now) => {
    window.__gap = Math.max(window.__gap, now - last);
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // The click's own time, taken where it happens.
  addEventListener("click", (e) => (window.__clickedAt = e.timeStamp), true);
});
const page = await context.newPage();
await signInThroughForm(page, ui.url, DEMO_USERS.instructor.email, DEMO_PASSWORD_DEFAULT);

async function measure(folderId, total) {
  await page.goto(`${ui.url}/library-sharing.html?folder=${folderId}`);
  await page.getByRole("button", { name: "Manage sharing" }).waitFor();
  await page.evaluate(() => {
    window.__longest = 0;
    window.__gap = 0;
  });
  await page.getByRole("button", { name: "Manage sharing" }).click();
  // First interactive frame: the first rows are drawn, then a frame and a task run.
  const open = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () => {
          const rows = document.querySelectorAll('aside[aria-labelledby] tbody tr button[aria-label^="Remove"]');
          if (rows.length === 0) return requestAnimationFrame(check);
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - window.__clickedAt), 0));
        };
        check();
      }),
  );
  const openLongest = await page.evaluate(() => window.__longest);
  await page.evaluate(() => {
    window.__longest = 0;
    window.__gap = 0;
  });
  const started = await page.evaluate(() => performance.now());
  const scroller = page.locator("aside[aria-labelledby] div[tabindex='-1']");
  const shown = () => page.evaluate(() => Number(/Showing (\d+) of/.exec(document.body.textContent)?.[1] ?? 0));
  for (let i = 0; i < 400 && (await shown()) < total; i++) {
    await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await page.waitForTimeout(0);
  }
  const paged = await page.evaluate(() => performance.now());
  const figures = await page.evaluate(() => ({
    longest: window.__longest,
    gap: window.__gap,
    drawn: document.querySelectorAll("aside[aria-labelledby] tbody tr").length,
  }));
  await page.keyboard.press("Escape");
  return { open, openLongest, paging: paged - started, ...figures };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rounds = { 50: [], 2500: [] };
for (let r = 0; r < runs; r++) {
  rounds[50].push(await measure(small, 50));
  rounds[2500].push(await measure(big, 2500));
}
const pick = (list, key) => median(list.map((x) => x[key]));

console.log(`sharing panel, median of ${runs} runs (load ${(await import("node:os")).loadavg()[0].toFixed(1)})`);
for (const n of [50, 2500]) {
  const list = rounds[n];
  console.log(
    `  ${String(n).padStart(4)} grants: click to first interactive frame ${ms(pick(list, "open"))}  (longest task ${ms(pick(list, "openLongest"))})`,
  );
  console.log(
    `              all pages loaded in ${ms(pick(list, "paging"))}; longest task ${ms(pick(list, "longest"))}, longest frame gap ${ms(pick(list, "gap"))}; ${pick(list, "drawn")} rows in the table at the end`,
  );
}

await suite.close();
