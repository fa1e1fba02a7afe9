// The selection toolbar, writing tools, define and simplify dialog and quiz cards on the
// gallery build's writing page in Debian's Chromium, against the stand-in's text calls.
// Hiding times run on the page's clock.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { finish, pageCaughtUp, pauseClock, startSuite, test, until } from "./harness.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

const suite = await startSuite({ folder: "dist-gallery", page: "writing-gallery.html" });
const { standin, ui, browser } = suite;
await mkdir(shots, { recursive: true });

const script = (path, chunks, extra = {}) => standin.control.addRule({ path, script: { chunks }, ...extra });
const logged = (path) => standin.control.requests({ path });

async function openPage({ theme = "light" } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
  const tokens = standin.tokensFor(standin.state.demo.student.id);
  await context.addInitScript(
    ({ tokens, theme }) => {
      for (const [k, v] of Object.entries(tokens)) localStorage.setItem(k, v);
      localStorage.setItem("cv-theme", theme);
    },
    { tokens, theme },
  );
  await context.clock.install();
  const page = await context.newPage();
  const problems = [];
  page.on("console", (msg) => msg.type() === "error" && problems.push(`console: ${msg.text()}`));
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(`${ui.url}/writing-gallery.html`, { waitUntil: "networkidle" });
  await page.evaluate(() => document.fonts.ready);
  await until(page, () => document.querySelectorAll(".ProseMirror").length === 2, null, "both editors");
  return { page, context, problems };
}

/**
 * Selects `text` (or its characters [from, to)) inside the element matching `selector`, as a
 * drag would; inside an editor the editor takes the focus first.
 */
async function select(page, selector, text, { from = 0, to } = {}) {
  await page.evaluate(
    ({ selector, text, from, to }) => {
      const root = document.querySelector(selector);
      if (!root) throw new Error(`no ${selector}`);
      const editor = root.closest(".ProseMirror") ?? root.querySelector(".ProseMirror");
      if (editor && editor.isContentEditable) editor.focus();
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent.indexOf(text);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at + from);
        range.setEnd(node, at + (to ?? text.length));
        const selection = document.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        return;
      }
      throw new Error(`no "${text}" in ${selector}`);
    },
    { selector, text, from, to },
  );
  await page.getByTestId("selection-toolbar").waitFor();
}

const collapse = (page) => page.evaluate(() => document.getSelection().removeAllRanges());
const toolbar = (page) => page.getByRole("toolbar", { name: "Text selection toolbar" });
const visible = (page) => page.evaluate(() => !!document.querySelector("[data-testid=selection-toolbar]"));
/** Lets the page handle what is queued (selection events, renders) without moving its clock. */
const settle = (page) =>
  page.evaluate(
    () =>
      new Promise((r) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => r();
        channel.port2.postMessage(0);
      }),
  );
const buttons = (page) =>
  toolbar(page).evaluate((bar) =>
    [...bar.children].map((el) =>
      el.getAttribute("role") === "separator" ? "|" : (el.getAttribute("aria-label") ?? el.textContent).trim(),
    ),
  );
const geometry = (page) =>
  page.evaluate(() => {
    const bar = document.querySelector("[data-testid=selection-toolbar]");
    const box = document.querySelector("[data-testid=surfaces]");
    const b = bar.getBoundingClientRect();
    const c = box.getBoundingClientRect();
    const range = document.getSelection().getRangeAt(0).getBoundingClientRect();
    return {
      top: b.top - (c.top + box.clientTop),
      left: b.left - (c.left + box.clientLeft),
      centre: b.left + b.width / 2 - (c.left + box.clientLeft),
      half: b.width / 2,
      bottom: b.bottom,
      rangeTop: range.top,
    };
  });
const toasts = (page) =>
  page.evaluate(() => [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent));

const SURFACES = [
  [
    "transcript",
    "[data-surface=transcript]",
    "Velocity",
    ["Define", "Simplify", "Read", "|", "Copy", "Add to Notes", "Add bookmark"],
  ],
  [
    "personal-notes",
    "[data-surface=personal-notes]",
    "forces",
    ["Define", "Simplify", "Writing tools", "Read", "|", "Copy", "Add bookmark"],
  ],
  [
    "pro-notes",
    "[data-surface=pro-notes]",
    "inertia",
    ["Define", "Simplify", "Read", "|", "Copy", "Add to Notes", "Add bookmark"],
  ],
  [
    "document",
    "[data-surface=document]",
    "Momentum",
    ["Define", "Simplify", "Writing tools", "Read", "|", "Copy", "Add to Notes", "Add bookmark"],
  ],
];

try {
  for (const theme of ["light", "dark"]) {
    await test(`the toolbar on each surface, the define view, simplify streaming, a writing-tools result and a quiz card (${theme})`, async () => {
      standin.control.reset();
      const { page, context, problems } = await openPage({ theme });
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), theme === "dark");
      for (const [name, selector, word, expected] of SURFACES) {
        await select(page, selector, word);
        assert.deepEqual(await buttons(page), expected, name);
        await page.screenshot({ path: join(shots, `writing-toolbar-${name}-${theme}.png`) });
      }

      await select(page, "[data-surface=transcript]", "Velocity");
      await toolbar(page).getByRole("button", { name: "Define" }).click();
      const dialog = page.getByTestId("selection-ai-dialog");
      await until(
        page,
        () => document.querySelector("[data-testid=selection-ai-dialog]")?.dataset.view === "define",
        null,
        "the define view",
      );
      assert.equal(await dialog.getByRole("listitem").count(), 3);
      await page.screenshot({ path: join(shots, `writing-define-${theme}.png`) });
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      script("/self/openai/simplify", [{ text: "Velocity tells how fast " }, { text: "and where.", delayMs: 30_000 }]);
      await select(page, "[data-surface=transcript]", "Velocity is the rate");
      await toolbar(page).getByRole("button", { name: "Simplify" }).click();
      await page.getByTestId("simplify-text").filter({ hasText: "Velocity tells how fast" }).waitFor();
      await page.screenshot({ path: join(shots, `writing-simplify-streaming-${theme}.png`) });
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      await select(page, "[data-surface=document]", "Momentum is conserved");
      await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
      await page.getByRole("menuitem", { name: "More formal" }).click();
      await page.getByRole("button", { name: "Accept" }).waitFor();
      await page.screenshot({ path: join(shots, `writing-tools-result-${theme}.png`) });
      await page.keyboard.press("Escape");

      await page.getByTestId("quiz").scrollIntoViewIfNeeded();
      await page.getByTestId("quiz").getByRole("button", { name: "Show answer" }).click();
      await page.getByTestId("quiz").screenshot({ path: join(shots, `writing-quiz-${theme}.png`) });
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  await test("placement: 8 px below the container's top near it, centred half its width + 8 px at the left edge", async () => {
    const { page, context, problems } = await openPage();
    await select(page, "[data-testid=transcript-top]", "Velocity");
    const near = await geometry(page);
    assert.ok(Math.abs(near.top - 8) < 0.5, `top ${near.top}`);
    assert.ok(Math.abs(near.centre - (near.half + 8)) < 0.5, `centre ${near.centre}, half ${near.half}`);
    assert.ok(Math.abs(near.left - 8) < 0.5, `left ${near.left}`);
    // With room above, the bar sits above the selection.
    await select(page, "[data-testid=transcript-more]", "Newton");
    const below = await geometry(page);
    assert.ok(below.top > 8, `top ${below.top}`);
    assert.ok(below.bottom <= below.rangeTop, "the bar ends above the selection");
    assert.deepEqual(problems, []);
    await context.close();
  });

  await test("a collapsed selection hides the bar after 200 ms; a new one within that time keeps it; open writing tools keep it", async () => {
    const { page, context } = await openPage();
    await pauseClock(page);
    await select(page, "[data-surface=transcript]", "Velocity");
    await collapse(page);
    await settle(page);
    await page.clock.runFor(150);
    assert.equal(await visible(page), true);
    await select(page, "[data-surface=document]", "Momentum");
    await page.clock.runFor(400);
    assert.equal(await visible(page), true, "the new selection cancelled the hiding");
    await collapse(page);
    await settle(page);
    await page.clock.runFor(199);
    assert.equal(await visible(page), true, "still shown at 199 ms");
    await page.clock.runFor(1);
    await until(
      page,
      () => !document.querySelector("[data-testid=selection-toolbar]"),
      null,
      "the bar hidden at 200 ms",
    );

    await select(page, "[data-surface=document]", "Momentum");
    await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
    await page.getByRole("menu", { name: "Writing tools" }).waitFor();
    await collapse(page);
    await settle(page);
    await page.clock.runFor(1000);
    assert.equal(await visible(page), true, "the open writing tools keep the bar");
    await context.close();
  });

  await test("Ctrl+\\ focuses the first button; Escape hides the bar and gives the focus back to the editor", async () => {
    const { page, context } = await openPage();
    await select(page, "[data-surface=personal-notes]", "forces");
    await page.keyboard.press("Control+Backslash");
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Define");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Add bookmark");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Escape");
    await until(page, () => !document.querySelector("[data-testid=selection-toolbar]"), null, "the bar hidden");
    assert.equal(
      await page.evaluate(() => document.activeElement.closest("[data-surface]")?.dataset.surface),
      "personal-notes",
    );
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains("ProseMirror")), true);
    assert.equal(await page.evaluate(() => document.getSelection().toString()), "forces", "the selection stays");
    await pageCaughtUp(page);
    assert.equal(await visible(page), false, "the editor's own selection report does not bring it back");
    await context.close();
  });

  await test('Add to Notes with the notes closed: "Open the Notes panel first" and the bar stays', async () => {
    const { page, context } = await openPage();
    await page.getByTestId("notes-toggle").click();
    await select(page, "[data-surface=transcript]", "Velocity is the rate");
    const dimmed = toolbar(page).getByRole("button", { name: "Open the Notes panel first" });
    assert.equal(await dimmed.evaluate((b) => getComputedStyle(b).opacity), "0.4");
    await dimmed.click();
    await page.getByText("Open the Notes panel first", { exact: true }).first().waitFor();
    assert.equal(await visible(page), true);
    await page.getByTestId("notes-toggle").click();
    await toolbar(page).getByRole("button", { name: "Add to Notes" }).click();
    await until(
      page,
      () =>
        document
          .querySelector("[data-surface=personal-notes] .ProseMirror")
          .textContent.includes("Velocity is the rate"),
      null,
      "the text in the notes",
    );
    assert.equal(await visible(page), false);
    await context.close();
  });

  await test("closing the dialog while simplify streams aborts the request without a toast", async () => {
    standin.control.reset();
    const { page, context } = await openPage();
    script("/self/openai/simplify", [{ text: "First part, " }, { text: "never sent", delayMs: 30_000 }]);
    await select(page, "[data-surface=transcript]", "Forces act on bodies");
    await toolbar(page).getByRole("button", { name: "Simplify" }).click();
    await page.getByTestId("simplify-text").filter({ hasText: "First part," }).waitFor();
    await page.getByTestId("selection-ai-dialog").getByRole("button", { name: "Close" }).click();
    await page.getByTestId("selection-ai-dialog").waitFor({ state: "detached" });
    const deadline = performance.now() + 5000;
    while (logged("/self/openai/simplify")[0]?.streamEnd !== "aborted" && performance.now() < deadline)
      await new Promise((r) => setTimeout(r, 20));
    assert.equal(logged("/self/openai/simplify")[0]?.streamEnd, "aborted");
    await pageCaughtUp(page);
    assert.deepEqual(await toasts(page), []);
    // A new Simplify starts from the processing view.
    script("/self/openai/simplify", [{ text: "Later", delayMs: 30_000 }]);
    await toolbar(page).getByRole("button", { name: "Simplify" }).click();
    assert.equal(await page.getByTestId("selection-ai-dialog").getAttribute("data-view"), "processing");
    await context.close();
  });

  await test("a streamed rewrite's preview grows before the answer ends; Accept adds it to the notes", async () => {
    standin.control.reset();
    const { page, context } = await openPage();
    script("/self/openai/shorter", [
      { text: "Momentum " },
      { text: "stays ", delayMs: 700 },
      { text: "constant.", delayMs: 700 },
    ]);
    await select(page, "[data-surface=document]", "Momentum is conserved");
    await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
    await page.getByRole("menuitem", { name: "Shorter" }).click();
    const preview = page.getByTestId("writing-tools-preview");
    await preview.filter({ hasText: "Momentum" }).waitFor();
    const seenFirst = await preview.textContent();
    assert.equal(logged("/self/openai/shorter")[0]?.streamEnd, undefined, "the answer has not ended yet");
    await preview.filter({ hasText: "Momentum stays" }).waitFor();
    assert.equal(logged("/self/openai/shorter")[0]?.streamEnd, undefined, "still streaming while it grows");
    await page.getByRole("button", { name: "Accept" }).waitFor();
    assert.equal(await preview.textContent(), "Momentum stays constant.");
    assert.notEqual(seenFirst, "Momentum stays constant.");
    await page.getByRole("button", { name: "Accept" }).click();
    await until(
      page,
      () =>
        document
          .querySelector("[data-surface=personal-notes] .ProseMirror")
          .textContent.includes("Momentum stays constant."),
      null,
      "the accepted text in the notes",
    );
    assert.equal(await visible(page), false);
    await context.close();
  });

  await test("a quiz card with markup is added to the notes as literal text", async () => {
    const { page, context } = await openPage();
    const quiz = page.getByTestId("quiz");
    await quiz.getByRole("button", { name: "Next" }).click();
    await quiz.getByRole("button", { name: "Add this question and answer to your notes" }).click();
    await until(
      page,
      () =>
        document
          .querySelector("[data-surface=personal-notes] .ProseMirror")
          .textContent.includes("Is <b>speed</b> & velocity the same?"),
      null,
      "the literal question in the notes",
    );
    assert.equal(
      await page.evaluate(
        () => document.querySelector("[data-surface=personal-notes] .ProseMirror strong")?.textContent,
      ),
      "Is <b>speed</b> & velocity the same?",
    );
    await page.getByText("Added to your notes").first().waitFor();
    await context.close();
  });
} finally {
  await suite.close();
}
finish();
