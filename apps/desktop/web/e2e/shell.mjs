// The application shell in Debian's Chromium: a production build under the
// release policy, the stand-in service behind the same origin, and (for the
// title bar) a stand-in of the desktop shell's injected object.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { AREA_NAMES, FIRST_PAGE_LIMIT_BYTES, LANGUAGE_CHUNK, firstPageScripts } from "./firstPage.mjs";
import { fakeDesktop, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

async function main() {
  // /api goes to the stand-in behind the page's own origin, which the release
  // policy's connect-src 'self' admits.
  const suite = await startSuite({ folder: "dist-e2e" });
  const { ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  async function open(path, { desktop = false, width = 1280, height = 800, storage = {} } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    if (desktop) await context.addInitScript(fakeDesktop);
    await context.addInitScript(withoutTour);
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation/.test(msg.text())) problems.push(msg.text());
    });
    if (path) await page.goto(`${ui.url}${path}`);
    return { page, context, problems };
  }

  async function signIn(page, who = "student") {
    await signInThroughForm(page, ui.url, DEMO_USERS[who].email, DEMO_PASSWORD_DEFAULT);
    // The address changes first; the signed-in frame (its own chunk) draws after.
    await until(page, () => !!document.querySelector('[data-testid="content-column"]'), null, "the signed-in frame");
  }

  const path = (page) => page.evaluate(() => location.pathname);

  try {
    await test("the welcome page paints from at most 500 KiB of script, with no area and no second language", async () => {
      const first = firstPageScripts(join(web, "dist-e2e"));
      console.log(
        `       first page ${(first.bytes / 1024).toFixed(0)} KiB (${first.files.join(", ")}); areas ${Object.entries(
          first.areas,
        )
          .map(([area, bytes]) => `${area} ${(bytes / 1024).toFixed(1)} KiB`)
          .join(", ")}`,
      );
      assert.ok(first.bytes <= FIRST_PAGE_LIMIT_BYTES, `first page ${first.bytes} bytes > ${FIRST_PAGE_LIMIT_BYTES}`);
      // What the page asks for until the welcome page is drawn.
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      await context.addInitScript(withoutTour);
      const page = await context.newPage();
      const scripts = [];
      page.on("request", (r) => r.url().endsWith(".js") && scripts.push(r.url().split("/").pop()));
      await page.goto(`${ui.url}/`);
      await until(
        page,
        () => !!document.querySelector("h1") && !!document.querySelector('a[href="/login"]'),
        null,
        "the welcome page",
      );
      const before = [...scripts];
      assert.deepEqual(
        before.filter(
          (f) => AREA_NAMES.some((a) => f.startsWith(`${a}-`)) || (LANGUAGE_CHUNK.test(f) && !f.startsWith("en-US-")),
        ),
        [],
        `scripts before the welcome page: ${before.join(", ")}`,
      );
      await context.close();
    });

    for (const language of ["en-US", "fr-FR"]) {
      await test(`index.html draws the welcome page before its script, in the page's own pixels (${language})`, async () => {
        const storage = { "cv-ui": JSON.stringify({ state: { displayLanguage: language } }) };
        const shot = async (withScript) => {
          const { page, context, problems } = await open("/", { desktop: true, storage });
          if (!withScript) {
            // The page as it stands before its module has run.
            await page.route(/\/assets\/index-[^/]*\.js$/, (route) => route.abort());
            await page.reload();
            await until(
              page,
              () => getComputedStyle(document.getElementById("first-paint")).display === "block",
              null,
              "the picture",
            );
          } else {
            await until(
              page,
              () => !!document.querySelector("#root h1") && !document.getElementById("first-paint"),
              null,
              "the page in its place",
            );
          }
          await page.evaluate(() => document.fonts.ready);
          await page.mouse.move(1, 790);
          const png = await page.screenshot({
            path: join(shots, `shell-welcome-${withScript ? "page" : "picture"}-${language}.png`),
          });
          if (withScript) assert.deepEqual(problems, []);
          await context.close();
          return png;
        };
        const picture = await shot(false);
        const page = await shot(true);
        assert.ok(
          picture.equals(page),
          `the picture and the page differ (test-results/screens/shell-welcome-*-${language}.png)`,
        );
      });
    }

    await test("a signed-out visit of /dashboard lands on the welcome page", async () => {
      const { page, context, problems } = await open("/dashboard");
      await until(page, () => location.pathname === "/" && !!document.querySelector("h1"), null, "the welcome page");
      assert.equal(await page.title(), "Corvane");
      assert.equal(
        await page.getByRole("banner", { name: "Application title bar" }).count(),
        0,
        "no title bar in a browser",
      );
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(shots, "shell-welcome.png") });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("the login and sign-up pages show their forms and messages", async () => {
      const { page, context } = await open("/login");
      await until(page, () => !!document.querySelector("#email"), null, "the login form");
      assert.equal(await page.title(), "Log In - Corvane");
      await page.getByRole("button", { name: "Log in", exact: true }).click();
      await until(
        page,
        () => document.querySelector("#email-error")?.textContent === "Email is required",
        null,
        "the e-mail message",
      );
      assert.equal(await page.textContent("#password-error"), "Password is required");
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(shots, "shell-login.png") });
      await page.goto(`${ui.url}/signup`);
      await until(page, () => !!document.querySelector("#firstName"), null, "the sign-up form");
      assert.equal(await page.title(), "Sign Up - Corvane");
      await page.fill("#password", "abcdefgh");
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(shots, "shell-signup.png") });
      await context.close();
    });

    await test("signing in lands on /dashboard, and a signed-in start at / is replaced by it", async () => {
      const { page, context, problems } = await open(null, { desktop: true });
      await signIn(page);
      await until(page, () => document.title === "Dashboard - Corvane", null, "the dashboard title");
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(shots, "shell-dashboard.png") });
      const before = await page.evaluate(() => history.length);
      await page.goto(`${ui.url}/`);
      await until(page, () => location.pathname === "/dashboard", null, "the redirect");
      assert.equal(await page.evaluate(() => history.length), before + 1, "the redirect replaced the entry of /");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a non-instructor on /instructorkestrum lands on /dashboard; G then A opens /archive", async () => {
      const { page, context } = await open(null, { desktop: true });
      await signIn(page);
      await page.evaluate(() => {
        history.pushState(history.state, "", "/instructorkestrum");
        dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
      });
      await until(page, () => location.pathname === "/dashboard", null, "the instructor guard's redirect");
      await page.locator("main").focus();
      await page.keyboard.press("g");
      await page.keyboard.press("a");
      await until(page, () => location.pathname === "/archive", null, "the archive");
      const title = await page.getByTestId("title-bar-title").textContent();
      assert.equal(title, "Archive");
      await context.close();
    });

    await test("the history menu jumps back two entries", async () => {
      const { page, context } = await open(null, { desktop: true });
      await signIn(page);
      for (const key of ["a", "r", "h"]) {
        await page.locator("main").focus();
        await page.keyboard.press("g");
        await page.keyboard.press(key);
      }
      await until(
        page,
        () => location.pathname === "/dashboard" && history.state.__TSR_index === 4,
        null,
        "the last entry",
      );
      await page.getByRole("button", { name: "Navigation history" }).click();
      // The dashboard's action tiles are menu items of their own menu bar; only the history menu counts.
      const items = page.getByRole("menu").getByRole("menuitem");
      await until(
        page,
        () => document.querySelectorAll("[role=menu] [role=menuitem]").length === 4,
        null,
        "four entries",
      );
      const labels = await items.allTextContents();
      assert.deepEqual(labels, ["Dashboard", "Record", "Archive", "Dashboard"]);
      await items.nth(2).click();
      await until(
        page,
        () => location.pathname === "/archive" && history.state.__TSR_index === 2,
        null,
        "the jump back two entries",
      );
      await page.getByRole("button", { name: "Navigation history" }).click();
      await until(
        page,
        () => document.querySelectorAll("[role=menu] [role=menuitem]").length === 4,
        null,
        "the menu again",
      );
      assert.equal(await page.locator("[role=menu] [role=menuitem][aria-current=page]").textContent(), "Archive");
      await page.keyboard.press("Escape");
      assert.equal(await page.getByRole("button", { name: "Go forward" }).isEnabled(), true);
      await context.close();
    });

    await test("the sidebar drag to 700 px stores 560", async () => {
      const { page, context } = await open(null, { desktop: true, width: 1600 });
      await signIn(page);
      const handle = page.getByTestId("sidebar-resize-handle");
      const box = await handle.boundingBox();
      const aside = await page.getByRole("complementary", { name: "Main navigation" }).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + 200);
      await page.mouse.down();
      await page.mouse.move(aside.x + 700, box.y + 200, { steps: 5 });
      await page.mouse.up();
      await until(
        page,
        () => JSON.parse(localStorage.getItem("cv-ui") || "{}").state?.sidebarWidth === 560,
        null,
        "the stored width",
      );
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("cv-ui")));
      assert.equal(stored.version, 1);
      assert.equal(stored.state.sidebarWidth, 560);
      await context.close();
    });

    await test("the search box's keyboard model", async () => {
      const history = { state: { history: { "dashboard-sessions": ["alpha", "beta", "gamma"] } }, version: 0 };
      const { page, context } = await open(null, { desktop: true });
      await signIn(page);
      // Signing in on a fresh profile wipes local data, so the terms come after it.
      await page.evaluate((h) => localStorage.setItem("cv-search-history", h), JSON.stringify(history));
      await page.reload();
      const input = page.getByRole("combobox", { name: "Search folders and sessions" });
      await input.focus();
      await until(page, () => !!document.querySelector("#title-bar-search-history"), null, "the history list");
      assert.equal(await input.getAttribute("aria-expanded"), "true");
      await page.keyboard.press("ArrowDown");
      const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? "");
      assert.equal(await focusedText(), "alpha");
      await page.keyboard.press("ArrowDown");
      assert.equal(await focusedText(), "beta");
      await page.keyboard.press("ArrowRight");
      assert.equal(
        await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
        'Remove "beta" from history',
      );
      await page.keyboard.press("Enter");
      await until(page, () => document.activeElement?.textContent === "gamma", null, "focus on the next entry");
      const stored = await page.evaluate(
        () => JSON.parse(localStorage.getItem("cv-search-history")).state.history["dashboard-sessions"],
      );
      assert.deepEqual(stored, ["alpha", "gamma"]);
      await page.keyboard.press("Escape");
      await until(
        page,
        () => document.activeElement?.getAttribute("type") === "search",
        null,
        "focus back in the input",
      );
      assert.equal(
        await page.locator("#title-bar-search-history").count(),
        0,
        "returning focus does not reopen the list",
      );
      await page.keyboard.press("a");
      assert.equal(await input.inputValue(), "a");
      await page.keyboard.press("Backspace");
      await page.locator("main").focus();
      await page.keyboard.press("Control+k");
      await until(
        page,
        () => document.activeElement?.getAttribute("type") === "search",
        null,
        "Mod+K focusing the input",
      );
      await until(page, () => !!document.querySelector("#title-bar-search-history"), null, "the list reopened");
      await page.getByRole("option", { name: "gamma" }).click();
      assert.equal(await input.inputValue(), "gamma");
      await context.close();
    });

    await test("the title bar's window buttons call the window commands", async () => {
      const { page, context } = await open(null, { desktop: true });
      await signIn(page);
      const bar = page.getByRole("banner", { name: "Application title bar" });
      await bar.getByRole("button", { name: "Minimize", exact: true }).click();
      await bar.getByRole("button", { name: "Maximize", exact: true }).click();
      await bar.getByRole("button", { name: "Close", exact: true }).click();
      await until(
        page,
        () =>
          ["minimize", "toggle_maximize", "close"].every((c) => window.__fakeShellCalls.includes(`plugin:window|${c}`)),
        null,
        "the three window commands",
      );
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
