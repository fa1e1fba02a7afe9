// Uploads in parts in Debian's Chromium against the stand-in: the upload page
// with a failing part, a recording saved with its bookmarks, and the recovery
// page over entries left in the web view's storage.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  animationsSettled,
  finish,
  letTimePass,
  signInThroughForm,
  startSuite,
  test,
  until,
  withoutTour,
} from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");
const MiB = 1024 * 1024;
const md5 = (b) => createHash("md5").update(b).digest("hex");

async function main() {
  // The part addresses name the host the page asked, so the part PUTs go through the same proxy.
  const suite = await startSuite({
    folder: "dist-e2e",
    proxy: ["/api/", "/__parts/"],
    args: ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
  });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });
  const control = (path, init) => fetch(`${standin.url}${path}`, init);
  const uploads = async () => (await (await control("/__standin/uploads")).json()).data;
  const assembled = async (id) => Buffer.from(await (await control(`/__standin/uploads/${id}/bytes`)).arrayBuffer());
  const log = (path) => standin.control.requests({ path });

  async function signedIn() {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, permissions: ["microphone"] });
    await context.addInitScript(withoutTour);
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    return { page, context, problems };
  }

  /** What the page still keeps for recovery: the store's list and the cache's records. */
  const leftovers = (page) =>
    page.evaluate(async () => {
      const stored = JSON.parse(localStorage.getItem("cv-upload-recovery") ?? '{"state":{"pendingSessions":[]}}');
      const db = await new Promise((ok, fail) => {
        const r = indexedDB.open("cv-upload-recovery");
        r.onsuccess = () => ok(r.result);
        r.onerror = () => fail(r.error);
      });
      const count = (name) =>
        db.objectStoreNames.contains(name)
          ? new Promise((ok) => {
              const r = db.transaction(name).objectStore(name).count();
              r.onsuccess = () => ok(r.result);
            })
          : 0;
      const result = {
        entries: stored.state.pendingSessions.length,
        blobs: await count("blobs"),
        chunks: await count("chunks"),
      };
      db.close();
      return result;
    });

  try {
    await test("upload page: a 12 MB file whose part 2 fails twice arrives whole and is followed to its abstract", async () => {
      const { page, context, problems } = await signedIn();
      const bytes = randomBytes(12 * MiB);
      standin.control.addRule({ method: "PUT", path: "/__parts/*", query: { partNumber: 2 }, status: 500, times: 2 });
      await control("/__standin/uploads/config", {
        method: "PUT",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ pollsUntilAbstract: 2 }),
      });
      await page.goto(`${ui.url}/upload`);
      await page.getByRole("button", { name: "Choose file" }).waitFor();
      await page.screenshot({ path: join(shots, "upload-drop-zone.png") });
      await page.getByLabel("Select a file to upload").setInputFiles({
        name: "Lecture 12.MP3",
        mimeType: "audio/mpeg",
        buffer: bytes,
      });
      const details = page.locator("[data-upload-details]");
      await details.waitFor();
      assert.equal(await page.getByLabel("File name").inputValue(), "Lecture 12");
      await page.getByLabel("Session title").fill("Optics week 4");
      await page.screenshot({ path: join(shots, "upload-details.png") });
      await page.getByRole("button", { name: "Upload", exact: true }).click();
      await page.locator("[data-uploading-dialog]").waitFor();
      await until(page, () => /Uploading part 1 of 3/.test(document.body.textContent), null, "the part caption");
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "upload-uploading.png") });
      await until(page, () => document.body.textContent.includes("File uploaded successfully"), null, "the toast");
      await page.locator("[data-transcription-dialog]").waitFor();
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "upload-transcribing.png") });

      const [upload] = await uploads();
      assert.equal(upload.title, "Lecture 12.MP3");
      assert.deepEqual(
        [upload.type, upload.mimeType, upload.fileExtension, upload.fileSize],
        ["cv-desktop-recording", "audio/mpeg", "mp3", bytes.length],
      );
      const part2 = log("/__parts/*").filter((e) => e.method === "PUT" && e.query.partNumber === "2");
      assert.deepEqual(
        part2.map((e) => e.status),
        [500, 500, 200],
      );
      assert.equal(new Set(part2.map((e) => e.search)).size, 3, "a fresh address for each attempt");
      assert.ok(part2[1].startedAt - part2[0].endedAt >= 2000, "at least 2 s before the second attempt");
      assert.ok(part2[2].startedAt - part2[1].endedAt >= 4000, "at least 4 s before the third attempt");
      const completion = log(`/self/uploads/${upload.id}/complete-multipart-upload`);
      assert.equal(completion.length, 1);
      const tags = [bytes.subarray(0, 5 * MiB), bytes.subarray(5 * MiB, 10 * MiB), bytes.subarray(10 * MiB)].map(md5);
      assert.deepEqual(completion[0].body, {
        parts: tags.map((eTag, i) => ({ partNumber: i + 1, eTag })),
        compressed: false,
      });
      assert.ok((await assembled(upload.id)).equals(bytes), "the stored bytes are the file's");

      await until(page, () => document.body.textContent.includes("Transcription complete"), null, "the abstract");
      assert.match(await page.locator("[data-transcription-dialog]").textContent(), /Complete/);
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      assert.deepEqual(await leftovers(page), { entries: 0, blobs: 0, chunks: 0 });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("record 5 s with two bookmarks and save: session, parts, completion, bookmarks, nothing left", async () => {
      standin.control.clearRequests();
      standin.control.clearRules();
      const { page, context, problems } = await signedIn();
      await page.goto(`${ui.url}/record`);
      await until(
        page,
        () => !!document.querySelector("[data-floating-toolbar] [data-meter=live]"),
        null,
        "a live meter",
      );
      await page.getByRole("textbox", { name: "Session title" }).first().fill("Acoustics 2");
      await page.getByRole("button", { name: "Start recording" }).click();
      await until(
        page,
        () => document.querySelector("[data-recording-state]")?.dataset.recordingState === "recording",
        null,
        "recording",
      );
      await letTimePass(page, 1500, "recording time before the first bookmark");
      await page.getByRole("button", { name: "Add bookmark" }).click();
      await letTimePass(page, 2000, "recording time between the bookmarks");
      await page.getByRole("button", { name: "Add bookmark" }).click();
      await letTimePass(page, 1700, "recording time after the second bookmark");
      const during = await leftovers(page);
      assert.equal(during.entries, 1, "one entry for the slices");
      assert.ok(during.chunks >= 4, `slices cached while recording (${during.chunks})`);
      await page.getByRole("button", { name: "Finish recording" }).click();
      await page.getByRole("dialog", { name: "Save session" }).getByRole("button", { name: "Save" }).click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");

      const sessions = log("/self/sessions").filter((e) => e.method === "POST");
      assert.equal(sessions.length, 1);
      assert.equal(sessions[0].body.title, "Acoustics 2");
      const localSessionId = sessions[0].body.localSessionId;
      const created = log("/self/uploads").filter((e) => e.method === "POST");
      assert.equal(created.length, 1);
      assert.equal(created[0].body.sessionId, localSessionId);
      assert.deepEqual(Object.keys(created[0].body), [
        "sessionId",
        "type",
        "duration",
        "mimeType",
        "fileExtension",
        "multipart",
      ]);
      assert.equal(created[0].body.type, "cv-desktop-recording");
      assert.ok(created[0].body.duration >= 5000, `duration ${created[0].body.duration}`);
      const [upload] = (await uploads()).filter((u) => u.sessionId === localSessionId);
      assert.equal(upload.status, "processing");
      assert.ok(log("/__parts/*").length >= 1);
      const batch = log(`/self/uploads/${upload.id}/bookmarks/batch`);
      assert.equal(batch.length, 1);
      const [first, second] = batch[0].body.timestamps;
      assert.ok(first >= 1000 && second - first >= 1500, `bookmarks at ${first} and ${second}`);
      await until(page, () => document.body.textContent.includes("Recording saved successfully"), null, "the toast");
      assert.deepEqual(await leftovers(page), { entries: 0, blobs: 0, chunks: 0 });
      assert.equal(
        await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("cv-bookmarks-")).length),
        0,
      );
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("recovery page: list and grid of what was left, one recovered, the rest discarded", async () => {
      standin.control.clearRequests();
      const { page, context, problems } = await signedIn();
      // The sign-in's wipe empties the recovery cache once its module has loaded; a fresh
      // page ends that page's work, so what is seeded next is not cleared under the test.
      await page.goto(`${ui.url}/dashboard`);
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard again");
      const now = Date.now();
      const entries = await page.evaluate(async (now) => {
        const entries = [
          ["rec-a", "recording", "Chemistry lab 3", "recording.webm", "audio/webm", 4000, now - 90_000],
          ["rec-b", "file-upload", "Week 2 handout", "handout.pdf", "application/pdf", null, now - 25 * 3_600_000],
          [
            "rec-c",
            "recording",
            "Screen walkthrough",
            "screen-recording.webm",
            "video/webm",
            6000,
            now - 3 * 3_600_000,
          ],
        ].map(([recoveryId, type, title, filename, mimeType, durationMs, createdAt]) => ({
          recoveryId,
          type,
          title,
          filename,
          mimeType,
          durationMs,
          blobSizeBytes: 2048,
          createdAt,
        }));
        const db = await new Promise((ok, fail) => {
          const r = indexedDB.open("cv-upload-recovery", 2);
          r.onupgradeneeded = () => {
            r.result.createObjectStore("blobs", { keyPath: "recoveryId" });
            r.result.createObjectStore("chunks", { keyPath: "key" }).createIndex("recoveryId", "recoveryId");
          };
          r.onsuccess = () => ok(r.result);
          r.onerror = () => fail(r.error);
        });
        const tx = db.transaction("blobs", "readwrite");
        for (const e of entries)
          tx.objectStore("blobs").put({ recoveryId: e.recoveryId, blob: new Blob([new Uint8Array(2048)]) });
        await new Promise((ok) => (tx.oncomplete = ok));
        db.close();
        return entries;
      }, now);
      // The list goes in before the next page's scripts run: this page's prune, when its signed-in
      // frame mounts late, writes the (empty) list it read at load over one put in now.
      await page.addInitScript((list) => {
        if (location.pathname !== "/recovery" || sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("cv-upload-recovery", JSON.stringify({ state: { pendingSessions: list }, version: 1 }));
      }, entries);
      // A fresh load reads the store from local storage, as after a crash.
      await page.goto(`${ui.url}/recovery`);
      await page.getByRole("button", { name: "Recover Chemistry lab 3" }).waitFor();
      assert.match(await page.locator("[data-recovery-id=rec-a]").textContent(), /1m ago/);
      assert.match(await page.locator("[data-recovery-id=rec-b]").textContent(), /1d ago/);
      await page.screenshot({ path: join(shots, "recovery-list.png") });
      await page.getByRole("button", { name: "Grid view" }).click();
      await page.locator("[role=gridcell][data-recovery-id]").first().waitFor();
      await page.screenshot({ path: join(shots, "recovery-grid.png") });

      await page.getByRole("button", { name: "Recover Chemistry lab 3" }).click();
      await until(page, () => !document.querySelector("[data-recovery-id=rec-a]"), null, "the entry to go");
      const created = log("/self/uploads").filter((e) => e.method === "POST");
      assert.equal(created.length, 1, await page.locator("[data-sonner-toaster]").textContent());
      assert.deepEqual(
        [created[0].body.type, created[0].body.mimeType, created[0].body.fileExtension, created[0].body.duration],
        ["cv-desktop-recording", "audio/webm", "webm", 4000],
      );
      await page.getByRole("button", { name: "Discard all" }).click();
      await page.getByRole("button", { name: "Yes, discard" }).click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      assert.deepEqual(await leftovers(page), { entries: 0, blobs: 0, chunks: 0 });
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
