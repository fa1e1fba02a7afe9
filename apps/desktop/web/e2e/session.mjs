// The session page in Debian's Chromium against the stand-in: the viewer's
// seeded sessions with real media served behind the page's origin.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { seedViewerSessions } from "../../../../standin/src/viewerSeeds.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

// Media plays without a gesture of its own and without a sound device.
const CHROMIUM_ARGS = ["--autoplay-policy=no-user-gesture-required"];

// The player's element is never in the page: remember the last one started.
function keepStartedMedia() {
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function (...args) {
    window.__media = this;
    return play.apply(this, args);
  };
}

async function main() {
  const suite = await startSuite({ folder: "dist-session", proxy: ["/api/", "/__media/"], args: CHROMIUM_ARGS });
  const { standin, ui, browser } = suite;
  const ids = seedViewerSessions(standin.state);
  await mkdir(shots, { recursive: true });

  async function open(sessionId, { width = 1280, height = 820, tour = false, who = "student" } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    if (!tour) await context.addInitScript(withoutTour);
    await context.addInitScript(keepStartedMedia);
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS[who].email, DEMO_PASSWORD_DEFAULT);
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation|Refused to/.test(msg.text())) problems.push(msg.text());
    });
    await page.evaluate((path) => {
      history.pushState({}, "", path);
      dispatchEvent(new PopStateEvent("popstate"));
    }, `/session/${sessionId}`);
    await until(page, () => !!document.querySelector("[data-session-viewer]"), null, "the viewer");
    return { page, context, problems };
  }
  const barTime = (page) => page.locator("[data-playback-time]").first().innerText();
  const seconds = (text) => {
    const [m, s] = text.split(" / ")[0].split(":").map(Number);
    return m * 60 + s;
  };
  const tileHeadings = (page) =>
    page.locator("[data-session-panels] h2").evaluateAll((hs) => hs.map((h) => h.textContent).sort());

  try {
    await test("the audio session opens with transcript and notes; play, pause, seek on the track and 1.5x", async () => {
      const { page, context, problems } = await open(ids.audio);
      await page.getByRole("heading", { name: "Forces and friction (two speakers)" }).waitFor();
      assert.deepEqual(await tileHeadings(page), ["Personal Notes", "Transcript"]);
      const bar = page.getByRole("region", { name: "Playback controls" });
      await until(
        page,
        () => /\/ 0:1\d/.test(document.querySelector("[data-playback-time]")?.textContent ?? ""),
        null,
        "the media's duration",
      );
      await bar.getByRole("button", { name: "Play", exact: true }).click();
      await until(page, () => window.__media && window.__media.currentTime > 1.2, null, "the element to play");
      await until(
        page,
        () => !(document.querySelector("[data-playback-time]")?.textContent ?? "").startsWith("0:00"),
        null,
        "the bar's time to move",
      );
      await bar.getByRole("button", { name: "Pause", exact: true }).click();
      await until(page, () => window.__media.paused, null, "the pause");
      await page.screenshot({ path: join(shots, "session-audio.png") });

      const track = page.locator("[data-seek-track]");
      const box = await track.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await until(
        page,
        () => Math.abs(window.__media.currentTime - window.__media.duration / 2) < 0.6,
        null,
        "the element at the middle",
      );
      const middle = seconds(await barTime(page));
      const total = await page.evaluate(() => window.__media.duration);
      assert.ok(Math.abs(middle - total / 2) <= 1, `bar at ${middle}s of ${total}s`);

      await bar.getByRole("button", { name: "Playback speed" }).click();
      await page.getByRole("button", { name: "1.5 times speed" }).click();
      await until(page, () => window.__media.playbackRate === 1.5, null, "the rate");
      assert.equal(await bar.getByRole("button", { name: "Playback speed" }).innerText(), "1.5x");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a saved layout comes back when the session opens again", async () => {
      const { page, context } = await open(ids.audio);
      const bar = page.getByRole("region", { name: "Playback controls" });
      await bar.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("switch", { name: "Bookmarks" }).click();
      await page.getByRole("button", { name: "Save layout" }).click();
      await page.getByText("Layout saved").waitFor();
      assert.deepEqual(await tileHeadings(page), ["Bookmarks", "Personal Notes", "Transcript"]);
      const saved = await page.evaluate(() => JSON.parse(localStorage.getItem("cv-session-viewer-layout-audio")));
      assert.equal(saved.dock, "floating");
      // The web build keeps its sign-in in memory: leave the page and open it again.
      await page.locator("[data-tour=session-header]").getByRole("button", { name: "Back", exact: true }).click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      await page.evaluate((path) => {
        history.pushState({}, "", path);
        dispatchEvent(new PopStateEvent("popstate"));
      }, `/session/${ids.audio}`);
      await until(page, () => !!document.querySelector("[data-session-panels] h2"), null, "the tiles again");
      assert.deepEqual(await tileHeadings(page), ["Bookmarks", "Personal Notes", "Transcript"]);
      await context.close();
    });

    await test("a 600 px window docks the bar at the bottom without the waveform switch", async () => {
      const { page, context } = await open(ids.audio, { width: 600, height: 800 });
      await page.locator("[data-bar-dock=bottom] [data-playback-bar]").waitFor();
      assert.equal(await page.getByRole("button", { name: "Waveform" }).count(), 0);
      assert.ok((await tileHeadings(page)).length <= 2);
      await page.screenshot({ path: join(shots, "session-narrow.png") });
      await context.close();
    });

    await test("the video session shows the picture above the transcript", async () => {
      const { page, context } = await open(ids.video);
      assert.deepEqual(await tileHeadings(page), ["Personal Notes", "Transcript", "Video"]);
      await page
        .getByRole("region", { name: "Playback controls" })
        .getByRole("button", { name: "Play", exact: true })
        .click();
      await until(
        page,
        () => window.__media instanceof HTMLVideoElement && window.__media.currentTime > 0.5,
        null,
        "the video to play",
      );
      assert.equal(await page.locator("[data-video-slot] video").count(), 1);
      await page.screenshot({ path: join(shots, "session-video.png") });
      await context.close();
    });

    await test("the PDF session shows its document and footer, no player bar", async () => {
      const { page, context } = await open(ids.pdf);
      await page.locator("[data-pdf-footer]").waitFor();
      assert.equal(await page.getByRole("region", { name: "Playback controls" }).count(), 0);
      assert.deepEqual(await tileHeadings(page), ["Document", "Personal Notes"]);
      await page.locator("[data-pdf-footer]").getByRole("button", { name: "Settings" }).click();
      await page.getByRole("switch", { name: "Document" }).waitFor();
      await page.getByRole("button", { name: "Save layout" }).waitFor();
      await page.keyboard.press("Escape");
      await until(page, () => !!document.querySelector("[data-surface=document] canvas"), null, "a drawn page");
      await page.screenshot({ path: join(shots, "session-pdf.png") });
      await context.close();
    });

    await test("a shared session opened by a student is read-only", async () => {
      const { page, context } = await open(ids.shared);
      await page.locator("header [role=status]", { hasText: "Read-only" }).waitFor();
      assert.equal(await page.getByRole("button", { name: "Edit title" }).count(), 0);
      await page.getByTestId("session-details-trigger").click();
      await page.getByRole("heading", { name: "Session Details" }).waitFor();
      assert.equal(await page.getByRole("button", { name: "Upload", exact: true }).count(), 0);
      await page.screenshot({ path: join(shots, "session-read-only.png") });
      await page.keyboard.press("Escape");
      await until(page, () => !document.querySelector("[data-slot=popover-content]"), null, "the popover to close");
      await context.close();
    });

    await test("the details popover lists the quiz session's files", async () => {
      const { page, context } = await open(ids.quiz);
      await page.getByTestId("session-details-trigger").click();
      await page.getByText("Supplementary Materials (2/5)").waitFor();
      await page.getByText("Untitled").waitFor();
      await page.getByText("1.5 MB", { exact: false }).waitFor();
      await context.close();
    });

    await test("the page's Quick tour runs over the header and the panels", async () => {
      const { page, context } = await open(ids.audio);
      await page.getByRole("button", { name: "Show me around this page" }).click();
      await until(
        page,
        () => /Step 1 of \d/.test(document.querySelector("[role=dialog]")?.textContent ?? ""),
        null,
        "the page tour",
      );
      await until(page, () => document.querySelector("[data-tour=session-header]") !== null, null, "the header anchor");
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
