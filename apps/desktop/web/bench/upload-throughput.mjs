// 256 MiB through the upload engine in Chromium to the stand-in, beside one
// raw PUT of the same bytes to a sink on the same loopback: MB/s of both, what
// each part costs beyond the raw transfer, and the page's peak JS heap (the
// engine should hold at most the source and about two parts).
//
//   npm run bench:upload            # BENCH_MIB=64 for a shorter run
import { createServer } from "node:http";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { randomBytes } from "node:crypto";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "../e2e/server.mjs";
import { ARGS, CHROMIUM, signInThroughForm } from "../e2e/harness.mjs";
import { startStandin, DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const MiB = 1024 * 1024;
const size = Number(process.env.BENCH_MIB ?? 256) * MiB;

// Takes any body and answers at once: the floor of one PUT over this loopback.
function startSink() {
  const server = createServer((req, res) => {
    const cors = {
      "Access-Control-Allow-Origin": "*",
      "Access-Control-Allow-Methods": "PUT, OPTIONS",
      "Access-Control-Expose-Headers": "ETag",
    };
    if (req.method === "OPTIONS") return res.writeHead(204, cors).end();
    req.on("data", () => undefined);
    req.on("end", () => res.writeHead(200, { ...cors, ETag: '"sink"' }).end());
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

const standin = await startStandin();
const apiOrigin = new URL(standin.url);
const sink = await startSink();
const sinkOrigin = `http://127.0.0.1:${sink.address().port}`;
const ui = await serveFolder(join(web, "dist-e2e"), "index.html", {
  proxy: { prefix: ["/api/", "/__parts/"], host: apiOrigin.hostname, port: Number(apiOrigin.port) },
  connect: [sinkOrigin],
});
const dir = await mkdtemp(join(tmpdir(), "corvane-bench-upload-"));
const file = join(dir, "bench.mp3");
await writeFile(file, randomBytes(size));
const browser = await chromium.launch({ executablePath: CHROMIUM, args: [...ARGS, "--enable-precise-memory-info"] });
try {
  const context = await browser.newContext();
  await context.addInitScript(() => localStorage.setItem("cv-onboarding-offered", "1"));
  const page = await context.newPage();
  await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
  await page.goto(`${ui.url}/upload`);
  await page.getByLabel("Select a file to upload").setInputFiles(file);
  await page.getByLabel("Session title").fill("Bench");
  // Heap samples every 50 ms while the upload runs.
  await page.evaluate(() => {
    window.__peak = performance.memory.usedJSHeapSize;
    window.__base = window.__peak;
    window.__sampler = setInterval(() => {
      window.__peak = Math.max(window.__peak, performance.memory.usedJSHeapSize);
    }, 50);
  });
  const started = Date.now();
  await page.getByRole("button", { name: "Upload", exact: true }).click();
  await page.waitForFunction(() => document.body.textContent.includes("File uploaded successfully"), null, {
    timeout: 600_000,
    polling: 20,
  });
  const engineMs = Date.now() - started;
  const heap = await page.evaluate(() => {
    clearInterval(window.__sampler);
    return { base: window.__base, peak: window.__peak };
  });
  const parts = Math.ceil(size / (5 * MiB));

  // The same number of bytes as one PUT from the page to the sink.
  const raw = await page.evaluate(
    async ({ url, size }) => {
      const blob = new Blob([new Uint8Array(size)]);
      const t0 = performance.now();
      await fetch(url, { method: "PUT", body: blob });
      return performance.now() - t0;
    },
    { url: `${sinkOrigin}/raw`, size },
  );
  const mbps = (ms) => (size / MiB / (ms / 1000)).toFixed(1);
  const figures = {
    bytes: size,
    parts,
    engineMs,
    engineMiBps: Number(mbps(engineMs)),
    rawPutMs: Math.round(raw),
    rawPutMiBps: Number(mbps(raw)),
    costPerPartMs: Number(((engineMs - raw) / parts).toFixed(1)),
    heapBaseMiB: Number((heap.base / MiB).toFixed(1)),
    heapPeakMiB: Number((heap.peak / MiB).toFixed(1)),
    heapLimitMiB: Number(((heap.base + size + 2 * 5 * MiB) / MiB).toFixed(1)),
  };
  console.log(JSON.stringify(figures, null, 2));
} finally {
  await browser.close();
  await ui.close();
  await new Promise((ok) => sink.close(ok));
  await standin.close();
  await rm(dir, { recursive: true, force: true });
}
