// The guest page in Chromium with the stand-ins on the loopback: how long a
// block the captioner commits takes to show as a paragraph on the guest page
// (p50 and p95 over BENCH_BLOCKS blocks; target p95 at most 150 ms), and how
// long a guest's first render of a 3,000-paragraph document takes after the
// connection (target at most 1.5 s). Floor of the first: one round trip of a
// document update between two Node clients through the same server.
//
//   npm run bench:guest
import { startSuite } from "../e2e/harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { connectCollab, waitFor } from "../../../../standin/src/collab/client.js";

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 60);
const PARAGRAPHS = 3000;
const pct = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const suite = await startSuite({ folder: "dist-guest", build: true, sockets: true });
const { standin, ui, browser } = suite;
const clients = [];
try {
  const control = async (method, path, body) => {
    const res = await fetch(`${standin.url}${path}`, {
      method,
      headers: body ? { "Content-Type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    return (await res.json()).data;
  };
  const login = await fetch(`${standin.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: DEMO_USERS.notetaker.email, password: DEMO_PASSWORD_DEFAULT }),
  });
  const token = (await login.json()).data.accessToken;
  const url = `ws://127.0.0.1:${standin.port}/collaboration`;

  // 1. Committed block to paragraph.
  const { id } = await control("POST", "/__standin/live/sessions", { name: "Bench" });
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

  // 2. A guest's first render of 3,000 paragraphs after the connection.
  const { id: big } = await control("POST", "/__standin/live/sessions", { name: "Long session" });
  await control("PUT", `/__standin/collab/captions/${big}`, {
    paragraphs: Array.from({ length: PARAGRAPHS }, (_, i) => `Paragraph ${i + 1} of a long lecture.`),
  });
  const renders = [];
  for (let run = 0; run < 3; run++) {
    const guest = await browser.newPage();
    await guest.addInitScript(() => {
      window.__marks = {};
      new MutationObserver(() => {
        const m = window.__marks;
        if (
          !m.connected &&
          document.body.textContent?.includes("Connected") &&
          !document.body.textContent.includes("Connecting…")
        )
          m.connected = performance.now();
        if (!m.rendered && document.querySelectorAll("[data-guest-normal] .caption-editor-content p").length >= 3000)
          m.rendered = performance.now();
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await guest.goto(`${ui.url}/join/${big}`);
    await guest.waitForFunction(() => window.__marks.rendered, null, { timeout: 60_000 });
    const marks = await guest.evaluate(() => window.__marks);
    renders.push({ total: marks.rendered, afterConnect: marks.rendered - (marks.connected ?? marks.rendered) });
    await guest.close();
  }

  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(
    `committed block → guest paragraph, ${BLOCKS} blocks: p50 ${ms(pct(latencies, 50))}, p95 ${ms(pct(latencies, 95))} (target p95 ≤ 150 ms)`,
  );
  console.log(
    `  floor, Node client → Node client through the same server: p50 ${ms(pct(floor, 50))}, p95 ${ms(pct(floor, 95))}`,
  );
  for (const r of renders)
    console.log(
      `first render of ${PARAGRAPHS} paragraphs: ${ms(r.total)} from navigation, ${ms(r.afterConnect)} after "Connected" (target ≤ 1500 ms)`,
    );
} finally {
  for (const c of clients) c.destroy();
  await suite.close();
}
