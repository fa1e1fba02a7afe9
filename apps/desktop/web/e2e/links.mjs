// The guided tour in Debian's Chromium: a production build, the stand-in
// service behind the same origin and a stand-in of the desktop shell. Page
// timers run on Playwright's clock where a test measures them.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { fakeDesktop, finish, pauseClock, signInThroughForm, startSuite, test, until } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

async function main() {
  const suite = await startSuite({ folder: "dist-e2e" });
  const { ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  async function signedIn() {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript(fakeDesktop);
    await context.clock.install();
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    return { page, context, problems };
  }

  const tooltip = (page) => page.getByTestId("tour-tooltip");
  const tourActive = (page) => page.evaluate(() => document.body.dataset.tourActive === "true");
  const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

  try {
    await test("the first dashboard visit offers the tour after 800 ms, once", async () => {
      const { page, context, problems } = await signedIn();
      await until(page, () => document.title === "Dashboard - Corvane", null, "the dashboard page");
      await pauseClock(page);
      if ((await tooltip(page).count()) === 0) {
        await page.clock.runFor(799);
        // The offer may already have run on the real clock before the pause; the key tells.
        if ((await stored(page, "cv-onboarding-offered")) !== "1") {
          assert.equal(await tooltip(page).count(), 0, "no tour before 800 ms");
          await page.clock.runFor(1);
        }
      }
      await until(
        page,
        () => document.querySelector("[role=dialog]")?.textContent?.includes("Step 1 of 30"),
        null,
        "the first step",
      );
      assert.equal(await stored(page, "cv-onboarding-offered"), "1");
      const dialog = page.getByRole("dialog", { name: "Welcome to Corvane" });
      assert.equal(await dialog.count(), 1);
      const overlay = await page.getByTestId("tour-overlay").evaluate((el) => ({
        zIndex: getComputedStyle(el).zIndex,
        colour: getComputedStyle(el.querySelector("[data-testid=tour-blocker]")).backgroundColor,
      }));
      assert.deepEqual(overlay, { zIndex: "10000", colour: "rgba(0, 0, 0, 0.65)" });
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(shots, "tour-welcome.png") });

      // A press on the overlay does nothing; the sidebar under it is not reached.
      await page.mouse.click(100, 400);
      assert.equal(await dialog.count(), 1);
      assert.equal(await page.evaluate(() => location.pathname), "/dashboard");

      await page.keyboard.press("Escape");
      await until(page, () => !document.querySelector("[data-testid=tour-overlay]"), null, "the tour to close");
      assert.equal(JSON.parse(await stored(page, "cv-onboarding")).state.completed, true);

      // Offered once: with the completed flag gone, the next visit offers nothing.
      await page.evaluate(() => localStorage.removeItem("cv-onboarding"));
      await page.reload();
      await until(page, () => document.title === "Dashboard - Corvane", null, "the dashboard again");
      await page.clock.runFor(5000);
      assert.equal(await tooltip(page).count(), 0);
      assert.equal(await tourActive(page), false);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("the record-button step advances on navigation to the record page's own step", async () => {
      const { page, context, problems } = await signedIn();
      await until(page, () => !!document.querySelector("[data-testid=tour-tooltip]"), null, "the tour");
      const titles = [];
      for (let i = 0; i < 10; i++) {
        titles.push(await page.locator("#onboarding-tour-title").textContent());
        await page.getByRole("button", { name: "Next", exact: true }).click();
      }
      assert.deepEqual(titles, [
        "Welcome to Corvane",
        "Your sidebar",
        "Home",
        "Archive",
        "Settings",
        "Sign out",
        "Your sessions",
        "Search",
        "Folders",
        "Shared folders",
      ]);
      const step = page.getByRole("dialog", { name: "Start a recording" });
      await until(
        page,
        () => !!document.querySelector("#onboarding-tour-title")?.textContent?.includes("Start a recording"),
        null,
        "the record step",
      );
      assert.match(await step.textContent(), /Step 11 of 30.*Try it to continue/);
      await page.screenshot({ path: join(shots, "tour-record-button.png") });
      // The page cannot be clicked through; the keyboard reaches the button.
      await page.locator("[data-tour=record-button]").click({ force: true });
      assert.equal(await page.evaluate(() => location.pathname), "/dashboard");
      await until(
        page,
        () => document.activeElement?.dataset.tour === "record-button",
        null,
        "the record button's focus",
      );

      await pauseClock(page);
      await page.keyboard.press("Enter");
      await until(page, () => location.pathname === "/record", null, "the record page");
      // The next step points at the record page's controls, which are there:
      // once the page has drawn them, the tour's one second to find its target
      // passes without ending it. (Run before they are drawn, the page clock
      // would outrun a loaded machine's lazy page load and end the tour.)
      await until(
        page,
        () => !!document.querySelector("[data-tour='recording-controls']"),
        null,
        "the record page's controls",
      );
      await page.clock.runFor(1100);
      assert.equal(await tourActive(page), true);
      await until(
        page,
        () => document.querySelector("#onboarding-tour-title")?.textContent === "Recording controls",
        null,
        "the record page's first step",
      );
      assert.match(await tooltip(page).textContent(), /Step 12 of 30/);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("Quick tour runs the page's tour without touching the main tour's state; the settings replay restarts the main tour", async () => {
      const { page, context, problems } = await signedIn();
      await until(page, () => !!document.querySelector("[data-testid=tour-tooltip]"), null, "the offered tour");
      await page.getByRole("button", { name: "Skip tour" }).click();
      await until(page, () => !document.querySelector("[data-testid=tour-overlay]"), null, "the tour to end");
      const completed = async () => JSON.parse(await stored(page, "cv-onboarding")).state.completed;
      assert.equal(await completed(), true);

      await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Archive" }).click();
      await until(page, () => location.pathname === "/archive", null, "the archive");
      await page.getByRole("button", { name: "Show me around this page" }).click();
      const intro = page.getByRole("dialog", { name: "Quick tour" });
      await until(
        page,
        () => document.querySelector("[role=dialog]")?.textContent?.includes("Step 1 of 4"),
        null,
        "the page tour",
      );
      assert.equal(await intro.count(), 1);
      // The page tour walks the archive's list, its view switch and its search.
      for (let step = 2; step <= 4; step++) {
        await page.getByRole("button", { name: "Next", exact: true }).click();
        await until(
          page,
          (n) => document.querySelector("[role=dialog]")?.textContent?.includes(`Step ${n} of 4`),
          step,
          `step ${step} of the page tour`,
        );
      }
      await page.getByRole("button", { name: /^(Finish tour|Finish|Next)$/ }).click();
      await until(page, () => document.body.dataset.tourActive === undefined, null, "the page tour to end");
      assert.equal(await completed(), true);
      await page.clock.resume();

      await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Settings" }).click();
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Support" }).click();
      await page.getByRole("button", { name: "Replay the tour" }).click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      await until(
        page,
        () => document.querySelector("#onboarding-tour-title")?.textContent === "Welcome to Corvane",
        null,
        "the first step again",
      );
      await until(page, () => !document.querySelector("[data-testid=settings-dialog]"), null, "the settings to close");
      assert.equal(await completed(), false);
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
