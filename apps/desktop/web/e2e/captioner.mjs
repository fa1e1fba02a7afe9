// The captioner page in Debian's Chromium against every stand-in: a fake
// microphone playing the spoken fixture, the speech stand-in, the
// collaboration server (with a Node observer as a guest would see it) and the
// upload routes. One full session, then one whose every part upload fails.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  WEB,
  eventually,
  finish,
  signInThroughForm,
  standinControl,
  startSuite,
  test as harnessTest,
  withoutTour,
} from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { connectCollab } from "../../../../standin/src/collab/client.js";

const repo = resolve(WEB, "../../..");
const shots = join(WEB, "test-results", "screens");
const seededTask = (n) => `ffffffff-0000-4000-8000-${String(n).padStart(12, "0")}`;

// Every stretch the page's event loop ran no timer for well over its tick, by
// the page's own clock (the one its heartbeat stamps).
const LOOP_TICK_MS = 50;
function watchEventLoop() {
  const held = [];
  window.__loopHeld = held;
  let last = Date.now();
  setInterval(() => {
    const now = Date.now();
    if (now - last > 250) held.push({ from: last, to: now });
    last = now;
  }, 50);
}

async function main() {
  const work = await mkdtemp(join(tmpdir(), "captioner-"));
  const wav = join(work, "speech.wav");
  execFileSync(join(repo, "scripts/make-speech-fixture.sh"), [wav]);
  const suite = await startSuite({
    folder: "dist-captioner",
    build: { env: (standin) => ({ VITE_SPEECH_TO_TEXT_URL: `ws://127.0.0.1:${standin.port}` }) },
    proxy: ["/api/", "/__parts/"],
    sockets: true,
    args: [
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      `--use-file-for-fake-audio-capture=${wav}`,
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });

  const control = standinControl(standin);
  const requests = (method, path) => control("GET", `/requests?method=${method}&path=${encodeURIComponent(path)}`);

  // What a check opened, closed after it however it ended: a failed check's
  // page went on captioning, and its speech session took the texts the next
  // checks queued for theirs.
  const leftovers = [];
  const newContext = async (options) => {
    const context = await browser.newContext(options);
    leftovers.push(() => context.close());
    return context;
  };
  const test = (name, body) =>
    harnessTest(name, async () => {
      try {
        await body();
      } finally {
        while (leftovers.length)
          await leftovers
            .pop()()
            .catch(() => {});
        await control("DELETE", "/speech/sessions");
        await control("PUT", "/collab/refuse", { refuse: false });
      }
    });

  async function observe(sessionId) {
    const { accessToken } = await control("POST", "/tokens", { email: DEMO_USERS.notetaker.email });
    const client = connectCollab({
      url: `ws://127.0.0.1:${standin.port}/collaboration`,
      name: sessionId,
      token: accessToken,
    });
    leftovers.push(async () => client.provider.destroy());
    await client.synced;
    const meta = client.document.getMap("sessionMeta");
    const seen = { lastSeen: [], partials: [] };
    meta.observe(() => {
      const v = meta.get("captionerLastSeen");
      if (v !== seen.lastSeen.at(-1)?.value) seen.lastSeen.push({ value: v, at: Date.now() });
      const p = meta.get("partial");
      if (typeof p === "string" && p) seen.partials.push(p);
    });
    const paragraphs = () =>
      client.document
        .getXmlFragment("default")
        .toArray()
        .map((el) =>
          el
            .toArray()
            .map((t) =>
              typeof t.toDelta === "function"
                ? t
                    .toDelta()
                    .map((d) => d.insert)
                    .join("")
                : "",
            )
            .join(""),
        )
        .filter(Boolean);
    return { client, meta, seen, paragraphs };
  }

  async function openCaptioner(sessionId) {
    const context = await newContext({ viewport: { width: 1400, height: 900 } });
    await context.addInitScript(withoutTour);
    await context.addInitScript(watchEventLoop);
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.notetaker.email, DEMO_PASSWORD_DEFAULT, {
      remember: true,
      landing: "/notetaker-dashboard",
    });
    await page.evaluate((id) => {
      history.pushState({}, "", `/captioner/${id}`);
      dispatchEvent(new PopStateEvent("popstate"));
    }, sessionId);
    await page.getByRole("button", { name: /Start captioning/ }).waitFor({ timeout: 30_000 });
    return { page, context, problems };
  }

  try {
    await test("a session from start to submitted audio: captions, tags, pause, a dropped connection, chat, submit", async () => {
      const id = seededTask(104);
      const obs = await observe(id);
      const { page, context, problems } = await openCaptioner(id);
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 3000 });
      await control("POST", "/speech/commits", { texts: ["<b>first</b> line &amp;", "second line"] });
      await page.getByRole("button", { name: /Start captioning/ }).click();
      await page.getByText("Connecting to live captioning…").waitFor();
      await eventually(async () => obs.paragraphs().length >= 1, "the first caption paragraph", 60_000);
      assert.equal(obs.paragraphs()[0], "<b>first</b> line &amp;");
      await page.getByText("<b>first</b> line &amp;", { exact: true }).waitFor();

      // Heartbeats about 5 s apart while captioning, by the page's clock: one
      // is late by as much as the page's event loop was held up before it (a
      // loaded machine held it for seconds), no more.
      await eventually(async () => obs.seen.lastSeen.length >= 3, "three heartbeats", 30_000);
      const beats = obs.seen.lastSeen.map((b) => Number(b.value));
      const held = await page.evaluate(() => window.__loopHeld);
      for (let i = 2; i < beats.length; i++) {
        const gap = beats[i] - beats[i - 1];
        const longest = Math.max(
          0,
          ...held.filter((h) => h.to > beats[i - 1] && h.from < beats[i]).map((h) => h.to - h.from - LOOP_TICK_MS),
        );
        assert.ok(
          gap >= 4000 && gap <= 7000 + longest,
          `heartbeat gap ${gap}, the page's event loop held up to ${longest} ms in between`,
        );
      }

      // Alt+I with the focus on a button inserts the tag.
      await page.getByRole("button", { name: /Pause/ }).focus();
      await page.keyboard.press("Alt+KeyI");
      await eventually(async () => obs.paragraphs().includes("[inaudible]"), "the tag paragraph");

      // A guest writes: the badge rises and the sidebar has the row.
      obs.client.document.transact(() => {
        obs.client.document.getMap("guestRegistry").set("g-1", { name: "Gina", joinedAt: Date.now() });
        obs.client.document.getMap("chatRegistry").set("g-1", { name: "Gina", firstMessageAt: Date.now() });
      });
      obs.client.document.getArray("chat:g-1").push([
        {
          id: "m-1",
          senderRole: "guest",
          senderName: "Gina",
          text: "Can you <i>slow</i> down?",
          timestamp: Date.now(),
        },
      ]);
      await page.getByRole("button", { name: "Open chat" }).getByText("1").waitFor();
      await page.getByRole("button", { name: "Open chat" }).click();
      await page.getByTestId("guest-chat-row").getByText("Can you <i>slow</i> down?").waitFor();
      await page.screenshot({ path: join(shots, "captioner-running-sidebar.png") });

      // Presentation mode keeps captioning underneath.
      await page.getByTestId("content-column").getByRole("button", { name: "Settings" }).click();
      await page.getByRole("button", { name: "Enter presentation mode" }).click();
      await page.getByRole("dialog", { name: "Presentation mode" }).waitFor();
      await page.screenshot({ path: join(shots, "captioner-presentation.png") });
      await page.keyboard.press("Escape");
      await page.getByRole("dialog", { name: "Presentation mode" }).waitFor({ state: "detached" });

      // Pause ends the speech session; Resume opens a second one with a new token.
      const before = await control("GET", "/speech/sessions");
      await page.getByRole("button", { name: /Pause/ }).click();
      await page.getByRole("button", { name: /Resume/ }).waitFor();
      await page.getByRole("button", { name: /Resume/ }).click();
      const sessions = await eventually(async () => {
        const all = await control("GET", "/speech/sessions");
        return all.length > before.length && all;
      }, "a second speech session");
      const tokenOf = (s) => Object.fromEntries(s.query).token;
      assert.ok(tokenOf(sessions.at(-1)), "the second session has a token");
      assert.notEqual(tokenOf(sessions.at(-1)), tokenOf(sessions.at(-2)));
      await page.getByRole("button", { name: /Pause/ }).waitFor();

      // The speech connection closes by itself: paused, audio kept.
      await new Promise((r) => setTimeout(r, 2000));
      await control("POST", "/speech/inject", {
        session: sessions.at(-1).id,
        kind: "close",
        code: 1011,
        reason: "gone",
      });
      await page.getByRole("button", { name: /Resume/ }).waitFor();

      await page.getByRole("button", { name: /End session/ }).click();
      await page.getByRole("button", { name: "Submit recording" }).click();
      await page.waitForURL(/\/notetaker-dashboard$/, { timeout: 60_000 });
      assert.equal(obs.meta.get("sessionEnded"), "true");
      const posts = await control("GET", "/requests?method=POST");
      const paths = posts.map((r) => `${r.path} ${r.status}`);
      assert.ok(
        posts.some((r) => /\/self\/sessions$/.test(r.path)),
        `the session was created: ${paths.join(", ")}`,
      );
      assert.ok(
        posts.some((r) => /complete/.test(r.path)),
        `the multipart upload completed: ${paths.join(", ")}`,
      );
      assert.deepEqual(problems, []);
      await context.close();
      obs.client.provider.destroy();
    });

    await test("every part failing: Upload failed, the audio kept, Retry succeeds; Leave anyway reads 0", async () => {
      const id = seededTask(106);
      const obs = await observe(id);
      const { page, context } = await openCaptioner(id);
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 0 });
      await page.getByRole("button", { name: /Start captioning/ }).click();
      await page.getByRole("button", { name: /Pause/ }).waitFor();
      await new Promise((r) => setTimeout(r, 2500));
      await control("POST", "/rules", { method: "PUT", path: "/__parts/*", status: 500, times: "always" });
      await page.getByRole("button", { name: /End session/ }).click();
      await page.getByRole("button", { name: "Submit recording" }).click();
      await page.getByRole("status", { name: "Upload failed" }).waitFor({ timeout: 60_000 });
      const kept = await page.evaluate(() => localStorage.getItem("cv-upload-recovery") ?? "");
      assert.ok(kept.includes(`captioner-${id}`), "the recovery entry is kept");
      await page.screenshot({ path: join(shots, "captioner-upload-failed.png") });
      await control("DELETE", "/rules");
      await page.getByRole("button", { name: /Retry Upload/ }).click();
      await page.waitForURL(/\/notetaker-dashboard$/, { timeout: 60_000 });
      await eventually(
        async () =>
          !(await page.evaluate(() => localStorage.getItem("cv-upload-recovery") ?? "")).includes("captioner-"),
        "the recovery entry removed",
      );
      // The session now has its audio: opening it lands on the review.
      await page.evaluate((sid) => {
        history.pushState({}, "", `/captioner/${sid}`);
        dispatchEvent(new PopStateEvent("popstate"));
      }, id);
      await page.waitForURL(/\/review$/, { timeout: 30_000 });
      await context.close();
      obs.client.provider.destroy();

      // Leaving while captioning: the observer reads the captioner absent.
      const other = seededTask(107);
      const obs2 = await observe(other);
      const second = await openCaptioner(other);
      await second.page.getByRole("button", { name: /Start captioning/ }).click();
      await second.page.getByRole("button", { name: /Pause/ }).waitFor();
      await second.page.getByRole("navigation", { name: "Site navigation" }).getByText("Home").click();
      await second.page.getByRole("button", { name: "Leave anyway" }).click();
      await eventually(async () => obs2.meta.get("captionerLastSeen") === "0", "the closing heartbeat 0");
      await second.context.close();
      obs2.client.provider.destroy();
    });
    // The collaboration server out of reach: new connections refused, the open ones dropped.
    const collabOffline = async (id) => {
      await control("PUT", "/collab/refuse", { refuse: true });
      await control("POST", "/collab/drop", { document: id });
    };
    const serverCaptions = (id) => control("GET", `/collab/captions/${id}`);

    await test("a submit whose recorder gives no audio stays with the captions; offline, leaving is held until the end mark reaches the server", async () => {
      const id = seededTask(108);
      const context = await newContext({ viewport: { width: 1400, height: 900 } });
      await context.addInitScript(withoutTour);
      // A recorder that runs but hands over nothing, as a silent device does.
      await context.addInitScript(() => {
        const Real = window.MediaRecorder;
        window.MediaRecorder = class extends Real {
          constructor(...args) {
            super(...args);
            this.addEventListener("dataavailable", (e) => e.stopImmediatePropagation());
          }
        };
      });
      const page = await context.newPage();
      await signInThroughForm(page, ui.url, DEMO_USERS.notetaker.email, DEMO_PASSWORD_DEFAULT, {
        remember: true,
        landing: "/notetaker-dashboard",
      });
      await page.evaluate((sid) => {
        history.pushState({}, "", `/captioner/${sid}`);
        dispatchEvent(new PopStateEvent("popstate"));
      }, id);
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 0 });
      await control("POST", "/speech/commits", { texts: ["Said before the network went."] });
      await page.getByRole("button", { name: /Start captioning/ }).click();
      await page.getByText("Said before the network went.", { exact: true }).waitFor({ timeout: 60_000 });
      await eventually(
        async () => (await serverCaptions(id)).default.includes("Said before the network went."),
        "the first line on the server",
      );
      await collabOffline(id);
      await page.getByTestId("caption-doc-status").getByText("Offline").waitFor({ timeout: 30_000 });
      await page.getByLabel("Caption transcript — editable").press("End");
      await page.keyboard.type(" Typed offline.");

      await page.getByRole("button", { name: /End session/ }).click();
      await page.getByRole("button", { name: "Submit recording" }).click();
      const failure = page.getByRole("status", { name: "No audio was recorded" });
      await failure.waitFor({ timeout: 30_000 });
      await failure.getByRole("button", { name: /Download transcript/ }).waitFor();
      await page.screenshot({ path: join(shots, "captioner-no-audio.png") });
      assert.match(page.url(), /\/captioner\//);
      const uploads = await control("GET", "/uploads");
      assert.equal(uploads.filter((u) => u.sessionId === id).length, 0, "no upload record for nothing");

      await failure.getByRole("button", { name: /Record again/ }).click();
      await page.getByRole("button", { name: /Start captioning/ }).waitFor();
      await page.getByTestId("unsynced-notice").waitFor();
      // In-app navigation and closing the window both ask.
      await page.getByRole("navigation", { name: "Site navigation" }).getByText("Home").click();
      const ask = page.getByRole("dialog", { name: "Leave with unsynced captions?" });
      await ask.waitFor();
      await ask.getByRole("button", { name: "Stay" }).click();
      const unload = new Promise((resolve) => page.once("dialog", (d) => resolve(d)));
      await page.close({ runBeforeUnload: true });
      const dialog = await unload;
      assert.equal(dialog.type(), "beforeunload");
      await dialog.dismiss();
      assert.equal(page.isClosed(), false);

      await control("PUT", "/collab/refuse", { refuse: false });
      await eventually(
        async () => {
          const doc = await serverCaptions(id);
          return doc.sessionMeta.sessionEnded === "true" && doc.default.includes("Typed offline.");
        },
        "the end mark and the offline line on the server",
        60_000,
      );
      await page.getByTestId("unsynced-notice").waitFor({ state: "detached" });
      await page.getByRole("navigation", { name: "Site navigation" }).getByText("Home").click();
      await page.waitForURL(/\/notetaker-dashboard$/);
      await context.close();
    });

    await test("a submit while the collaboration server is out of reach: audio uploaded, a lasting notice and a guard, then the dashboard once the captions are in", async () => {
      const id = seededTask(109);
      const { page, context } = await openCaptioner(id);
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 0 });
      await control("POST", "/speech/commits", { texts: ["The last line before the end."] });
      await page.getByRole("button", { name: /Start captioning/ }).click();
      await page.getByText("The last line before the end.", { exact: true }).waitFor({ timeout: 60_000 });
      await collabOffline(id);
      await page.getByTestId("caption-doc-status").getByText("Offline").waitFor({ timeout: 30_000 });
      await page.getByRole("button", { name: /End session/ }).click();
      await page.getByRole("button", { name: "Submit recording" }).click();
      const waiting = page.getByRole("status", { name: "Saving the last captions…" });
      await waiting.waitFor({ timeout: 60_000 });
      const done = (await control("GET", "/uploads")).filter((u) => u.sessionId === id);
      assert.deepEqual(
        done.map((u) => u.completed),
        [true],
        "one completed upload",
      );
      await page.screenshot({ path: join(shots, "captioner-awaiting-sync.png") });
      // The toast goes; the notice stays, and so does the guard.
      await page.locator("[data-sonner-toast]").waitFor({ state: "detached", timeout: 30_000 });
      await waiting.waitFor();
      await waiting.getByRole("button", { name: "Back to dashboard" }).click();
      const ask = page.getByRole("dialog", { name: "Leave with unsynced captions?" });
      await ask.getByRole("button", { name: "Stay" }).click();
      assert.match(page.url(), /\/captioner\//);

      await control("PUT", "/collab/refuse", { refuse: false });
      await page.waitForURL(/\/notetaker-dashboard$/, { timeout: 60_000 });
      const doc = await serverCaptions(id);
      assert.equal(doc.sessionMeta.sessionEnded, "true");
      await context.close();
    });

    await test("the real captioner page and a guest page of one session: a caption reaches the guest, the guest's message the sidebar", async () => {
      // Nothing left queued or open from the sessions before.
      await control("DELETE", "/speech/sessions");
      await control("PUT", "/speech/config", { sessionStartedDelayMs: 0 });
      const { id } = await control("POST", "/live/sessions", { name: "Paired lecture" });
      const cap = await openCaptioner(id);
      const guestContext = await newContext({ viewport: { width: 1280, height: 800 } });
      const guest = await guestContext.newPage();
      const guestProblems = [];
      guest.on("pageerror", (e) => guestProblems.push(`page error: ${e.message}`));
      await guest.goto(`${ui.url}/join/${id}`);
      await guest.getByRole("heading", { name: "Paired lecture" }).waitFor({ timeout: 30_000 });
      await guest.getByText("Connected", { exact: true }).waitFor({ timeout: 30_000 });

      const caption = "Momentum is conserved in every collision.";
      await control("POST", "/speech/commits", { texts: [caption] });
      await cap.page.getByRole("button", { name: /Start captioning/ }).click();
      await cap.page.getByText(caption, { exact: true }).waitFor({ timeout: 60_000 });
      await guest.getByText(caption, { exact: true }).waitFor({ timeout: 30_000 });
      // The page's heartbeat reaches the guest as a present captioner.
      await guest
        .locator("[data-viewers]")
        .getByText("1 captioner · 1 guest viewing", { exact: true })
        .waitFor({ timeout: 30_000 });

      await guest.getByRole("button", { name: "Open chat" }).click();
      const question = "Could you repeat <b>the last</b> part?";
      await guest.getByPlaceholder("Type a message…").fill(question);
      await guest.keyboard.press("Enter");
      await cap.page.getByRole("button", { name: "Open chat" }).getByText("1").waitFor({ timeout: 30_000 });
      await cap.page.getByRole("button", { name: "Open chat" }).click();
      const row = cap.page.getByTestId("guest-chat-row");
      await row.getByText(question, { exact: true }).waitFor({ timeout: 30_000 });
      // And back: the captioner's answer in the conversation reaches the guest.
      await row.click();
      await cap.page.getByPlaceholder("Type a message…").fill("Of course, one moment.");
      await cap.page.keyboard.press("Enter");
      await guest.getByText("Of course, one moment.", { exact: true }).waitFor({ timeout: 30_000 });

      await cap.page.screenshot({ path: join(shots, "captioner-paired-captioner.png") });
      await guest.screenshot({ path: join(shots, "captioner-paired-guest.png") });
      assert.deepEqual(cap.problems, []);
      assert.deepEqual(guestProblems, []);
      await guestContext.close();
      await cap.context.close();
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
