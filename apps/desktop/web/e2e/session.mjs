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

// The player's element is never in the page: remember the one given a media
// address (the read-aloud player's data: addresses and the waveform's own
// element are not it).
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

async function main() {
  const suite = await startSuite({ folder: "dist-session", proxy: ["/api/", "/__media/"], args: CHROMIUM_ARGS });
  const { standin, ui, browser } = suite;
  const ids = seedViewerSessions(standin.state);
  await mkdir(shots, { recursive: true });

  const goTo = (page, path) =>
    page.evaluate((to) => {
      history.pushState({}, "", to);
      dispatchEvent(new PopStateEvent("popstate"));
    }, path);
  async function open(sessionId, { width = 1280, height = 820, tour = false, who = "student" } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    if (!tour) await context.addInitScript(withoutTour);
    await context.addInitScript(keepStartedMedia);
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS[who].email, DEMO_PASSWORD_DEFAULT);
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation|Refused to/.test(msg.text())) problems.push(msg.text());
    });
    await goTo(page, `/session/${sessionId}`);
    await until(page, () => !!document.querySelector("[data-session-viewer]"), null, "the viewer");
    return { page, context, problems };
  }
  const barTime = (page) => page.locator("[data-playback-time]").first().innerText();
  const seconds = (text) => {
    const [m, s] = text.split(" / ")[0].split(":").map(Number);
    return m * 60 + s;
  };
  // The preferred reading voice of the display language, chosen as a user does in the settings.
  const preferVoice = async (page, name) => {
    await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Settings" }).click();
    const settings = page.getByTestId("settings-dialog");
    await settings.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Customization" }).click();
    await page.getByTestId("reading-voice-card").getByRole("button", { name: "Change voice" }).click();
    const picker = page.getByRole("dialog", { name: "Choose a reading voice" });
    await picker.getByRole("radio", { name: `Select voice: ${name}` }).click();
    await picker.getByRole("button", { name: `Use ${name}` }).click();
    await until(page, () => !document.querySelector("[role=dialog] [role=radiogroup]"), null, "the picker to close");
    await page.keyboard.press("Escape");
    await until(page, () => !document.querySelector("[data-testid=settings-dialog]"), null, "the settings to close");
  };
  const readAloudMenu = (page) => page.locator('[data-slot=popover-trigger][aria-label="Read"]');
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
      await goTo(page, `/session/${ids.audio}`);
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

    await test("the floating bar's controls never overlap at 1000, 900 and 800 px, nor at 150 % zoom in a 1280 px window", async () => {
      // 150 % zoom in a 1280 px window leaves the page 853 CSS px.
      for (const [width, scale] of [
        [1000, 1],
        [900, 1],
        [800, 1],
        [853, 1.5],
      ]) {
        const context = await browser.newContext({ viewport: { width, height: 820 }, deviceScaleFactor: scale });
        await context.addInitScript(withoutTour);
        const page = await context.newPage();
        await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
        await goTo(page, `/session/${ids.audio}`);
        const bar = page.locator("[data-floating-toolbar] [data-playback-bar]");
        await bar.waitFor();
        await page.locator("[data-floating-toolbar] [data-playback-time]").waitFor();
        const boxes = await bar.evaluate((root) => {
          const outer = root.getBoundingClientRect();
          const parts = [
            ...root.querySelectorAll("button, [data-playback-time], [role=slider], [data-playback-middle] > span"),
          ]
            .filter((el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden")
            .filter((el) => !el.parentElement.closest("button"))
            .map((el) => {
              const r = el.getBoundingClientRect();
              const name = el.getAttribute("aria-label") || el.textContent.trim().slice(0, 20) || el.tagName;
              return { name, left: r.left, right: r.right, top: r.top, bottom: r.bottom };
            })
            .filter((b) => b.right - b.left > 0 && b.bottom - b.top > 0);
          return { outer: { left: outer.left, right: outer.right, top: outer.top, bottom: outer.bottom }, parts };
        });
        const { outer, parts } = boxes;
        const over = [];
        for (const b of parts) {
          if (b.left < outer.left - 1 || b.right > outer.right + 1) over.push(`${b.name} past the bar's edge`);
        }
        for (let i = 0; i < parts.length; i++)
          for (let j = i + 1; j < parts.length; j++) {
            const a = parts[i];
            const b = parts[j];
            const x = Math.min(a.right, b.right) - Math.max(a.left, b.left);
            const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
            if (x > 1 && y > 1) over.push(`${a.name} over ${b.name}`);
          }
        await page.screenshot({ path: join(shots, `session-bar-${width}${scale > 1 ? "-zoom150" : ""}.png`) });
        assert.deepEqual(over, [], `at ${width} px, scale ${scale}`);
        assert.ok(parts.length >= 8, `the bar's controls at ${width} px: ${parts.map((p) => p.name).join(", ")}`);
        await context.close();
      }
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

    await test("the quiz session lists its files in the details popover and shows its cards", async () => {
      const { page, context } = await open(ids.quiz);
      await page.getByTestId("session-details-trigger").click();
      await page.getByText("Supplementary Materials (2/5)").waitFor();
      await page.getByText("Untitled").waitFor();
      await page.getByText("1.5 MB", { exact: false }).waitFor();
      await page.keyboard.press("Escape");
      // The quiz tile: one card at a time, the answer behind its button.
      await page.getByRole("region", { name: "Playback controls" }).getByRole("button", { name: "Settings" }).click();
      await page.getByRole("switch", { name: "Quiz" }).click();
      await page.keyboard.press("Escape");
      await page.getByText("Question 1 of 2", { exact: true }).waitFor();
      await page.getByText("What opposes motion between surfaces?", { exact: true }).waitFor();
      await page.getByRole("button", { name: "Show answer" }).click();
      await page.getByText("Friction.", { exact: true }).waitFor();
      await page.screenshot({ path: join(shots, "session-quiz.png") });
      await page.getByRole("button", { name: "Next" }).click();
      await page.getByText("Name the unit of force.", { exact: true }).waitFor();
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

    await test("the transcript follows the audio, a word click seeks, the speaker switch removes headers", async () => {
      const { page, context, problems } = await open(ids.audio);
      const markup = page.locator("[data-transcript-markup]");
      await markup.locator("span[id]").first().waitFor();
      assert.ok((await markup.locator(".transcript-header").count()) >= 2, "speaker headers");
      await page.locator('[data-transcript-markup] [id$="-15"]').click();
      await until(
        page,
        () => window.__media && Math.abs(window.__media.currentTime - 8) < 3,
        null,
        "the seek to a word",
      );
      const seekTo = await page.evaluate(() => window.__media.currentTime);
      const bar = page.getByRole("region", { name: "Playback controls" });
      await bar.getByRole("button", { name: "Play", exact: true }).click();
      await until(
        page,
        () => {
          const active = document.querySelector("[data-active-word]");
          return !!active && Number(active.id.split("-")[1]) > 15;
        },
        null,
        "the active word to move past the clicked one",
      );
      assert.ok(seekTo > 0);
      await bar.getByRole("button", { name: "Pause", exact: true }).click();
      await page.screenshot({ path: join(shots, "session-transcript-light.png") });
      await page.evaluate(() => document.documentElement.classList.add("dark"));
      await page.screenshot({ path: join(shots, "session-transcript-dark.png") });
      await page.evaluate(() => document.documentElement.classList.remove("dark"));

      await page.getByRole("button", { name: "Transcript options" }).click();
      await page.getByRole("switch", { name: "Show speaker labels" }).click();
      await page.getByRole("switch", { name: "Show timestamps" }).click();
      await until(
        page,
        () => !document.querySelector("[data-transcript-markup] .transcript-header"),
        null,
        "no headers",
      );
      await page.keyboard.press("Escape");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("the waveform draws bookmark regions and seeks on a click", async () => {
      const { page, context } = await open(ids.audio);
      const bar = page.getByRole("region", { name: "Playback controls" });
      await until(
        page,
        () => /\/ 0:1\d/.test(document.querySelector("[data-playback-time]")?.textContent ?? ""),
        null,
        "duration",
      );
      await page.evaluate(() => (window.__media.currentTime = 4));
      await bar.getByRole("button", { name: "Add bookmark" }).click();
      await bar.getByRole("button", { name: "Waveform" }).click();
      const slider = page.getByRole("slider", { name: "Audio waveform, click to seek" });
      await until(page, () => !document.querySelector("[data-waveform-loading]"), null, "the peaks");
      const regions = () =>
        page.evaluate(() => {
          const host = document.querySelector("[data-waveform-area] > div");
          const root = host?.shadowRoot;
          return root ? root.querySelectorAll("[part~=region]").length : -1;
        });
      await until(
        page,
        () => {
          const root = document.querySelector("[data-waveform-area] > div")?.shadowRoot;
          return !!root && root.querySelectorAll("[part~=region]").length === 1;
        },
        null,
        "one bookmark region",
      );
      assert.equal(await regions(), 1);
      const drawn = await page.evaluate(() => {
        const root = document.querySelector("[data-waveform-area] > div").shadowRoot;
        return [...root.querySelectorAll("canvas")].some((c) => c.width > 0);
      });
      assert.ok(drawn, "bars drawn on a canvas");
      // Real peaks: the bars rise above a flat line somewhere along the waveform.
      const tallest = await page.evaluate(() => {
        const root = document.querySelector("[data-waveform-area] > div").shadowRoot;
        let best = 0;
        for (const c of root.querySelectorAll("canvas")) {
          if (!c.width || !c.height) continue;
          const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
          for (let x = 0; x < c.width; x += 2) {
            let painted = 0;
            for (let y = 0; y < c.height; y++) if (data[(y * c.width + x) * 4 + 3] > 0) painted++;
            best = Math.max(best, painted / c.height);
          }
        }
        return best;
      });
      assert.ok(tallest > 0.4, `the tallest bar fills ${tallest} of the height`);
      const box = await slider.boundingBox();
      await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
      await until(
        page,
        () => Math.abs(window.__media.currentTime / window.__media.duration - 0.75) < 0.05,
        null,
        "the seek",
      );
      const cached = await page.evaluate(() => JSON.parse(localStorage.getItem("cv-waveform-cache")).state.cache);
      assert.equal(cached.length, 1);
      assert.equal(cached[0].peaks.length, 8000);
      assert.ok(
        cached[0].peaks.some((p) => p > 0.05),
        "real peaks",
      );
      await page.screenshot({ path: join(shots, "session-waveform-light.png") });
      await page.evaluate(() => document.documentElement.classList.add("dark"));
      await page.screenshot({ path: join(shots, "session-waveform-dark.png") });
      await context.close();
    });

    await test("the video session shows captions; a chosen reading voice removes its video tile", async () => {
      const { page, context } = await open(ids.video);
      const bar = page.getByRole("region", { name: "Playback controls" });
      // The transcript is open, so captions start off: switch them on.
      await page.getByRole("button", { name: "Caption options" }).click();
      await page.getByRole("switch", { name: "Show captions" }).click();
      await page.keyboard.press("Escape");
      await bar.getByRole("button", { name: "Play", exact: true }).click();
      await until(
        page,
        () => (document.querySelector("[data-caption-text]")?.textContent ?? "").includes("ball"),
        null,
        "a caption",
      );
      assert.equal(await page.locator("[data-video-slot] video track[kind=captions]").count(), 1);
      await page.screenshot({ path: join(shots, "session-video-captions.png") });
      await bar.getByRole("button", { name: "Pause", exact: true }).click();

      await readAloudMenu(page).click();
      await page.getByRole("button", { name: "Change voice" }).click();
      await page.getByRole("dialog", { name: "Choose a reading voice" }).waitFor();
      await page.getByRole("radio", { name: "Select voice: Ember" }).click();
      await page.getByRole("button", { name: "Use Ember" }).click();
      await until(
        page,
        () => ![...document.querySelectorAll("[data-session-panels] h2")].some((h) => h.textContent === "Video"),
        null,
        "the video tile to go",
      );
      await bar.getByText("Reading transcript").waitFor();
      await context.close();
    });

    await test("read the whole transcript with a voice not generated yet: prompt, generate, dub plays from 0", async () => {
      const { page, context } = await open(ids.audio);
      await preferVoice(page, "Ember");
      await goTo(page, "/dashboard");
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      await goTo(page, `/session/${ids.audio}`);
      await until(page, () => !!document.querySelector("[data-transcript-markup] span"), null, "the transcript");
      const bar = page.getByRole("region", { name: "Playback controls" });
      await until(
        page,
        () => /\/ 0:1\d/.test(document.querySelector("[data-playback-time]")?.textContent ?? ""),
        null,
        "duration",
      );
      await page.evaluate(() => (window.__media.currentTime = 6));
      await readAloudMenu(page).click();
      await page.getByText("Voice: Ember").waitFor();
      await page.getByRole("menuitem", { name: "Read whole transcript" }).click();
      await page.getByText("The voice Ember hasn't been prepared", { exact: false }).waitFor();
      await page.screenshot({ path: join(shots, "session-dub-prompt.png") });
      await page.getByRole("menuitem", { name: "Generate with Ember" }).click();
      await page.locator("[data-voice-generating]").waitFor();
      await until(
        page,
        () => window.__media && /dub-ember/.test(window.__media.src) && !window.__media.paused,
        null,
        "the dub to play",
      );
      const at = await page.evaluate(() => window.__media.currentTime);
      assert.ok(at < 3, `the dub starts from 0 (at ${at})`);
      await bar.getByText("Reading transcript").waitFor();
      await bar.getByText("Ember").waitFor();
      await page.screenshot({ path: join(shots, "session-dub-playing.png") });
      await context.close();
    });

    await test("text selected in the notes editor is proofread in place from the selection toolbar's writing tools", async () => {
      const { page, context, problems } = await open(ids.audio);
      const editor = page.locator("[data-surface=personal-notes] .ProseMirror");
      await editor.click();
      await page.keyboard.type("Kept before. ");
      await page.keyboard.press("Enter");
      await page.keyboard.type("teh cell divides");
      await page.keyboard.down("Shift");
      await page.keyboard.press("Home");
      await page.keyboard.up("Shift");
      const toolbar = page.getByRole("toolbar", { name: "Text selection toolbar" });
      await toolbar.waitFor();
      await toolbar.getByRole("button", { name: "Writing tools" }).click();
      const asked = page.waitForRequest((r) => r.url().includes("/api/self/openai/proofread") && r.method() === "POST");
      await page.getByRole("menu", { name: "Writing tools" }).getByText("Proofread", { exact: true }).click();
      assert.equal((await asked).postDataJSON().text, "teh cell divides");
      await page.getByRole("button", { name: "Accept" }).click();
      await until(
        page,
        () =>
          [...document.querySelectorAll("[data-surface=personal-notes] .ProseMirror p")]
            .map((p) => p.textContent)
            .join("|") === "Kept before. |The cell divides.",
        null,
        "the selection replaced by the corrected text",
      );
      await page.screenshot({ path: join(shots, "session-writing-tools-replaced.png") });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("text selected in the notes editor is read aloud from the selection toolbar", async () => {
      const { page, context, problems } = await open(ids.audio);
      const editor = page.locator("[data-surface=personal-notes] .ProseMirror");
      await editor.click();
      await page.keyboard.type("Friction opposes motion between surfaces.");
      await page.keyboard.down("Shift");
      await page.keyboard.press("Home");
      await page.keyboard.up("Shift");
      const toolbar = page.getByRole("toolbar", { name: "Text selection toolbar" });
      await toolbar.waitFor();
      assert.equal(await toolbar.getAttribute("data-surface-kind"), "personal-notes");
      const speech = page.waitForRequest((r) => r.url().endsWith("/api/self/voices/tts") && r.method() === "POST");
      await toolbar.getByRole("button", { name: "Read", exact: true }).click();
      const sent = (await speech).postDataJSON();
      assert.equal(sent.text, "Friction opposes motion between surfaces.");
      assert.notEqual(sent.voiceId, "default");
      const player = page.locator("[data-read-aloud-bar]");
      await player.getByText("Reading selection").waitFor();
      // The speech plays: the bar offers to pause it. Paused, the short clip cannot end
      // (and take the bar away) while the screenshots are taken on a busy machine.
      await player.getByRole("button", { name: "Pause" }).click();
      await player.getByRole("button", { name: "Play" }).waitFor();
      await page.screenshot({ path: join(shots, "session-read-selection-light.png") });
      await page.evaluate(() => document.documentElement.classList.add("dark"));
      // The theme fades in: shoot once its transitions are over.
      await until(page, () => document.getAnimations().every((a) => a.playState !== "running"), null, "the dark theme");
      await page.screenshot({ path: join(shots, "session-read-selection-dark.png") });
      await player.getByRole("button", { name: "Close" }).click();
      await until(page, () => !document.querySelector("[data-read-aloud-bar]"), null, "the bar to close");
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
