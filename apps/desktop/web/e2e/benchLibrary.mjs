// Library pages over a large world, in Chromium against the stand-in: 1,000
// folders, 5,000 sessions (1,000 of them in one folder), every answer 20 ms late.
// Prints figures beside floors; asserts nothing. Aims: first rows within 300 ms
// of the answers, a sort or keystroke painted within 50 ms, no task over 50 ms.
import { animationsSettled, pageCaughtUp, signInThroughForm, startSuite, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const ms = (v) => `${v.toFixed(0).padStart(6)} ms`;

const suite = await startSuite({ folder: "dist-library-pages" });
const { standin, ui, browser } = suite;
const control = (path, body) =>
  fetch(`${standin.url}/__standin/${path}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  }).then((r) => r.json());
const seeded = (await control("seed", { folders: 1000, sessions: 5000 })).data;
const big = seeded.folders[1];
let moved = 0;
for (const s of standin.state.sessions.values()) {
  if (moved >= 1000) break;
  if (s.title.startsWith("Seeded session") && s.folderId !== big) {
    s.folderId = big;
    moved++;
  }
}
await control("rules", { path: "*", delayMs: 20, times: "always" });

const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
await context.addInitScript(withoutTour);
// Long tasks from the start of every document.
await context.addInitScript(() => {
  performance.setResourceTimingBufferSize(10_000);
  window.__longest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
  }).observe({ type: "longtask", buffered: true });
});
const page = await context.newPage();
await signInThroughForm(page, ui.url, DEMO_USERS.instructor.email, DEMO_PASSWORD_DEFAULT);

/** Loads a path afresh and answers the time from the navigation to the first row the selector finds. */
async function firstRows(path, selector) {
  await page.goto(`${ui.url}${path}`);
  await page.waitForFunction((sel) => !!document.querySelector(sel), selector, { timeout: 120_000, polling: "raf" });
  return page.evaluate(() => {
    const nav = performance.getEntriesByType("navigation")[0];
    const shown = performance.now();
    const api = performance.getEntriesByType("resource").filter((e) => e.name.includes("/api/self/"));
    const lastAnswer = Math.max(...api.map((e) => e.responseEnd));
    return { sinceStart: shown - (nav?.startTime ?? 0), sinceAnswers: shown - lastAnswer, requests: api.length };
  });
}

/** The same folder requests from a plain loop in the page: the list, then every detail at once. */
async function plainFolderLoop() {
  return page.evaluate(async () => {
    const token = localStorage.getItem("accessToken") ?? sessionStorage.getItem("accessToken");
    const headers = token ? { authorization: `Bearer ${token}` } : {};
    const started = performance.now();
    const list = await (await fetch("/api/self/folders/list", { headers })).json();
    await Promise.all(
      (list.data ?? []).map((f) => fetch(`/api/self/folders/${f.id}`, { headers }).then((r) => r.json())),
    );
    return performance.now() - started;
  });
}

/** Time from an input to the frame after it, and the longest task since the page loaded. */
async function toPaint(act) {
  await page.evaluate(() => (window.__longest = 0));
  const started = await page.evaluate(() => performance.now());
  await act();
  const painted = await page.evaluate(
    () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0))),
  );
  return { paint: painted - started, longest: await page.evaluate(() => window.__longest) };
}

const dashboard = await firstRows("/dashboard", '[data-tour="folders-section"] tbody tr[aria-label$=" folder"]');
const folders = await firstRows("/folders", '[data-slot="folders-all"] tbody tr[aria-label$=" folder"]');
const floor = await plainFolderLoop();
const idle = await toPaint(() => page.evaluate(() => 0));
const sortFolders = await toPaint(() => page.getByRole("button", { name: "Sort by Name" }).click());
const typeFolders = await toPaint(() => page.getByRole("searchbox").pressSequentially("7"));
const folder = await firstRows(`/folder/${big}`, "table tbody tr[aria-label]");
// The folder page's entrance over before its search is timed.
await animationsSettled(page);
await pageCaughtUp(page);
const sortFolder = await toPaint(() =>
  page.getByRole("searchbox", { name: "Search sessions in folder" }).pressSequentially("9"),
);
const longestFolderLoad = await page.evaluate(() => window.__longest);

console.log("library pages over 1,000 folders and 5,000 sessions, answers 20 ms late");
console.log(`  floor: plain fetch loop of the folder list and 1,000 details   ${ms(floor)}`);
console.log(
  `  /dashboard first folder rows after navigation                  ${ms(dashboard.sinceStart)}  (${dashboard.requests} requests; ${ms(dashboard.sinceAnswers)} after the last answer)`,
);
console.log(
  `  /folders first rows after navigation                           ${ms(folders.sinceStart)}  (${folders.requests} requests; ${ms(folders.sinceAnswers)} after the last answer)`,
);
console.log(
  `  /folder/<id> with 1,000 sessions: rows after the answers       ${ms(folder.sinceAnswers)}  (aim 300 ms; longest task while loading ${ms(longestFolderLoad)})`,
);
console.log(
  `  /folders sort click to paint                                   ${ms(sortFolders.paint)}  (longest task ${ms(sortFolders.longest)}; aim 50 ms)`,
);
console.log(
  `  /folders filter keystroke to paint                             ${ms(typeFolders.paint)}  (longest task ${ms(typeFolders.longest)})`,
);
console.log(
  `  folder page filter keystroke to paint                          ${ms(sortFolder.paint)}  (longest task ${ms(sortFolder.longest)})`,
);

await suite.close();
