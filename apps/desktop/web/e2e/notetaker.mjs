// The note-taker dashboard in Debian's Chromium against the stand-in: both
// tables with their badges, sorting, the guest link, a kept captioner upload
// retried through a failing and then a working service, routing by row and by id.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { WEB, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { NOTE_TAKER_IDS } from "../../../../standin/src/noteTakerSeeds.js";

const shots = join(WEB, "test-results", "screens");
const PENDING_ID = seededTask(104); // "CHEM200 seminar"

function seededTask(n) {
  return `ffffffff-0000-4000-8000-${String(n).padStart(12, "0")}`;
}

async function main() {
  const suite = await startSuite({ folder: "dist-notetaker", build: true, proxy: ["/api/", "/__parts/"] });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  async function signedIn(seed) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 1000 } });
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: ui.url });
    await context.addInitScript(withoutTour);
    const page = await context.newPage();
    // Remembered when seeded: a reload then needs no new sign-in (and the sign-in's wipe is behind it).
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.notetaker.email, DEMO_PASSWORD_DEFAULT, {
      remember: !!seed,
      landing: "/notetaker-dashboard",
    });
    await page.getByRole("row", { name: /^Thermodynamics/ }).waitFor();
    await page.getByRole("row", { name: "CHEM200 lecture" }).waitFor();
    if (seed) {
      await page.evaluate(seed.cache, seed.arg);
      // The list goes in before the app's scripts run: the page being left may still write its own.
      await page.addInitScript(seed.storage, seed.arg);
      await page.reload();
      await page.getByRole("row", { name: "CHEM200 lecture" }).waitFor();
    }
    return { page, context, problems };
  }
  const live = (page) => page.getByRole("group", { name: "My live sessions" });
  const mine = (page) => page.getByRole("group", { name: "My Sessions" });

  try {
    await test("the dashboard shows both tables with the seeded badges, and a sort header cycles", async () => {
      const { page, context, problems } = await signedIn();
      const pill = (group, row, text) => group.getByRole("row", { name: row }).getByText(text, { exact: true });
      for (const [row, text] of [
        [/^Thermodynamics/, "Completed"],
        [/^Kinetics/, "In Review"],
        [/^Equilibrium/, "Pending"],
        [/^Acids and bases/, "In Progress"],
        [/^Electrochemistry/, "Cancelled"],
        [/^Spectroscopy/, "pending-payment"],
      ])
        await pill(mine(page), row, text).waitFor();
      assert.equal(await mine(page).getByRole("row", { name: "Acids and bases" }).count(), 1);
      for (const [row, text] of [
        ["CHEM200 lecture", "Confirmed"],
        ["CHEM200 seminar", "In progress"],
        ["CHEM200 tutorial", "Cancelled"],
        ["CHEM200 lab", "Scheduled"],
        ["CHEM200 review", "pending"],
        ["CHEM200 recap", "Submitted"],
      ])
        await pill(live(page), row, text).waitFor();
      const sortBy = mine(page).getByRole("button", { name: "Sort by Session" });
      const header = sortBy.locator("xpath=ancestor::th");
      const names = () =>
        mine(page)
          .locator("tr[data-row-id]")
          .evaluateAll((rows) => rows.map((r) => r.getAttribute("aria-label").split(",")[0]));
      assert.equal(await header.getAttribute("aria-sort"), "none");
      await sortBy.click();
      assert.equal(await header.getAttribute("aria-sort"), "ascending");
      const ascending = await names();
      assert.deepEqual(
        ascending,
        [...ascending].sort((a, b) => a.localeCompare(b)),
      );
      await sortBy.click();
      assert.equal(await header.getAttribute("aria-sort"), "descending");
      assert.deepEqual(await names(), [...ascending].reverse());
      await sortBy.click();
      assert.equal(await header.getAttribute("aria-sort"), "none");
      await page.screenshot({ path: join(shots, "notetaker-dashboard.png"), fullPage: true });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("Copy guest link puts the join address on the clipboard", async () => {
      const { page, context } = await signedIn();
      const row = live(page).getByRole("row", { name: "CHEM200 lab" });
      await row.getByRole("button", { name: "Copy guest link" }).click();
      await until(page, () => !!document.querySelector("[data-copied]"), null, "the copied mark");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${ui.url}/join/${seededTask(106)}`);
      assert.equal(new URL(page.url()).pathname, "/notetaker-dashboard");
      await context.close();
    });

    await test("a kept captioner upload: a failing service marks the row, a second press uploads it", async () => {
      const recoveryId = `captioner-${PENDING_ID}`;
      const { page, context } = await signedIn({
        arg: { recoveryId, sessionId: PENDING_ID },
        storage: ({ recoveryId, sessionId }) => {
          if (sessionStorage.getItem("seeded-recovery")) return;
          sessionStorage.setItem("seeded-recovery", "1");
          const entry = {
            recoveryId,
            type: "captioner-session",
            title: "CHEM200 seminar",
            filename: "captioner-session.webm",
            mimeType: "audio/webm",
            durationMs: 5000,
            blobSizeBytes: 65536,
            createdAt: Date.now(),
            localSessionId: sessionId,
          };
          localStorage.setItem(
            "cv-upload-recovery",
            JSON.stringify({ state: { pendingSessions: [entry] }, version: 1 }),
          );
        },
        cache: async ({ recoveryId, sessionId }) => {
          const db = await new Promise((resolve, reject) => {
            const open = indexedDB.open("cv-upload-recovery", 2);
            open.onupgradeneeded = () => {
              open.result.createObjectStore("blobs", { keyPath: "recoveryId" });
              open.result.createObjectStore("chunks", { keyPath: "key" }).createIndex("recoveryId", "recoveryId");
            };
            open.onsuccess = () => resolve(open.result);
            open.onerror = () => reject(open.error);
          });
          const blob = new Blob([new Uint8Array(64 * 1024).fill(7)], { type: "audio/webm" });
          await new Promise((resolve, reject) => {
            const tx = db.transaction("blobs", "readwrite");
            tx.objectStore("blobs").put({ recoveryId, blob });
            tx.oncomplete = resolve;
            tx.onerror = () => reject(tx.error);
          });
          db.close();
        },
      });
      const retry = live(page).getByRole("button", { name: "Retry audio upload for CHEM200 seminar" });
      await retry.waitFor();
      standin.control.addRule({ method: "POST", path: "/self/uploads", status: 422, times: null });
      await retry.click();
      await page.getByText("Couldn't upload the session audio. Try again.").waitFor();
      await until(page, () => !!document.querySelector("[data-retry=error]"), null, "the failed state");
      // The press closed its tooltip; leave and come back to see the failed state's text.
      await page.mouse.move(0, 0);
      await retry.hover();
      await page
        .getByRole("tooltip", { name: "Upload failed — try again" })
        .or(page.getByText("Upload failed — try again"))
        .first()
        .waitFor();
      standin.control.clearRules();
      await retry.click();
      await retry.waitFor({ state: "detached", timeout: 20_000 });
      const uploads = standin.state.sessions.get(PENDING_ID)?.uploads ?? [];
      assert.ok(
        uploads.some((u) => u.type === "cv-instant-session"),
        "the audio reached the service",
      );
      assert.equal(
        await page.evaluate(() => localStorage.getItem("cv-upload-recovery")?.includes("captioner-")),
        false,
      );
      await context.close();
    });

    await test("rows open the review or the captioner page, and a pasted id opens the captioner page", async () => {
      const { page, context } = await signedIn();
      await live(page).getByRole("row", { name: "CHEM200 recap" }).click();
      await until(
        page,
        (id) => location.pathname === `/captioner/${id}/review`,
        NOTE_TAKER_IDS.submittedTask,
        "the review",
      );
      await page.goBack();
      await live(page).getByRole("row", { name: "CHEM200 office hour" }).click();
      await until(
        page,
        (id) => location.pathname === `/captioner/${id}`,
        NOTE_TAKER_IDS.noStartTask,
        "the captioner page",
      );
      await page.goBack();
      const field = live(page).getByRole("textbox", { name: "Session UUID" });
      await field.fill("  0d9b2f6a-1111-4222-8333-444455556666  ");
      await live(page).getByRole("button", { name: "Open" }).click();
      await until(
        page,
        () => location.pathname === "/captioner/0d9b2f6a-1111-4222-8333-444455556666",
        null,
        "the captioner page by id",
      );
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
