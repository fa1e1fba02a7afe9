// The areas' parts in the gallery, in Chromium under the release policy:
// the PDF viewer with its worker and overview, the slide deck's states, the
// floating toolbar in nudge mode and a stored pane layout.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test, until } from "./harness.mjs";

export async function areaGalleryTests({ browser, galleryUrl, openPage, shots }) {
  for (const theme of ["light", "dark"]) {
    await test(`area parts in the ${theme} theme`, async () => {
      const { page, context, problems } = await openPage(browser, `${galleryUrl}/gallery.html`, { theme });
      const viewer = page.locator("[data-gallery=pdf-viewer]");
      await viewer.locator("[data-page-indicator]").filter({ hasText: "1 / 6" }).waitFor();
      await viewer.locator(".react-pdf__Page canvas").waitFor();
      // The standard font data came from our own assets: the page's text layer holds the title.
      await viewer.locator(".react-pdf__Page .textLayer").filter({ hasText: "Newton and motion" }).waitFor();

      await page.locator("[data-gallery=slides-ready] [data-page-indicator]").filter({ hasText: "1 / 6" }).waitFor();
      await page
        .locator("[data-gallery=slides-not-pdf] [role=alert]")
        .filter({ hasText: "The document could not be loaded." })
        .waitFor();
      assert.equal(await page.locator("[data-gallery=slides-not-pdf] [data-page-indicator]").textContent(), "...");

      const toolbar = page.locator("[data-gallery=toolbar] [data-floating-toolbar]");
      await toolbar.getByRole("button", { name: "Move toolbar up" }).waitFor();
      const before = await toolbar.boundingBox();
      await page.keyboard.press("ArrowRight");
      await until(
        page,
        (x) =>
          document.querySelector("[data-gallery=toolbar] [data-floating-toolbar]").getBoundingClientRect().x > x + 7,
        before.x,
        "the bar moved",
      );

      await page
        .locator("[data-gallery-section='Floating toolbar']")
        .screenshot({ path: join(shots, `areas-toolbar-${theme}.png`) });
      await viewer.getByRole("button", { name: "Next page" }).click();
      await viewer.getByRole("button", { name: "Page overview" }).click();
      const overview = page.locator("[data-page-overview]");
      await overview.locator("[data-thumbnail] canvas").first().waitFor();
      assert.equal(await overview.locator("[data-thumbnail]").count(), 6);
      assert.equal(await overview.locator("[aria-current=page]").getAttribute("data-thumbnail"), "2");
      await page.locator("[data-gallery-section='PDF viewer']").scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, `areas-viewer-${theme}.png`) });
      await page.keyboard.press("Escape");
      await page
        .locator("[data-gallery-section='Slide deck']")
        .screenshot({ path: join(shots, `areas-slides-${theme}.png`) });
      await page
        .locator("[data-gallery-section='Pane layout']")
        .screenshot({ path: join(shots, `areas-panes-${theme}.png`) });
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  await test("a stored tree of all four kinds renders, and a split-bar drag reports a tree the layout functions accept", async () => {
    const { page, context, problems } = await openPage(browser, `${galleryUrl}/gallery.html`, { theme: "light" });
    const layout = page.locator("[data-gallery=pane-layout]");
    for (const id of ["transcript", "notes", "slides", "files"]) await layout.locator(`[data-pane=${id}]`).waitFor();
    await layout.locator(".mosaic-tab-bar").first().waitFor();
    await layout.scrollIntoViewIfNeeded();
    const box = await layout.boundingBox();
    // The root split's bar sits at half the width.
    const bars = layout.locator(".mosaic-split.-row");
    const bar = (await bars.count()) > 0 ? await bars.first().boundingBox() : null;
    assert.ok(bar, "a row split bar is drawn");
    const x = bar.x + bar.width / 2;
    const y = bar.y + bar.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + box.width * 0.1, y, { steps: 5 });
    // Far past the minimum share: the bar stops at 15 %.
    await page.mouse.move(box.x + 5, y, { steps: 5 });
    await page.mouse.up();
    const reported = await page.evaluate(() => window.__galleryLayouts ?? []);
    assert.ok(reported.length > 0, "changes were reported");
    const last = reported.at(-1);
    assert.equal(last.type, "split");
    assert.equal(last.direction, "row");
    assert.ok(
      last.splitPercentages[0] >= 15 - 0.01 && last.splitPercentages[0] < 50,
      `share ${last.splitPercentages[0]}`,
    );
    assert.equal(
      await layout.locator("[data-gallery=pane-ids]").textContent(),
      "transcript,bookmarks,files,notes,slides",
    );
    assert.deepEqual(problems, []);
    await context.close();
  });
}
