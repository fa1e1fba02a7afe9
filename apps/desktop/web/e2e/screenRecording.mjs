// Screen recording in Debian's Chromium with its own display capture: a
// production build against the stand-in service. Record 5 s, save as
// "cv-video", and the stand-in holds one WebM upload of it. A narrow window
// shows the compact toolbar, and the notes pane's separator drags.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { finish, letTimePass, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

async function main() {
  const suite = await startSuite({
    folder: "dist-e2e",
    // The part addresses name the host the page asked, so the part PUTs go through the same proxy.
    proxy: ["/api/", "/__parts/"],
    args: [
      "--use-fake-device-for-media-stream",
      "--use-fake-ui-for-media-stream",
      "--auto-select-desktop-capture-source=Entire screen",
    ],
  });
  const { ui, browser, standin } = suite;
  await mkdir(shots, { recursive: true });
  const control = (path) => fetch(`${standin.url}${path}`);

  try {
    await test("records 5 s of the screen and saves it as a WebM upload", async () => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, permissions: ["microphone"] });
      await context.addInitScript(withoutTour);
      const page = await context.newPage();
      const consoleLines = [];
      page.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
      const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
      await page.evaluate(() => {
        history.pushState({}, "", "/screen-record");
        dispatchEvent(new PopStateEvent("popstate"));
      });
      // Headless Chromium renders no Web Audio mix, and a recorder with a
      // mixed track then gives no slices: the picture alone here.
      await page.getByRole("button", { name: "Recording settings" }).click({ timeout: 30_000 });
      await page.getByRole("switch", { name: "System audio" }).click();
      await page.getByRole("switch", { name: "Microphone" }).click();
      await page.getByRole("button", { name: "Apply" }).click();
      // Wide enough for the toolbar to keep its text.
      assert.equal((await page.getByRole("button", { name: "Start recording" }).innerText()).trim(), "Start recording");
      await page.getByRole("button", { name: "Start recording" }).click();
      await until(
        page,
        () => document.querySelector("[data-testid=screen-recording-status]")?.textContent.includes("Now recording"),
        null,
        "recording",
      );
      await letTimePass(page, 5200, "five seconds of recording");
      const cached = await page.evaluate(() => localStorage.getItem("cv-upload-recovery"));
      assert.match(cached, /"recoveryId":"screen-recording-/, "slices are cached while recording");
      await page.screenshot({ path: join(shots, "screen-recording-running.png") });
      await page.getByRole("button", { name: "Finish recording" }).click();
      await page.getByLabel("Session title").fill("cv-video");
      await page.getByRole("button", { name: "Save recording" }).click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard after saving").catch(
        async (error) => {
          await page.screenshot({ path: join(shots, "screen-recording-save-failed.png") });
          console.log(consoleLines.filter((l) => !l.startsWith("debug")).join("\n"));
          throw error;
        },
      );
      const uploads = (await (await control("/__standin/uploads")).json()).data;
      const done = uploads.filter((u) => u.completed);
      assert.equal(done.length, 1, JSON.stringify(uploads));
      const bytes = Buffer.from(await (await control(`/__standin/uploads/${done[0].id}/bytes`)).arrayBuffer());
      assert.equal(
        bytes.subarray(0, 4).toString("hex"),
        "1a45dfa3",
        `an EBML file: ${JSON.stringify(done[0])} ${bytes.length}`,
      );
      assert.ok(bytes.includes(Buffer.from("webm")), "of doc type webm");
      assert.ok(bytes.length > 10_000, `${bytes.length} bytes for 5 s`);
      const entries = await page.evaluate(() => localStorage.getItem("cv-upload-recovery"));
      assert.ok(!entries || !entries.includes("screen-recording-"), "no recovery entry is left");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a narrow window shows the compact toolbar and the notes pane drags within its limits", async () => {
      const context = await browser.newContext({ viewport: { width: 760, height: 720 }, permissions: ["microphone"] });
      await context.addInitScript(withoutTour);
      const page = await context.newPage();
      const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
      await page.evaluate(() => {
        history.pushState({}, "", "/screen-record");
        dispatchEvent(new PopStateEvent("popstate"));
      });
      const startButton = page.getByRole("button", { name: "Start recording" });
      await startButton.waitFor({ timeout: 30_000 });
      assert.equal((await startButton.innerText()).trim(), "", "the start button shows its icon only");
      const bar = page.getByRole("toolbar", { name: "Recording controls" });
      const view = await page.getByTestId("screen-recording-view").boundingBox();
      const barBox = await bar.boundingBox();
      assert.ok(barBox.x >= view.x && barBox.x + barBox.width <= view.x + view.width, "the bar fits the window");
      await page.screenshot({ path: join(shots, "screen-recording-narrow.png") });

      await page.getByRole("button", { name: "Show session notes" }).click();
      const separator = page.getByRole("separator", { name: "Resize notes panel" });
      assert.equal(await separator.getAttribute("aria-valuenow"), "320");
      const box = await separator.boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x - 60, y, { steps: 4 });
      await page.mouse.move(x - 100, y, { steps: 4 });
      await page.mouse.up();
      assert.equal(await separator.getAttribute("aria-valuenow"), "420");
      const pane = page.getByRole("complementary", { name: "Personal notes panel" });
      assert.equal(Math.round((await pane.boundingBox()).width), 420);
      const barWithNotes = await bar.boundingBox();
      assert.ok(barWithNotes.x >= view.x, "the bar stays inside the view with the notes open");
      await page.screenshot({ path: join(shots, "screen-recording-notes-dragged.png") });
      // Past the window's left edge: the view's width less the minimum.
      const moved = await separator.boundingBox();
      await page.mouse.move(moved.x + 2, y);
      await page.mouse.down();
      await page.mouse.move(0, y, { steps: 6 });
      await page.mouse.up();
      const room = Math.round(view.width) - 258;
      assert.equal(await separator.getAttribute("aria-valuenow"), String(room));
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
