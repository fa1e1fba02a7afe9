// The instructor Kestrum page in Debian's Chromium against the stand-in's device
// mock: the test build joins a scripted preview room that publishes a drawn
// canvas and an oscillator, so picture, sound meter, mute and teardown run on
// real media elements. Covers choosing, previewing, recording, take-over,
// the watchdog's alert, leaving and coming back through the dashboard banner.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { finish, letTimePass, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT, seedId } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");
const ROOM_101 = "0e570000-0000-4000-8000-000000000101";
const ROOM_12 = "0e570000-0000-4000-8000-000000000012";
// The demo instructor's shared folder "Mechanics lectures".
const FOLDER = seedId("folder", 4);

async function main() {
  const suite = await startSuite({ folder: "dist-kestrum" });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  const control = async (path, body) => {
    const res = await fetch(`${standin.url}/__standin/kestrums${path}`, {
      method: body === undefined ? "GET" : "POST",
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    assert.equal(res.status, 200, `control ${path}`);
    return (await res.json()).data;
  };

  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(withoutTour);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  const consoleText = [];
  page.on("console", (msg) => consoleText.push(msg.text()));
  const viewerTokens = [];
  page.on("response", async (response) => {
    if (!response.url().endsWith("/start-preview-stream") || !response.ok()) return;
    viewerTokens.push((await response.json()).data.viewerToken);
  });
  await signInThroughForm(page, ui.url, DEMO_USERS.instructor.email, DEMO_PASSWORD_DEFAULT);

  const visit = async (search) => {
    await page.evaluate((s) => {
      history.pushState({}, "", `/instructorkestrum${s}`);
      dispatchEvent(new PopStateEvent("popstate"));
    }, search);
    await until(page, () => document.querySelectorAll("[role=radio]").length >= 6, null, "the device list");
  };
  const text = (s) => page.getByText(s, { exact: true });
  const playing = () =>
    until(page, () => (document.querySelector("video")?.videoWidth ?? 0) > 0, null, "the preview picture");
  const stopwatch = () => page.getByRole("timer").textContent();

  await test("lists the organisation's devices for a shared folder", async () => {
    await visit(`?sharedfolder=${FOLDER}`);
    const rows = await page.getByRole("radio").allTextContents();
    for (const [name, status] of [
      ["Room 101", "Online"],
      ["Room 12", "Recording"],
      ["Lab B", "Offline"],
      ["Studio", "Needs attention"],
      ["Annex", "No camera"],
      ["Hall", "Online"],
    ])
      assert.ok(
        rows.some((r) => r.includes(name) && r.includes(status)),
        `${name} reads ${status}: ${rows.join(" | ")}`,
      );
    assert.ok(rows.some((r) => r.includes("Room 12") && /Started \d+ min ago/.test(r)));
    await page.screenshot({ path: join(shots, "kestrum-standby.png") });
  });

  await test("Room 101 previews with a live picture and meter; mute toggles without reconnecting", async () => {
    await page.getByRole("radio", { name: /Room 101/ }).click();
    assert.match(await page.getByRole("textbox").inputValue(), /^Room 101 - \w+ \d+, \d{4}$/);
    await page.getByRole("button", { name: "Proceed" }).click();
    await playing();
    await until(
      page,
      () => {
        const c = document.querySelector("canvas[aria-label='Audio waveform visualizer']");
        const g = c?.getContext("2d");
        if (!c || !g || c.width === 0) return false;
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let lit = 0;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) lit++;
        return lit > c.width * 4;
      },
      null,
      "the level meter drawing bars",
    );
    await page.screenshot({ path: join(shots, "kestrum-preview.png") });
    // The device stops publishing its microphone: the meter falls back to its idle line.
    await page.evaluate(() => window.__fakeKestrumRoom.rooms.at(-1).unpublishAudio());
    await until(
      page,
      () => {
        const c = document.querySelector("canvas[aria-label='Audio waveform visualizer']");
        const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        let lit = 0;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) lit++;
        return lit < c.width * 3;
      },
      null,
      "the idle meter",
    );
    const connects = await page.evaluate(() => window.__fakeKestrumRoom.connects.length);
    await page.getByRole("button", { name: "Mute preview audio" }).click();
    await until(
      page,
      () => document.querySelector("[aria-pressed=true][aria-label='Unmute preview audio']"),
      null,
      "muted",
    );
    assert.equal(await page.evaluate(() => window.__fakeKestrumRoom.connects.length), connects);
  });

  await test("Start sends the device, title and folder; pause, resume and the stopwatch; Stop opens processing", async () => {
    standin.control.clearRequests();
    await page.getByRole("button", { name: "Start recording" }).click();
    await until(page, () => document.querySelector("[aria-label='Pause recording']"), null, "recording");
    const [start] = standin.control.requests({ method: "POST", path: "/self/sessions/start-kestrum-recording" });
    assert.equal(start.body.kestrumId, ROOM_101);
    assert.match(start.body.title, /^Room 101 - /);
    assert.equal(start.body.folderId, FOLDER);
    // At least two seconds: a busy page may skip a whole second's text between polls.
    await until(
      page,
      () => {
        const [, m, s] = /^(\d+):(\d\d)$/.exec(document.querySelector("[role=timer]")?.textContent ?? "") ?? [];
        return m !== undefined && Number(m) * 60 + Number(s) >= 2;
      },
      null,
      "two seconds",
    );
    await page.getByRole("button", { name: "Pause recording" }).click();
    await until(page, () => document.querySelector("[aria-label='Resume recording']"), null, "paused");
    const pausedAt = await stopwatch();
    await letTimePass(page, 1500, "a running stopwatch would move on");
    assert.equal(await stopwatch(), pausedAt);
    assert.equal((await control("")).devices.find((d) => d.id === ROOM_101).status, "paused");
    await page.getByRole("button", { name: "Resume recording" }).click();
    await until(page, () => document.querySelector("[aria-label='Pause recording']"), null, "recording again");
    await page.getByRole("button", { name: "Stop recording" }).click();
    await page.getByRole("button", { name: "End session" }).click();
    await until(page, () => document.body.textContent.includes("Recording is being processed"), null, "processing");
    assert.equal(await stopwatch(), "0:00");
    await page.getByRole("button", { name: "Go to dashboard" }).click();
    await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
  });

  await test("Room 12 is taken over by typing its name", async () => {
    await control("/config", { releaseReads: 2 });
    await visit("");
    await page.getByRole("radio", { name: /Room 12/ }).click();
    await page.getByRole("button", { name: "Proceed" }).click();
    await until(page, () => document.body.textContent.includes("Take over this Kestrum?"), null, "the take-over");
    const confirm = page.getByRole("button", { name: "Stop & take over" });
    await page.fill("#preempt-confirm-input", "Room 1");
    assert.equal(await confirm.isDisabled(), true);
    await page.fill("#preempt-confirm-input", " room 12 ");
    await confirm.click();
    await playing();
    assert.equal((await control("")).devices.find((d) => d.id === ROOM_12).status, "standby");
  });

  await test("the device given to another user shows Kestrum taken over, then the refreshed list", async () => {
    await page.getByRole("button", { name: "Start recording" }).click();
    await until(page, () => document.querySelector("[aria-label='Pause recording']"), null, "recording");
    await control(`/${ROOM_12}/give`, { email: "mentor@demo.corvane.test", title: "Mentor's lecture" });
    await page.waitForFunction(() => document.body.textContent.includes("Kestrum taken over"), null, {
      timeout: 25_000,
      polling: 200,
    });
    await page.getByRole("button", { name: "OK" }).click();
    await until(
      page,
      () => [...document.querySelectorAll("[role=radio]")].some((r) => /Room 12.*Recording/.test(r.textContent)),
      null,
      "the refreshed list",
    );
  });

  await test("leaving keeps the recording; the banner's View restores the stopwatch", async () => {
    const startedAt = Date.now() - 125_000;
    await control(`/${ROOM_101}/give`, {
      email: DEMO_USERS.instructor.email,
      title: "Robin's lecture",
      startedAt: new Date(startedAt).toISOString(),
    });
    await page.getByRole("button", { name: "Back" }).click();
    await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
    await until(page, () => document.querySelector("[data-testid=active-kestrum-banner]"), null, "the banner");
    const banner = await page.getByTestId("active-kestrum-banner").textContent();
    assert.match(banner, /You have a Kestrum recording active/);
    assert.match(banner, /Room 101 · Recording · Started 2 min ago/);
    await page.screenshot({ path: join(shots, "kestrum-banner.png") });
    // The stopwatch counts from the device's start, so it reads the time since
    // then: bounded by the clock before the click and after the read, as a
    // loaded machine may take seconds to get there.
    const clicked = Date.now();
    await page.getByRole("button", { name: "View session" }).click();
    await playing();
    assert.equal(new URL(page.url()).searchParams.get("resume"), null);
    const shown = await stopwatch();
    const read = Date.now();
    const [, m, sec] = /^(\d+):(\d\d)$/.exec(shown) ?? [];
    const seconds = Number(m) * 60 + Number(sec);
    const low = Math.floor((clicked - startedAt) / 1000) - 1;
    const high = Math.ceil((read - startedAt) / 1000) + 1;
    assert.ok(
      m !== undefined && seconds >= low && seconds <= high,
      `stopwatch restored: ${shown}, expected ${low}–${high} s`,
    );
    await page.getByRole("button", { name: "Stop recording" }).click();
    await page.getByRole("button", { name: "End session" }).click();
    await until(page, () => document.body.textContent.includes("Recording is being processed"), null, "processing");
    await page.getByRole("button", { name: "Go to dashboard" }).click();
    await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
  });

  await test("a preview removed within 250 ms opens no room", async () => {
    await visit("");
    await page.getByRole("radio", { name: /Hall/ }).click();
    const before = await page.evaluate(() => window.__fakeKestrumRoom.connects.length);
    await page.evaluate(() => {
      new MutationObserver((_, observer) => {
        if (!document.querySelector("video")) return;
        observer.disconnect();
        history.back();
      }).observe(document.body, { childList: true, subtree: true });
    });
    await page.getByRole("button", { name: "Proceed" }).click();
    await until(page, () => !document.querySelector("video"), null, "the preview removed");
    await letTimePass(page, 800, "a late connect would come in this time");
    assert.equal(await page.evaluate(() => window.__fakeKestrumRoom.connects.length), before);
  });

  await test("no page errors, and the viewer token never reaches the console", async () => {
    assert.deepEqual(problems, []);
    assert.ok(viewerTokens.length >= 3, `previews seen: ${viewerTokens.length}`);
    assert.ok(!consoleText.some((t) => viewerTokens.some((token) => t.includes(token))));
  });

  await suite.close();
  finish();
}

await main();
