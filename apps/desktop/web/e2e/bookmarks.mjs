// Bookmarks and supplementary files of the session page in Debian's Chromium
// against the stand-in: cards added while playing, recoloured and removed (a
// refused removal comes back), files uploaded (a HEIC photo as a JPEG),
// listed in the details, downloaded and deleted.
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { seedViewerSessions } from "../../../../standin/src/viewerSeeds.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");
const heicDir = process.env.CORVANE_HEIC_FIXTURES || resolve(web, "../../../build/heic-fixtures");
const CHROMIUM_ARGS = ["--autoplay-policy=no-user-gesture-required"];

function keepStartedMedia() {
  const desc = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "src");
  Object.defineProperty(HTMLMediaElement.prototype, "src", {
    ...desc,
    set(value) {
      if (String(value).includes("/__media/")) window.__media = this;
      desc.set.call(this, value);
    },
  });
}

/** Polls a condition of the stand-in's state. */
async function eventually(condition, what) {
  for (let waited = 0; waited < 10_000; waited += 50) {
    if (condition()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

const pdfBytes = (title) =>
  Buffer.from(`%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\n% ${title}\ntrailer<</Root 1 0 R>>\n%%EOF\n`);

async function main() {
  const suite = await startSuite({
    folder: "dist-session",
    proxy: ["/api/", "/__media/", "/__parts/"],
    args: CHROMIUM_ARGS,
  });
  const { standin, ui, browser } = suite;
  const ids = seedViewerSessions(standin.state);
  await mkdir(shots, { recursive: true });
  const heic = await readFile(join(heicDir, "IMG_0001.HEIC"));

  async function open(sessionId) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, acceptDownloads: true });
    await context.addInitScript(withoutTour);
    await context.addInitScript(keepStartedMedia);
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation|Refused to/.test(msg.text())) problems.push(msg.text());
    });
    await page.evaluate((to) => {
      history.pushState({}, "", to);
      dispatchEvent(new PopStateEvent("popstate"));
    }, `/session/${sessionId}`);
    await until(page, () => !!document.querySelector("[data-session-viewer]"), null, "the viewer");
    return { page, context, problems };
  }
  const uploadIdOf = (sessionId) => standin.state.sessions.get(sessionId).uploads[0].id;
  const cards = (page) =>
    page.locator("[data-bookmark-card]").evaluateAll((cs) => cs.map((c) => c.getAttribute("data-colour")));

  try {
    await test("add, recolour and remove a bookmark while playing; a refused removal puts it back", async () => {
      const { page, context, problems } = await open(ids.audio);
      const bar = page.getByRole("region", { name: "Playback controls" });
      await bar.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("switch", { name: "Bookmarks" }).click();
      await page.keyboard.press("Escape");
      const panel = page.getByRole("region", { name: "Bookmarks panel" });
      await panel.getByText("No bookmarks yet. Add one during playback.").waitFor();

      await bar.getByRole("button", { name: "Play", exact: true }).click();
      await until(page, () => window.__media && window.__media.currentTime > 1.5, null, "playback past 1.5 s");
      await bar.getByRole("button", { name: "Add bookmark" }).click();
      await page.getByText("Bookmark added").waitFor();
      await until(
        page,
        () => !!document.querySelector("[data-bookmark-card]:not([data-bookmark-card^=temp-])"),
        null,
        "the saved card",
      );
      await bar.getByRole("button", { name: "Pause", exact: true }).click();
      const saved = standin.state.bookmarks.get(uploadIdOf(ids.audio));
      assert.equal(saved.length, 1);
      // Playback publishes its time every 150 ms while playing.
      assert.ok(saved[0].timestamp >= 1300, `stored at ${saved[0].timestamp} ms`);
      assert.equal(typeof saved[0].wordIndex, "number");
      // The card shows the sentence around the word and that word's time.
      const card = panel.locator("[data-bookmark-card]").first();
      assert.ok((await card.innerText()).trim().length > 10, "the card shows its sentence");

      await card.getByRole("button", { name: "Bookmark options" }).click();
      await page.getByRole("button", { name: "Red", exact: true }).click();
      await until(
        page,
        () => document.querySelector("[data-bookmark-card]")?.getAttribute("data-colour") === "red",
        null,
        "red",
      );
      await eventually(() => standin.state.bookmarks.get(uploadIdOf(ids.audio))[0].color === "red", "stored red");

      // A second one further on, then the screenshot of the cards.
      await page.evaluate(() => (window.__media.currentTime = 6));
      await bar.getByRole("button", { name: "Add bookmark" }).click();
      await until(page, () => document.querySelectorAll("[data-bookmark-card]").length === 2, null, "two cards");
      await panel.screenshot({ path: join(shots, "bookmarks-cards.png") });

      const uploadId = uploadIdOf(ids.audio);
      const first = standin.state.bookmarks.get(uploadId)[0].id;
      standin.control.addRule({
        method: "DELETE",
        path: `/self/uploads/${uploadId}/bookmarks/${first}`,
        status: 500,
        delayMs: 300,
      });
      await card.getByRole("button", { name: "Bookmark options" }).click();
      await page.getByRole("button", { name: "Remove bookmark" }).click();
      await until(
        page,
        () => document.querySelectorAll("[data-bookmark-card]").length === 1,
        null,
        "the card gone at once",
      );
      await until(page, () => document.querySelectorAll("[data-bookmark-card]").length === 2, null, "the card back");
      assert.deepEqual(await cards(page), ["red", "blue"]);

      await panel.locator("[data-bookmark-card]").first().getByRole("button", { name: "Bookmark options" }).click();
      await page.getByRole("button", { name: "Remove bookmark" }).click();
      await until(page, () => document.querySelectorAll("[data-bookmark-card]").length === 1, null, "one card left");
      await eventually(() => standin.state.bookmarks.get(uploadId).length === 1, "the stored removal");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("upload a PDF and a HEIC photo, see them in the details, download one and delete one", async () => {
      const { page, context, problems } = await open(ids.audio);
      const details = () => page.getByTestId("session-details-trigger");
      await details().click();
      await page.getByRole("button", { name: "Upload", exact: true }).click();
      const dialog = page.locator("[data-supplementary-dialog]");
      await dialog.getByText("Supplementary Materials").waitFor();
      const chooser = dialog.getByLabel("Select a supplementary file");
      await chooser.setInputFiles({ name: "Handout.pdf", mimeType: "application/pdf", buffer: pdfBytes("Handout") });
      await page.getByText("'Handout.pdf' uploaded").waitFor();
      await chooser.setInputFiles({ name: "IMG_0001.HEIC", mimeType: "image/heic", buffer: heic });
      // The converter is a large asset of its own, fetched and compiled on this first use.
      await page.getByText("'IMG_0001.jpg' uploaded").waitFor({ timeout: 60_000 });
      await dialog.getByText("Files (2/5)").waitFor();
      const photo = [...standin.state.sessions.get(ids.audio).uploads].find((u) => u.title === "IMG_0001.jpg");
      assert.equal(photo.mimeType, "image/jpeg");
      const stored = standin.state.media.get(photo.id).bytes;
      assert.deepEqual([...stored.subarray(0, 3)], [0xff, 0xd8, 0xff], "the stored photo is a JPEG");

      for (const n of [1, 2, 3])
        await chooser.setInputFiles({ name: `Extra ${n}.pdf`, mimeType: "application/pdf", buffer: pdfBytes(`x${n}`) });
      await dialog.getByText("Files (5/5)").waitFor({ timeout: 30_000 });
      await dialog.getByText("Maximum of 5 supplementary files reached").waitFor();
      await dialog.screenshot({ path: join(shots, "supplementary-at-limit.png") });
      await page.keyboard.press("Escape");
      await until(page, () => !document.querySelector("[data-supplementary-dialog]"), null, "the dialog to close");

      await details().click();
      const popover = page.getByRole("dialog", { name: "Session details" });
      await popover.getByText("Supplementary Materials (5/5)").waitFor();
      const row = popover.locator("[data-supplementary-file]").filter({ hasText: "Handout.pdf" });
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        row.getByRole("button", { name: "Download" }).click(),
      ]);
      assert.equal(download.suggestedFilename(), "Handout.pdf");
      const got = await readFile(await download.path());
      assert.ok(got.toString().includes("% Handout"), "the downloaded bytes are the stored ones");

      const photoRow = popover.locator("[data-supplementary-file]").filter({ hasText: "IMG_0001.jpg" });
      await photoRow.getByRole("button", { name: "Delete" }).click();
      await page.getByText("File deleted").waitFor();
      await popover.getByText("Supplementary Materials (4/5)").waitFor();
      assert.ok(!standin.state.sessions.get(ids.audio).uploads.some((u) => u.id === photo.id));

      // Four listed, two drops of two files each in quick succession: one file
      // is stored, the rest are refused.
      await popover.getByRole("button", { name: "Upload", exact: true }).click();
      await dialog.getByText("Files (4/5)").waitFor();
      const handled = await dialog.locator("[data-drop-zone]").evaluate(
        (zone, bodies) => {
          const drop = (names) => {
            const data = new DataTransfer();
            for (const name of names) data.items.add(new File([bodies[name]], name, { type: "application/pdf" }));
            // As a file dragged in from the desktop: in, over, dropped.
            const send = (type) =>
              zone.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
            send("dragenter");
            send("dragover");
            return !send("drop");
          };
          return [drop(["Drop A.pdf", "Drop B.pdf"]), drop(["Drop C.pdf", "Drop D.pdf"])];
        },
        Object.fromEntries(["A", "B", "C", "D"].map((n) => [`Drop ${n}.pdf`, pdfBytes(n).toString("latin1")])),
      );
      assert.deepEqual(handled, [true, true], "both drops reach the drop zone");
      await dialog.getByText("Files (5/5)").waitFor({ timeout: 30_000 });
      await page.getByText("Maximum of 5 supplementary files reached").first().waitFor();
      const supplementary = () =>
        [...standin.state.sessions.get(ids.audio).uploads].filter((u) => !/^(audio|video)\//.test(u.mimeType));
      await eventually(() => supplementary().length === 5, "five files stored");
      // Nothing more arrives once the drops have settled.
      await until(page, () => !document.querySelector("[data-supplementary-dialog] [role=status]"), null, "idle");
      assert.equal(supplementary().filter((u) => u.title.startsWith("Drop ")).length, 1);
      assert.equal(await dialog.getByText("Files (5/5)").count(), 1);
      assert.deepEqual(problems, []);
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
