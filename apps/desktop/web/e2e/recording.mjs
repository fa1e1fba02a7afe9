// Microphone recording in Debian's Chromium with its fake capture device: a
// production build against the stand-in service. Record, pause, resume,
// bookmark, leave for the dashboard, drive the pill, come back.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  animationsSettled,
  eventually,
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

async function main() {
  const suite = await startSuite({
    folder: "dist-e2e",
    args: ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
  });
  const { ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  async function signedIn() {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, permissions: ["microphone"] });
    // The tour is not offered: it would cover the pages.
    await context.addInitScript(withoutTour);
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    return { page, context, problems };
  }

  const elapsed = (page) => page.getByTestId("recording-elapsed").textContent();
  const seconds = (text) => text.split(":").reduce((sum, part) => sum * 60 + Number(part), 0);
  const meterLive = (page) =>
    until(page, () => !!document.querySelector("[data-floating-toolbar] [data-meter=live]"), null, "a live meter");

  try {
    await test("record, pause, resume, bookmark, leave: the pill pauses and leads back", async () => {
      const { page, context, problems } = await signedIn();
      await page.locator("main [data-tour=record-button]").click({ timeout: 30_000 });
      await until(page, () => location.pathname === "/record", null, "the record page");
      await meterLive(page);
      await page.getByRole("textbox", { name: "Session title" }).first().fill("Thermodynamics 3");
      await page.getByRole("button", { name: "Start recording" }).click();
      await until(
        page,
        () => document.querySelector("[data-recording-state]")?.dataset.recordingState === "recording",
        null,
        "recording",
      );
      await eventually(async () => seconds(await elapsed(page)) >= 2, "two seconds recorded");
      await page.getByRole("button", { name: "Pause recording" }).click();
      const pausedAt = seconds(await elapsed(page));
      assert.ok(pausedAt >= 2, `paused at ${pausedAt}`);
      await letTimePass(page, 1500, "a running clock would move on");
      assert.equal(seconds(await elapsed(page)), pausedAt, "time stands while paused");
      await page.getByRole("button", { name: "Resume recording" }).click();
      await page.getByRole("button", { name: "Add bookmark" }).click();
      await until(page, () => document.body.textContent.includes("Bookmark added"), null, "the bookmark toast");
      const staged = await page.evaluate(() =>
        Object.keys(localStorage)
          .filter((k) => k.startsWith("cv-bookmarks-"))
          .map((k) => JSON.parse(localStorage.getItem(k))),
      );
      assert.equal(staged.length, 1);
      assert.equal(staged[0].length, 1);
      await page.getByRole("button", { name: "Show slides" }).click();
      await until(page, () => document.querySelectorAll("[data-pane]").length === 3, null, "three panes");
      await page.getByTestId("slide-file-input").setInputFiles(join(web, "gallery", "sample-slides.pdf"));
      await page.getByRole("button", { name: "Add slides" }).click();
      await page.locator("[data-slide-deck=ready] .react-pdf__Page canvas").first().waitFor();
      assert.equal(await page.locator("[data-pane]").count(), 3, "the slides pane stays open with its deck");
      await page.evaluate(() => document.fonts.ready);
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "recording-floating-three-panes.png") });

      await page.getByRole("button", { name: "Home", exact: true }).first().click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      const pill = page.locator("[data-slot=recording-pill]");
      await until(page, () => !!document.querySelector("[data-slot=recording-pill]"), null, "the pill");
      assert.match(await pill.textContent(), /Thermodynamics 3/);
      const pillTime = async () => seconds((await pill.locator(".font-mono").textContent()).trim());
      const before = await pillTime();
      const running = await eventually(async () => {
        const now = await pillTime();
        return now > before && now;
      }, "the pill's time to run");
      assert.ok(running > before, `the pill's time runs (${before} → ${running})`);
      await page.screenshot({ path: join(shots, "recording-pill.png") });
      await pill.getByRole("button", { name: "Pause recording" }).click();
      await until(
        page,
        () => document.querySelector("[data-slot=recording-pill]")?.dataset.state === "paused",
        null,
        "a paused pill",
      );
      const held = await pillTime();
      await letTimePass(page, 1500, "a running pill would move on");
      assert.equal(await pillTime(), held, "the pill's pause stops the time");

      await pill.getByRole("button", { name: "Go to recording" }).click();
      await until(page, () => location.pathname === "/record", null, "back on the record page");
      await until(
        page,
        () => document.querySelector("[data-recording-state]")?.dataset.recordingState === "paused",
        null,
        "the view paused",
      );
      assert.equal(seconds(await elapsed(page)), held, "the view shows the held time");
      assert.equal(await page.getByRole("textbox", { name: "Session title" }).first().inputValue(), "Thermodynamics 3");
      await meterLive(page);
      await page.getByRole("button", { name: "Resume recording" }).click();
      await eventually(async () => seconds(await elapsed(page)) > held, "the same recording to go on");
      assert.equal(await pill.count(), 0, "no pill on the record page");

      // Docked in the header through the settings dialog.
      await page.getByRole("button", { name: "Recording settings" }).click();
      await page.getByRole("radio", { name: "Docked" }).check();
      await page.getByRole("button", { name: "Apply" }).click();
      await until(
        page,
        () => document.querySelector("[data-recording-view]")?.dataset.docked === "true",
        null,
        "docked",
      );
      assert.equal(await page.evaluate(() => localStorage.getItem("cv-recording-toolbar-docked")), "true");
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "recording-docked.png") });

      // Finish opens the save dialog with the duration.
      await page.getByRole("button", { name: "Finish recording" }).click();
      const dialog = page.getByRole("dialog", { name: "Save session" });
      await until(page, () => !!document.querySelector("[data-testid=save-duration]"), null, "the save dialog");
      assert.match(await dialog.getByTestId("save-duration").textContent(), /^00 hrs 00 mins \d\d secs$/);
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
