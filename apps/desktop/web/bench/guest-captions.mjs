// The guest page in Chromium with the stand-ins on the loopback: how long a
// block the captioner commits takes to show as a paragraph on the guest page
// (p50 and p95 over BENCH_BLOCKS blocks; target p95 at most 150 ms), and how
// long a guest's first render of a 3,000-paragraph document takes after the
// document's sync (target at most 1.5 s). Floor of the first: one round trip
// of a document update between two Node clients through the same server; of
// the second: the same paragraphs as plain <p> elements in the same page,
// measured in turns with it.
//
//   npm run bench:guest
//   BENCH_RENDERS=9 npm run bench:guest   # more first renders (5 by default)
//   BENCH_PROFILE=/tmp/guest.cpuprofile npm run bench:guest   # and a CPU profile of one, apart
import { writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { standinControl, startSuite } from "../e2e/harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { connectCollab, waitFor } from "../../../../standin/src/collab/client.js";

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 60);
const RENDERS = Number(process.env.BENCH_RENDERS ?? 5);
const PARAGRAPHS = 3000;
const pct = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const suite = await startSuite({ folder: "dist-guest", build: true, sockets: true });
const { standin, ui, browser } = suite;
const clients = [];
const loadBefore = loadavg();
try {
  const control = standinControl(standin);
  const login = await fetch(`${standin.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: DEMO_USERS.notetaker.email, password: DEMO_PASSWORD_DEFAULT }),
  });
  const token = (await login.json()).data.accessToken;
  const url = `ws://127.0.0.1:${standin.port}/collaboration`;

  // 1. Committed block to paragraph.
  const { id } = await control("POST", "/live/sessions", { name: "Bench" });
  const captioner = connectCollab({ url, name: id, token });
  clients.push(captioner);
  await captioner.synced;
  const page = await browser.newPage();
  await page.goto(`${ui.url}/join/${id}`);
  await page.getByText("Connected", { exact: true }).waitFor();
  await page.evaluate(() => {
    window.__seen = new Map();
    new MutationObserver(() => {
      for (const p of document.querySelectorAll("[data-guest-normal] .caption-editor-content p")) {
        const m = /^block (\d+)$/.exec(p.textContent ?? "");
        if (m && !window.__seen.has(m[1])) window.__seen.set(m[1], Date.now());
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  const sent = new Map();
  for (let i = 0; i < BLOCKS; i++) {
    sent.set(String(i), Date.now());
    captioner.appendParagraph(`block ${i}`);
    await page.waitForFunction((n) => window.__seen.has(n), String(i), { timeout: 30_000, polling: "raf" });
  }
  const seen = new Map(await page.evaluate(() => [...window.__seen.entries()]));
  const latencies = [...sent.entries()].map(([k, t]) => seen.get(k) - t);

  // The floor: the same update between two Node clients.
  const peer = connectCollab({ url, name: id, token });
  clients.push(peer);
  await peer.synced;
  const floor = [];
  for (let i = 0; i < BLOCKS; i++) {
    const t = performance.now();
    captioner.appendParagraph(`floor ${i}`);
    await waitFor(() => peer.text().includes(`floor ${i}<`), { stepMs: 1, what: "the peer" });
    floor.push(performance.now() - t);
  }
  await page.close();

  // 2. A guest's first render of 3,000 paragraphs, from the document's sync
  // (the first large message on the socket) to the first frame after they are
  // in the page. Its floor: the same texts as plain <p> elements put into the
  // same caption surface of the same page (a guest page of an empty session),
  // to the next frame. Guest and floor take turns, so load weighs on both.
  const { id: big } = await control("POST", "/live/sessions", { name: "Long session" });
  const texts = Array.from({ length: PARAGRAPHS }, (_, i) => `Paragraph ${i + 1} of a long lecture.`);
  await control("PUT", `/collab/captions/${big}`, { paragraphs: texts });
  const { id: empty } = await control("POST", "/live/sessions", { name: "Empty session" });
  const marking = (count) => {
    window.__marks = {};
    // The end of the next frame: a task queued from its animation frame runs after it.
    window.__afterNextFrame = (done) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now());
        channel.port2.postMessage(0);
      });
    const Socket = window.WebSocket;
    window.WebSocket = class extends Socket {
      constructor(...args) {
        super(...args);
        // Added before the provider's own listener, so it runs first.
        this.addEventListener("message", (e) => {
          const size = e.data?.byteLength ?? e.data?.size ?? 0;
          if (size > 10_000 && window.__marks.sync === undefined) {
            window.__marks.sync = performance.now();
            performance.mark("bench-start");
          }
        });
      }
    };
    new MutationObserver(() => {
      const m = window.__marks;
      const text = document.body?.textContent ?? "";
      if (m.connected === undefined && text.includes("Connected") && !text.includes("Connecting…"))
        m.connected = performance.now();
      if (
        m.rendered === undefined &&
        document.querySelectorAll("[data-guest-normal] .caption-editor-content p").length >= count
      ) {
        m.rendered = performance.now();
        window.__afterNextFrame((t) => {
          m.painted = t;
          performance.mark("bench-end");
        });
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  };
  // The page's main-thread CPU time between its two marks, from a trace of the
  // tasks it ran (thread time, so time the machine's load took the thread
  // away does not count): the tasks that overlap the marks, in whole.
  const traced = async (page, body) => {
    await browser.startTracing(page, { categories: ["toplevel", "blink.user_timing"] });
    const value = await body();
    const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
    const mark = (name) => events.find((e) => e.name === name && e.cat.includes("blink.user_timing"));
    const start = mark("bench-start");
    const end = mark("bench-end");
    let cpu = 0;
    for (const e of events)
      if (
        e.name === "ThreadControllerImpl::RunTask" &&
        e.ph === "X" &&
        e.pid === start.pid &&
        e.tid === start.tid &&
        e.ts + e.dur > start.ts &&
        e.ts < end.ts
      )
        cpu += (e.tdur ?? 0) / 1000;
    return { ...value, cpu };
  };
  const guestRender = async (profilePath) => {
    const guest = await browser.newPage();
    await guest.addInitScript(marking, PARAGRAPHS);
    let profiler = null;
    if (profilePath) {
      // A page of the same origin first, so the join page loads in the profiled process.
      await guest.goto(`${ui.url}/favicon.svg`);
      profiler = await guest.context().newCDPSession(guest);
      await profiler.send("Profiler.enable");
      await profiler.send("Profiler.setSamplingInterval", { interval: 200 });
      await profiler.send("Profiler.start");
    }
    const { m, cpu } = await traced(guest, async () => {
      await guest.goto(`${ui.url}/join/${big}`);
      await guest.waitForFunction(() => window.__marks.painted, null, { timeout: 60_000 });
      return { m: await guest.evaluate(() => window.__marks) };
    });
    if (profiler) {
      const { profile } = await profiler.send("Profiler.stop");
      writeFileSync(profilePath, JSON.stringify(profile));
      console.log(`CPU profile of a guest's first render written to ${profilePath} (open it in DevTools)`);
    }
    await guest.close();
    return { sync: m.painted - m.sync, connected: m.painted - m.connected, navigation: m.painted, cpu };
  };
  const floorRender = async () => {
    const page = await browser.newPage();
    await page.addInitScript(marking, PARAGRAPHS);
    await page.goto(`${ui.url}/join/${empty}`);
    await page.getByText("Connected", { exact: true }).waitFor();
    await page.waitForTimeout(500);
    const { took, cpu } = await traced(page, async () => ({
      took: await page.evaluate(
        (list) =>
          new Promise((resolve) => {
            const area = document.querySelector("[data-guest-normal] .caption-surface > .overflow-y-auto");
            const started = performance.now();
            performance.mark("bench-start");
            const content = document.createElement("div");
            content.className = "caption-editor-content";
            for (const text of list) {
              const p = document.createElement("p");
              p.textContent = text;
              content.append(p);
            }
            area.replaceChildren(content);
            window.__afterNextFrame((t) => {
              performance.mark("bench-end");
              resolve(t - started);
            });
          }),
        texts,
      ),
    }));
    await page.close();
    return { took, cpu };
  };
  const renders = [];
  const floors = [];
  if (process.env.BENCH_PROFILE) await guestRender(process.env.BENCH_PROFILE);
  for (let run = 0; run < RENDERS; run++) {
    renders.push(await guestRender());
    floors.push(await floorRender());
  }
  const loadAfter = loadavg();
  const floorTimes = floors.map((f) => f.took);

  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(
    `committed block → guest paragraph, ${BLOCKS} blocks: p50 ${ms(pct(latencies, 50))}, p95 ${ms(pct(latencies, 95))} (target p95 ≤ 150 ms)`,
  );
  console.log(
    `  floor, Node client → Node client through the same server: p50 ${ms(pct(floor, 50))}, p95 ${ms(pct(floor, 95))}`,
  );
  const med = (list) => pct(list, 50);
  const runs = (list) => list.map((v) => v.toFixed(0)).join(", ");
  const afterSync = renders.map((r) => r.sync);
  console.log(
    `first render of ${PARAGRAPHS} paragraphs after the sync, median of ${RENDERS}: ${ms(med(afterSync))} (runs ${runs(afterSync)} ms; target ≤ 1500 ms)`,
  );
  console.log(
    `  floor, the same paragraphs as plain <p> in the same page, in turns: ${ms(med(floorTimes))} (runs ${runs(floorTimes)} ms); ratio ${(med(afterSync) / med(floorTimes)).toFixed(2)}`,
  );
  const guestCpu = renders.map((r) => r.cpu);
  const floorCpu = floors.map((f) => f.cpu);
  console.log(
    `  main-thread CPU time in it: ${ms(med(guestCpu))} (runs ${runs(guestCpu)} ms), floor ${ms(med(floorCpu))} (runs ${runs(floorCpu)} ms); ratio ${(med(guestCpu) / med(floorCpu)).toFixed(2)}`,
  );
  console.log(
    `  after "Connected": ${ms(med(renders.map((r) => r.connected)))} (runs ${runs(renders.map((r) => r.connected))} ms); from navigation: ${ms(med(renders.map((r) => r.navigation)))}`,
  );
  const la = (l) => l.map((v) => v.toFixed(2)).join(" ");
  console.log(`load average before: ${la(loadBefore)}, after: ${la(loadAfter)} (${cpus().length} cores)`);
} finally {
  for (const c of clients) c.destroy();
  await suite.close();
}
