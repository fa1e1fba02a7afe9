// Screenshots the library's list parts at the widths where their columns
// change, in both themes, and checks what each width shows.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "./harness.mjs";

export const LIBRARY_WIDTHS = [450, 451, 641, 768, 1025];

// Header labels of the shared-folders table and the least width of the table's
// own container (not the window) that shows each.
const SHOWN_FROM = { Sessions: 576, Created: 768, "Shared with": 1024, Record: 672, "Folder owner": 1152 };

export async function libraryGalleryTests(browser, galleryUrl, shots) {
  for (const theme of ["light", "dark"]) {
    for (const width of LIBRARY_WIDTHS) {
      await test(`library parts at ${width} px in the ${theme} theme`, async () => {
        const context = await browser.newContext({ viewport: { width, height: 900 } });
        await context.addInitScript((t) => localStorage.setItem("cv-theme", t), theme);
        const page = await context.newPage();
        const problems = [];
        page.on("console", (msg) => msg.type() === "error" && problems.push(msg.text()));
        page.on("pageerror", (e) => problems.push(e.message));
        await page.goto(`${galleryUrl}/library-gallery.html`, { waitUntil: "networkidle" });
        await page.evaluate(() => document.fonts.ready);
        const table = page.getByRole("table", { name: "Shared folders" });
        // The columns are read at once below, so the table must be drawn first.
        await table.getByRole("row").nth(1).waitFor();
        const room = await table.evaluate((el) => {
          for (let at = el.parentElement; at; at = at.parentElement) {
            if (getComputedStyle(at).containerType !== "normal") return at.getBoundingClientRect().width;
          }
          return null;
        });
        assert.ok(room !== null, "the table sits in a size container");
        for (const [label, from] of Object.entries(SHOWN_FROM)) {
          const header = table.getByRole("columnheader", { name: new RegExp(`^(Sort by )?${label}`) });
          assert.equal(await header.isVisible(), room >= from, `${label} at ${width} px (table room ${room} px)`);
        }
        // A very long title truncates inside its row; the page never scrolls sideways.
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(overflow <= 0, `page wider than the viewport by ${overflow} px`);
        await page.screenshot({ path: join(shots, `library-${theme}-${width}.png`), fullPage: true });
        assert.deepEqual(problems, []);
        await context.close();
      });
    }
  }

  await test("library grid view, a folder menu and a session menu", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await page.goto(`${galleryUrl}/library-gallery.html`, { waitUntil: "networkidle" });
    await page.getByRole("button", { name: "More options for 'Mechanics lectures'" }).click();
    const menu = page.getByRole("dialog");
    await menu.waitFor();
    assert.deepEqual(await menu.getByRole("button").allTextContents(), ["Open", "Rename", "Manage sharing", "Archive"]);
    await page.screenshot({ path: join(shots, "library-folder-menu.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "More options for 'Lecture 4: Waves'" }).click();
    await page.getByRole("dialog").waitFor();
    await page.screenshot({ path: join(shots, "library-session-menu.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("region", { name: "My sessions" }).getByRole("button", { name: "Grid view" }).click();
    await page.getByRole("grid", { name: "My sessions" }).waitFor();
    await page.screenshot({ path: join(shots, "library-grid.png"), fullPage: true });
    await context.close();
  });
}
