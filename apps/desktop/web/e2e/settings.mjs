// The settings dialog in Debian's Chromium: a production build under the
// release policy, the stand-in service behind the same origin. Covers the
// ways in, every tab in both themes, the choices that take effect at once, the
// reading voice on a session page, the tour through the tabs, and an
// accessibility pass (axe) over the pages and dialogs that exist now.
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import AxeBuilder from "@axe-core/playwright";
import { animationsSettled, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");
const version = JSON.parse(await readFile(join(web, "package.json"), "utf8")).version;

const TABS = [
  ["account", "Account", "Profile"],
  ["support", "Support", "Contact us"],
  ["customisation", "Customization", "Customization"],
  ["shortcuts", "Shortcuts", "Keyboard Shortcuts"],
  ["whats-new", "Release Notes", "What's New"],
];

async function main() {
  const suite = await startSuite({ folder: "dist-e2e" });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  async function signedIn({ who = "student", tour = false, colorScheme = "light", width = 1280 } = {}) {
    const context = await browser.newContext({ viewport: { width, height: 800 }, colorScheme });
    if (!tour) await context.addInitScript(withoutTour);
    // What the root element's class was when the body first appeared: the theme before the first paint.
    await context.addInitScript(() => {
      new MutationObserver((_, observer) => {
        if (!document.body) return;
        window.__darkAtFirstBody = document.documentElement.classList.contains("dark");
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation/.test(msg.text())) problems.push(msg.text());
    });
    await signInThroughForm(page, ui.url, DEMO_USERS[who].email, DEMO_PASSWORD_DEFAULT);
    await until(page, () => !!document.querySelector("[data-tour=sidebar-settings]"), null, "the signed-in frame");
    return { page, context, problems };
  }

  const dialog = (page) => page.getByTestId("settings-dialog");
  const openSettings = async (page) => {
    await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Settings" }).click();
    await until(page, () => !!document.querySelector("[data-testid=settings-dialog]"), null, "the settings");
  };
  const chooseTab = async (page, label) => {
    await dialog(page).getByRole("navigation", { name: "Settings" }).getByRole("button", { name: label }).click();
  };
  const paneHeading = (page) => page.getByTestId("settings-pane").locator("h3").first().textContent();
  const isDark = (page) => page.evaluate(() => document.documentElement.classList.contains("dark"));
  const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
  const chooseOption = async (page, selectName, optionName) => {
    await page.getByRole("combobox", { name: selectName }).click();
    await page
      .getByRole(
        "option",
        typeof optionName === "object" && !(optionName instanceof RegExp) ? optionName : { name: optionName },
      )
      .click();
  };

  /**
   * Serious and critical findings of axe, each printed with its rule and targets. With a
   * dialog open only the dialog is checked: the page behind it is inert and has its own pass.
   */
  async function axePass(page, where) {
    let builder = new AxeBuilder({ page });
    const dialogs = "[data-slot=dialog-content]";
    if (await page.locator(dialogs).count()) builder = builder.include(dialogs);
    // A toast or dialog still fading in blends with the page behind it, and axe would judge
    // that passing mix on a slow machine.
    await animationsSettled(page);
    const result = await builder.analyze();
    const lines = [];
    for (const v of result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")) {
      for (const node of v.nodes) {
        const line = `${where}: ${v.id} (${v.impact}) at ${node.target.join(" ")}: ${node.failureSummary?.split("\n").slice(1).join(" ")}`;
        console.log(`       axe ${line}`);
        lines.push(line);
      }
    }
    return lines;
  }

  function studentSession() {
    const studentId = standin.state.demo.student.id;
    const session = [...standin.state.sessions.values()].find(
      (s) => s.userId === studentId && !s.deletedAt && s.uploads.some((u) => u.type === "cv-desktop-recording"),
    );
    assert.ok(session, "a recorded session of the student in the seed");
    return session;
  }

  try {
    await test("G then S opens Account; Release Notes shows this build's version first and the footer matches", async () => {
      const { page, context, problems } = await signedIn();
      await page.keyboard.press("g");
      await page.keyboard.press("s");
      await until(page, () => !!document.querySelector("[data-testid=settings-dialog]"), null, "the settings");
      assert.equal(await paneHeading(page), "Profile");
      assert.equal(await dialog(page).locator("[aria-current=page]").getAttribute("data-tour"), "settings-tab-account");
      await chooseTab(page, "Release Notes");
      const latest = page.getByTestId("release-latest");
      assert.match(
        await latest.locator("h3").textContent(),
        new RegExp(`What's New\\s*v${version.replace(/\./g, "\\.")}`),
      );
      assert.equal(await page.getByTestId("settings-version").textContent(), `v${version}`);
      await page.keyboard.press("Escape");
      await until(page, () => !document.querySelector("[data-testid=settings-dialog]"), null, "Escape to close");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("Light, Dark and System set html.dark and cv-theme, kept before the first paint after a reload", async () => {
      const { page, context, problems } = await signedIn({ colorScheme: "dark" });
      await openSettings(page);
      await chooseTab(page, "Customization");
      for (const [label, word, dark] of [
        ["Light", "light", false],
        ["Dark", "dark", true],
        ["System", "system", true],
      ]) {
        const button = page.getByRole("button", { name: new RegExp(`^${label} `) });
        await button.click();
        assert.equal(await isDark(page), dark, `${label}: class`);
        assert.equal(await stored(page, "cv-theme"), word, `${label}: stored`);
        assert.equal(await button.getAttribute("aria-pressed"), "true");
      }
      // While System shows, the device's scheme is followed at once.
      await page.emulateMedia({ colorScheme: "light" });
      await until(page, () => !document.documentElement.classList.contains("dark"), null, "the device's light scheme");
      await page.getByRole("button", { name: /^Dark / }).click();
      await page.reload();
      await until(page, () => window.__darkAtFirstBody !== undefined, null, "the first body");
      assert.equal(await page.evaluate(() => window.__darkAtFirstBody), true, "dark before the first paint");
      await page.evaluate(() => localStorage.setItem("cv-theme", "light"));
      await page.reload();
      await until(page, () => window.__darkAtFirstBody !== undefined, null, "the first body");
      assert.equal(await page.evaluate(() => window.__darkAtFirstBody), false, "light before the first paint");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("the display language switches the texts at once; text size sets --reading-scale; bullets the marker", async () => {
      const { page, context, problems } = await signedIn();
      await openSettings(page);
      await chooseTab(page, "Customization");
      await chooseOption(page, "Text size", { name: "Large", exact: true });
      assert.equal(
        await page.evaluate(() =>
          getComputedStyle(document.documentElement).getPropertyValue("--reading-scale").trim(),
        ),
        "1.25",
      );
      await chooseOption(page, "Bullet point style", /Dash/);
      assert.equal(
        await page.evaluate(() => document.documentElement.style.getPropertyValue("--bullet-glyph")),
        '"\u2013  "',
      );
      assert.equal(JSON.parse(await stored(page, "cv-ui")).state.textSize, "large");
      await chooseOption(page, "Display language", /French\s*fr-FR/);
      await until(
        page,
        () => document.querySelector("[data-testid=settings-dialog] h2")?.textContent === "Paramètres",
        null,
        "the French title",
      );
      assert.equal(await page.evaluate(() => document.documentElement.lang), "fr");
      assert.equal(await paneHeading(page), "Personnalisation");
      assert.equal(JSON.parse(await stored(page, "cv-ui")).state.displayLanguage, "fr-FR");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("every tab in light and dark, looked at as screenshots, with no serious accessibility finding", async () => {
      const found = [];
      for (const scheme of ["light", "dark"]) {
        const { page, context, problems } = await signedIn({ colorScheme: scheme });
        found.push(...(await axePass(page, `/dashboard (${scheme})`)));
        await page.goto(`${ui.url}/profile`);
        await until(page, () => location.pathname === "/profile", null, "the profile");
        found.push(...(await axePass(page, `/profile (${scheme})`)));
        await openSettings(page);
        for (const [id, label, heading] of TABS) {
          await chooseTab(page, label);
          assert.ok((await paneHeading(page)).startsWith(heading), `${id}: ${await paneHeading(page)}`);
          assert.equal(
            await dialog(page).locator("[aria-current=page]").getAttribute("data-tour"),
            `settings-tab-${id}`,
          );
          await page.mouse.move(0, 0);
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: join(shots, `settings-${id}-${scheme}.png`) });
          found.push(...(await axePass(page, `settings ${id} (${scheme})`)));
        }
        assert.deepEqual(problems, []);
        await context.close();
      }
      const guest = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const welcome = await guest.newPage();
      await welcome.goto(`${ui.url}/`);
      await until(welcome, () => !!document.querySelector("h1"), null, "the welcome page");
      found.push(...(await axePass(welcome, "welcome")));
      await welcome.goto(`${ui.url}/login`);
      await until(welcome, () => !!document.querySelector("#email"), null, "the login form");
      found.push(...(await axePass(welcome, "sign-in")));
      await guest.close();
      assert.deepEqual(found, []);
    });

    await test("below 768 px the header's picker chooses the tab", async () => {
      const { page, context, problems } = await signedIn({ width: 700 });
      await page.keyboard.press("g");
      await page.keyboard.press("s");
      await until(page, () => !!document.querySelector("[data-testid=settings-dialog]"), null, "the settings");
      assert.equal(await dialog(page).getByRole("navigation").count(), 0);
      await dialog(page).getByRole("combobox", { name: "Settings" }).selectOption("shortcuts");
      assert.equal(await paneHeading(page), "Keyboard Shortcuts");
      await page.screenshot({ path: join(shots, "settings-narrow.png") });
      assert.deepEqual(await axePass(page, "settings narrow"), []);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("on a session page the voice card lists the stand-in's voices, a preview plays, the choice is kept per language", async () => {
      const { page, context, problems } = await signedIn();
      const session = studentSession();
      await page.goto(`${ui.url}/session/${session.id}`);
      await until(page, () => location.pathname.startsWith("/session/"), null, "the session page");
      await openSettings(page);
      await chooseTab(page, "Customization");
      await until(page, () => !!document.querySelector("[data-testid=reading-voice-card]"), null, "the voice card");
      await page.getByRole("button", { name: "Change voice" }).click();
      const picker = page.getByRole("dialog", { name: "Choose a reading voice" });
      await until(page, () => document.querySelectorAll("[role=radio]").length >= 2, null, "the voices");
      assert.deepEqual(await picker.getByRole("radio").allTextContents(), ["Original audio", "Aria"]);
      assert.deepEqual(await axePass(page, "reading voice dialog"), []);
      await page.evaluate(() => {
        window.__played = [];
        const play = HTMLMediaElement.prototype.play;
        HTMLMediaElement.prototype.play = function () {
          window.__played.push(this.src);
          return play.call(this);
        };
      });
      await picker.getByRole("button", { name: "Preview Aria" }).click();
      await until(page, () => window.__played.length === 1, null, "the preview to play");
      assert.match(await page.evaluate(() => window.__played[0]), /^http:\/\/.*\/api\/__voice-sample\/aria\/\d+$/);
      await picker.getByRole("radio", { name: "Select voice: Aria" }).click();
      await picker.getByRole("button", { name: "Use Aria" }).click();
      await until(
        page,
        () => document.querySelector("[data-testid=reading-voice-name]")?.textContent === "Aria",
        null,
        "the card to show Aria",
      );
      assert.deepEqual(JSON.parse(await stored(page, "cv-reading-voice")).state.voiceByLanguage, { "en-US": "aria" });
      await page.screenshot({ path: join(shots, "settings-reading-voice.png") });
      // Another language has its own choice.
      await chooseOption(page, "Display language", /English \(UK\)/);
      await until(
        page,
        () => document.querySelector("[data-testid=reading-voice-name]")?.textContent === "Original audio",
        null,
        "the British choice",
      );
      // Leaving the session takes the voice section away.
      await page.keyboard.press("Escape");
      await page.goto(`${ui.url}/dashboard`);
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      await openSettings(page);
      await dialog(page).locator("[data-tour=settings-tab-customisation]").click();
      await until(page, () => !!document.querySelector("[data-testid=settings-pane] h3"), null, "the pane");
      assert.equal(await page.getByTestId("reading-voice-card").count(), 0);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("Replay the tour in Support restarts the main tour; the settings tour walks every tab", async () => {
      const { page, context, problems } = await signedIn();
      await openSettings(page);
      await chooseTab(page, "Support");
      await page.getByRole("button", { name: "Replay the tour" }).click();
      await until(
        page,
        () => document.querySelector("#onboarding-tour-title")?.textContent === "Welcome to Corvane",
        null,
        "the first step of the main tour",
      );
      await until(page, () => !document.querySelector("[data-testid=settings-dialog]"), null, "the settings to close");
      await page.getByRole("button", { name: "Skip tour" }).click();
      await until(page, () => !document.querySelector("[data-testid=tour-overlay]"), null, "the tour to end");

      await openSettings(page);
      await dialog(page).getByRole("button", { name: "Show me around this page" }).click();
      await until(
        page,
        () => document.querySelector("#onboarding-tour-title")?.textContent === "Quick tour",
        null,
        "the intro",
      );
      for (const [id] of TABS) {
        await page.getByRole("button", { name: "Next", exact: true }).click();
        await until(
          page,
          (tab) =>
            document.querySelector("[data-testid=settings-dialog] [aria-current=page]")?.dataset.tour ===
            `settings-tab-${tab}`,
          id,
          `the ${id} step`,
        );
      }
      await page.screenshot({ path: join(shots, "settings-tour-last-tab.png") });
      await page.getByRole("button", { name: "Finish tour" }).click();
      await until(page, () => !document.querySelector("[data-testid=settings-dialog]"), null, "the settings to close");
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
