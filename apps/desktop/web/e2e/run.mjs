// Screenshots the kit gallery and the release page in Debian's Chromium,
// under the release content security policy, in the light and dark themes.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serveFolder } from "./server.mjs";
import { finish, launchChromium, test } from "./harness.mjs";
import { libraryGalleryTests } from "./libraryGallery.mjs";
import { areaGalleryTests } from "./areas.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

/** Opens a page that records policy violations and console errors. */
async function openPage(browser, url, { theme, colorScheme = "light" } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, colorScheme });
  if (theme) await context.addInitScript((t) => localStorage.setItem("cv-theme", t), theme);
  const page = await context.newPage();
  const problems = [];
  page.on("console", (msg) => {
    // The gallery's error panel fails on purpose.
    if (msg.type() === "error" && !msg.text().includes("Gallery sample failure"))
      problems.push(`console: ${msg.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  await page.goto(url, { waitUntil: "networkidle" });
  await page.evaluate(() => document.fonts.ready);
  return { page, context, problems };
}

const bodyColours = (page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.body);
    return {
      dark: document.documentElement.classList.contains("dark"),
      background: style.backgroundColor,
      font: style.fontFamily,
      primary: getComputedStyle(document.documentElement).getPropertyValue("--color-primary").trim(),
    };
  });

const browser = await launchChromium();
await mkdir(shots, { recursive: true });
const gallery = await serveFolder(join(web, "dist-gallery"), "gallery.html");
const release = await serveFolder(join(web, "dist"));

try {
  const seen = {};
  for (const theme of ["light", "dark"]) {
    await test(`gallery in the ${theme} theme`, async () => {
      const { page, context, problems } = await openPage(browser, `${gallery.url}/gallery.html`, { theme });
      const colours = await bodyColours(page);
      assert.equal(colours.dark, theme === "dark");
      assert.match(colours.font, /Manrope/);
      seen[theme] = colours;
      const headingFont = await page.locator("h1").evaluate((h) => getComputedStyle(h).fontFamily);
      assert.match(headingFont, /Fraunces/);
      assert.ok(await page.evaluate(() => document.fonts.check('16px "Manrope"')), "Manrope loaded");
      await page.screenshot({ path: join(shots, `gallery-${theme}.png`), fullPage: true });

      await page.click("[data-gallery=form-dialog]");
      await page.getByRole("dialog").waitFor();
      const submit = page.getByRole("button", { name: "Create" });
      assert.equal(await submit.getAttribute("aria-disabled"), "true");
      await page.screenshot({ path: join(shots, `form-dialog-${theme}.png`) });
      await page.keyboard.press("Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-gallery")), "form-dialog");

      await page.click("[data-gallery=confirm-dialog]");
      await page.getByRole("dialog").waitFor();
      await page.screenshot({ path: join(shots, `confirm-dialog-${theme}.png`) });
      await page.keyboard.press("Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });

      await page.click("[data-gallery=toasts]");
      await page.locator("[data-sonner-toast]").nth(2).waitFor();
      await page.click("[data-gallery=menu]");
      await page.getByRole("menu").waitFor();
      await page.screenshot({ path: join(shots, `menus-toasts-${theme}.png`) });
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  await test("only a link drawn as a button grows on hover", async () => {
    const { page, context } = await openPage(browser, `${gallery.url}/gallery.html`, { theme: "light" });
    const scaleOnHover = async (locator) => {
      await locator.hover();
      // The hover transition takes 150 ms; wait for it to settle.
      await page.waitForFunction(
        (el) => el.getAnimations().every((a) => a.playState !== "running"),
        await locator.elementHandle(),
      );
      return locator.evaluate((el) => getComputedStyle(el).scale);
    };
    const anchor = page.getByRole("link", { name: "Anchor button" });
    const button = page.getByRole("button", { name: "outline default", exact: true });
    const grown = await scaleOnHover(anchor);
    assert.match(grown, /^1\.05/);
    const kept = await scaleOnHover(button);
    assert.ok(kept === "1" || kept === "none", `a real button keeps its size, got ${kept}`);
    await context.close();
  });

  await libraryGalleryTests(browser, gallery.url, shots);

  await test("the themes differ in their tokens", async () => {
    assert.ok(seen.light && seen.dark, "both themes were shown");
    assert.notEqual(seen.light.background, seen.dark.background);
    assert.notEqual(seen.light.primary, seen.dark.primary);
  });

  for (const [name, options, dark] of [
    ["a dark system preference without a stored theme", { colorScheme: "dark" }, true],
    ["a stored light theme over a dark system preference", { colorScheme: "dark", theme: "light" }, false],
    ["the system theme with a light preference", { colorScheme: "light", theme: "system" }, false],
  ]) {
    await test(`release page: ${name}`, async () => {
      const { page, context, problems } = await openPage(browser, `${release.url}/`, options);
      // The page boots past its loading view to the signed-out welcome page.
      await page.getByRole("heading", { name: /Welcome to/ }).waitFor();
      const colours = await bodyColours(page);
      assert.equal(colours.dark, dark);
      assert.deepEqual(problems, [], "no policy violation or error in the console");
      if (options.theme === undefined) await page.screenshot({ path: join(shots, "welcome-dark.png") });
      await context.close();
    });
  }

  await test("a script injected from elsewhere does not run under the policy", async () => {
    const { page, context, problems } = await openPage(browser, `${release.url}/`);
    const ran = await page.evaluate(async () => {
      const s = document.createElement("script");
      s.textContent = "window.__injected = true";
      document.head.appendChild(s);
      await new Promise((r) => setTimeout(r, 50));
      return window.__injected === true;
    });
    assert.equal(ran, false);
    assert.ok(
      problems.some((p) => p.includes("policy violation")),
      "the refusal is reported",
    );
    await context.close();
  });
  await areaGalleryTests({ browser, galleryUrl: gallery.url, openPage, shots });
} finally {
  await browser.close();
  await gallery.close();
  await release.close();
}

console.log(`screenshots: ${shots}`);
finish();
