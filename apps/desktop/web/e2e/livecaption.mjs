// Live captioning in Debian's Chromium: the real speech client and
// controller on a fake microphone that plays the spoken fixture, against
// the speech stand-in.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { animationsSettled, eventually, finish, standinControl, startSuite, test } from "./harness.mjs";
import { DEMO_USERS } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const repo = resolve(web, "../../..");
const shots = join(web, "test-results", "screens");

async function main() {
  const work = await mkdtemp(join(tmpdir(), "live-caption-"));
  const wav = join(work, "speech.wav");
  execFileSync(join(repo, "scripts/make-speech-fixture.sh"), [wav]);
  const suite = await startSuite({
    folder: "dist-live-caption-test",
    page: "live-caption-test.html",
    // As the build for a local service admits the stand-in's sockets.
    sockets: true,
    args: [
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      `--use-file-for-fake-audio-capture=${wav}`,
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
  const { standin, ui, browser } = suite;
  const speechOrigin = `ws://${new URL(standin.url).host}`;
  await mkdir(shots, { recursive: true });

  const control = standinControl(standin);
  const speechSessions = () => control("GET", "/speech/sessions");
  const lastSession = async () => (await speechSessions()).at(-1);

  async function openPage() {
    const { accessToken } = await control("POST", "/tokens", { email: DEMO_USERS.notetaker.email });
    const context = await browser.newContext({ viewport: { width: 900, height: 640 } });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
    page.on("console", (m) => m.type() === "error" && problems.push(`console: ${m.text()}`));
    const hash = new URLSearchParams({ api: `${ui.url}/api`, bearer: accessToken, speech: speechOrigin });
    await page.goto(`${ui.url}/live-caption-test.html#${hash}`);
    await page.getByTestId("state").waitFor();
    const state = () => page.getByTestId("state").textContent();
    const waitState = (want) => eventually(async () => (await state()) === want, `state ${want}`);
    const toggle = () => page.getByRole("button", { name: /Start|Stop/ }).click();
    return { page, context, problems, state, waitState, toggle };
  }

  try {
    await test("speech from the fake microphone streams as 8192-byte frames near 4 a second and comes back as partial then committed text", async () => {
      const { page, context, problems, waitState, toggle } = await openPage();
      await toggle();
      await waitState("active");
      // The stand-in recognises the speech with pocketsphinx, which a loaded
      // machine slows far below real time: the bound is wide, and a time-out
      // says how far the recogniser had got.
      await eventually(
        () => page.evaluate(() => document.querySelectorAll("[data-testid=blocks] li").length >= 2),
        "two committed blocks",
        120_000,
      ).catch(async (error) => {
        const { frames, seconds, recognizerReady, recognizerError, commits } = await lastSession();
        const seen = { frames, seconds, recognizerReady, recognizerError, commits: commits.length };
        throw new Error(`${error.message}; the stand-in's session: ${JSON.stringify(seen)}`);
      });
      const partials = await page.evaluate(() => window.__partials ?? []);
      assert.ok(
        partials.some((p) => /[a-z]/.test(p)),
        `partials: ${JSON.stringify(partials)}`,
      );
      const blocks = await page.locator("[data-testid=blocks] li").allTextContents();
      for (const b of blocks) assert.match(b, /[a-z]/);
      await page.screenshot({ path: join(shots, "live-caption-streaming.png") });
      // Paced by the page's audio clock (the play time of the buffer behind
      // each frame), not by when they arrive: a loaded machine bunches those.
      const clock = await page.evaluate(() => window.__frameClock);
      assert.ok(clock.length >= 8, `frames sent: ${clock.length}`);
      assert.deepEqual(
        clock.filter((t, i) => i > 0 && t <= clock[i - 1]),
        [],
        "each frame's audio comes after the one before",
      );
      const rate = (clock.length - 1) / (clock.at(-1) - clock[0]);
      assert.ok(Math.abs(rate - 3.9) <= 0.3, `frames a second of audio: ${rate.toFixed(2)}`);
      const rec = await lastSession();
      assert.deepEqual(Object.keys(rec.frameSizes), ["8192"]);
      assert.ok(rec.rms > 0, "the frames carry sound");
      assert.deepEqual(rec.violations, []);
      assert.deepEqual(
        rec.query.map(([k]) => k),
        ["token", "include_timestamps", "audio_format", "commit_strategy", "vad_silence_threshold_secs"],
      );
      await toggle();
      await waitState("off");
      assert.deepEqual(await eventually(async () => (await lastSession()).clientClose, "the client's close"), {
        code: 1000,
        reason: "Session ended",
      });
      // Every frame sent reached the service.
      assert.equal((await lastSession()).frames, (await page.evaluate(() => window.__frameClock)).length);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test('an injected quota_exceeded shows "Live captioning: <text>" and turns captioning off', async () => {
      const { page, context, problems, waitState, toggle } = await openPage();
      await toggle();
      await waitState("active");
      const rec = await lastSession();
      await control("POST", "/speech/inject", {
        session: rec.id,
        kind: "quota_exceeded",
        error: "Your quota is used up",
      });
      await page.getByText("Live captioning: Your quota is used up").waitFor();
      await waitState("off");
      await animationsSettled(page); // the toast's entrance
      await page.screenshot({ path: join(shots, "live-caption-quota.png") });
      assert.deepEqual(
        await eventually(
          async () => (await speechSessions()).find((s) => s.id === rec.id).clientClose,
          "the client's close",
        ),
        {
          code: 1000,
          reason: "Session ended",
        },
      );
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test('a toggle while connecting ends the session being opened with 1000 "Session ended"', async () => {
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 5000 });
      const { page, context, problems, state, waitState, toggle } = await openPage();
      const before = (await speechSessions()).length;
      await toggle();
      const rec = await eventually(async () => (await speechSessions())[before], "the socket to open");
      assert.equal(await state(), "connecting");
      await toggle();
      await waitState("off");
      assert.deepEqual(
        await eventually(
          async () => (await speechSessions()).find((s) => s.id === rec.id).clientClose,
          "the client's close",
        ),
        {
          code: 1000,
          reason: "Session ended",
        },
      );
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 0 });
      // The delayed session start reaches no one and changes nothing.
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await state(), "off");
      assert.equal(await page.getByText(/Live captioning:/).count(), 0);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a service close with 1000 turns captioning off", async () => {
      const { page, context, problems, waitState, toggle } = await openPage();
      await toggle();
      await waitState("active");
      const rec = await lastSession();
      await control("POST", "/speech/inject", { session: rec.id, kind: "close", code: 1000, reason: "" });
      await waitState("off");
      // Told in the user's words; the close code goes to the log only.
      await page
        .getByText("Live captioning lost its connection, so captions have stopped.", { exact: false })
        .waitFor();
      assert.equal(await page.getByText("Connection closed: 1000").count(), 0);
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "live-caption-closed.png") });
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
    await rm(work, { recursive: true, force: true });
  }
  finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
