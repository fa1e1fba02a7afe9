// The guest link and the caption review in Debian's Chromium, on the production
// build served from 127.0.0.1: a guest with nobody signed in follows a Node
// client acting as captioner; a note-taker reviews a submitted session whose
// audio is a spoken WAV.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import { WEB, eventually, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { connectCollab, waitFor } from "../../../../standin/src/collab/client.js";

const shots = join(WEB, "test-results", "screens");
const LECTURE = resolve(WEB, "../../../build/session-media/lecture.wav");

async function main() {
  if (!existsSync(LECTURE)) throw new Error(`${LECTURE} is missing: run scripts/make-session-media.sh`);
  const suite = await startSuite({ folder: "dist-guest", build: true, sockets: true, proxy: ["/api/", "/__media/"] });
  const { standin, ui, browser } = suite;
  const collabUrl = `ws://127.0.0.1:${standin.port}/collaboration`;
  await mkdir(shots, { recursive: true });
  const clients = [];
  const control = async (method, path, body) => {
    const res = await fetch(`${standin.url}${path}`, {
      method,
      headers: body ? { "Content-Type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await res.json();
    if (res.status >= 300) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
    return json.data;
  };
  const tokenOf = async (who) => {
    const res = await fetch(`${standin.url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: DEMO_USERS[who].email, password: DEMO_PASSWORD_DEFAULT }),
    });
    return (await res.json()).data.accessToken;
  };
  const captionerToken = await tokenOf("notetaker");
  /** A Node client acting as the captioner page: heartbeat, captions, replies. */
  async function captioner(id) {
    const c = connectCollab({ url: collabUrl, name: id, token: captionerToken });
    clients.push(c);
    c.provider.setAwarenessField("role", "captioner");
    await c.synced;
    const meta = c.document.getMap("sessionMeta");
    let timer = null;
    return {
      ...c,
      meta,
      beat() {
        meta.set("captionerLastSeen", String(Date.now()));
      },
      startHeartbeat() {
        this.beat();
        timer = setInterval(() => this.beat(), 5000);
      },
      stopHeartbeat() {
        clearInterval(timer);
      },
      reply(uuid, text) {
        c.document
          .getArray(`chat:${uuid}`)
          .push([
            { id: `r-${Date.now()}`, senderRole: "captioner", senderName: "Captioner", text, timestamp: Date.now() },
          ]);
      },
    };
  }
  async function guestPage(id, { viewport = { width: 1280, height: 800 } } = {}) {
    const context = await browser.newContext({ viewport, acceptDownloads: true });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    await page.goto(`${ui.url}/join/${encodeURIComponent(id)}`);
    return { page, context, problems };
  }
  const footer = (page) => page.locator("[data-viewers]");

  try {
    await test("a guest sees Connected and the viewers line, then the captioner absent 12 to 18 s after its last heartbeat", async () => {
      const { id } = await control("POST", "/__standin/live/sessions", { name: "PHY101 live" });
      const cap = await captioner(id);
      cap.appendParagraph("Welcome to the lecture.");
      cap.startHeartbeat();
      const { page, context, problems } = await guestPage(id);
      await page.getByText("Connected", { exact: true }).waitFor();
      await page.getByRole("heading", { name: "PHY101 live" }).waitFor();
      await page.getByText("Welcome to the lecture.").waitFor();
      await until(
        page,
        () => document.querySelector("[data-viewers]")?.textContent === "1 captioner · 1 guest viewing",
        null,
        "the viewers line",
      );
      cap.meta.set("partial", "and now the partial");
      await page.getByText("and now the partial").waitFor();
      await page.screenshot({ path: join(shots, "guest-view.png") });
      cap.stopHeartbeat();
      cap.beat();
      const last = Number(cap.meta.get("captionerLastSeen"));
      await page.waitForFunction(
        () => document.querySelector("[data-viewers]")?.textContent === "1 guest viewing",
        null,
        {
          timeout: 30_000,
          polling: 100,
        },
      );
      const gone = await page.evaluate(() => Date.now());
      assert.ok(gone - last >= 12_000 && gone - last <= 18_500, `absent after ${gone - last} ms`);
      assert.equal(await footer(page).textContent(), "1 guest viewing");
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a chat round trip registers the channel; the end closes the input while downloads, settings and rename work; the guest writes no captions", async () => {
      const { id } = await control("POST", "/__standin/live/sessions", { name: "Chat session" });
      const cap = await captioner(id);
      cap.appendParagraph("Caption before the chat.");
      cap.startHeartbeat();
      const { page, context, problems } = await guestPage(id);
      await page.getByText("Connected", { exact: true }).waitFor();
      await page.getByRole("button", { name: "Open chat" }).click();
      await page.getByPlaceholder("Type a message…").fill("<i>Is this on the exam?</i>");
      await page.keyboard.press("Enter");
      const registry = cap.document.getMap("chatRegistry");
      await waitFor(() => registry.size === 1, { what: "the guest's channel in the registry" });
      const [uuid] = [...registry.keys()];
      await waitFor(() => cap.document.getArray(`chat:${uuid}`).length === 1, { what: "the guest's message" });
      assert.equal(cap.document.getArray(`chat:${uuid}`).get(0).text, "<i>Is this on the exam?</i>");
      cap.reply(uuid, "Yes, chapter 3.");
      await page.getByText("Yes, chapter 3.").waitFor();
      await page.getByText("<i>Is this on the exam?</i>").waitFor();

      cap.meta.set("sessionEnded", "true");
      await page.getByText("Session has ended").waitFor();
      assert.equal(await page.getByPlaceholder("Type a message…").count(), 0);
      await page.getByRole("button", { name: "Rename yourself" }).click();
      await page.keyboard.press("Control+A");
      await page.keyboard.type("Dana");
      await page.keyboard.press("Enter");
      await waitFor(() => registry.get(uuid)?.name === "Dana", { what: "the rename in the registry" });
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("button", { name: "Sky blue" }).click();
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Download" }).click();
      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: "Word (.docx)" }).click();
      assert.equal((await download).suggestedFilename(), `captions-${id}.docx`);
      assert.deepEqual(problems, []);

      const updates = await control("GET", `/__standin/collab/captions/${encodeURIComponent(id)}/updates`);
      const fromGuest = updates.filter((u) => u.role === "guest");
      assert.ok(fromGuest.length > 0, "the guest's own writes are logged");
      const touched = new Set(fromGuest.flatMap((u) => u.touched));
      assert.ok(!touched.has("default"), [...touched].join(", "));
      assert.ok(![...touched].some((t) => t.startsWith("sessionMeta")), [...touched].join(", "));
      cap.stopHeartbeat();
      await context.close();
    });

    await test("settings survive a reload, presentation mode shows the captions, and a public-info 500 gives Live captions", async () => {
      const { id } = await control("POST", "/__standin/live/sessions", { name: "Styled session" });
      const cap = await captioner(id);
      cap.appendParagraph("Large yellow captions.");
      await control("POST", "/__standin/rules", {
        path: `/sessions/${id}/notetaker-info`,
        status: 500,
        times: "always",
      });
      const { page, context } = await guestPage(id);
      await page.getByRole("heading", { name: "Live captions" }).waitFor();
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("button", { name: "Extra large" }).click();
      await page.getByRole("button", { name: "Yellow" }).click();
      await page.getByRole("button", { name: "Georgia" }).click();
      await page.screenshot({ path: join(shots, "guest-settings.png") });
      await page.reload();
      await page.getByText("Large yellow captions.").waitFor();
      const style = await page.evaluate(() => {
        const s = getComputedStyle(document.querySelector("[data-guest-normal] .caption-editor-content p"));
        return { color: s.color, font: s.fontFamily, size: s.fontSize };
      });
      assert.equal(style.color, "rgb(253, 230, 138)");
      assert.match(style.font, /Georgia/);
      assert.equal(style.size, "30px");
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("button", { name: "Presentation mode" }).click();
      const dialog = page.getByRole("dialog", { name: "Presentation mode" });
      await dialog.getByText("Large yellow captions.").waitFor();
      await page.screenshot({ path: join(shots, "guest-presentation.png") });
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await control("DELETE", "/__standin/rules");
      await context.close();
    });

    await test("a signed-in user opening the guest link is not redirected", async () => {
      const { id } = await control("POST", "/__standin/live/sessions", { name: "Signed-in guest" });
      const context = await browser.newContext();
      await context.addInitScript(withoutTour);
      const page = await context.newPage();
      await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
      await page.goto(`${ui.url}/join/${id}`);
      await page.getByRole("heading", { name: "Signed-in guest" }).waitFor();
      await page.getByText("Connected", { exact: true }).waitFor();
      assert.equal(new URL(page.url()).pathname, `/join/${id}`);
      await context.close();
    });

    await test("the review plays a submitted session: merged chats, chips and filter, keys, the waveform once, no document update", async () => {
      const { id, uploadIds } = await control("POST", "/__standin/live/sessions", {
        name: "Reviewed lecture",
        submitted: true,
        uploads: 2,
        audioPath: LECTURE,
      });
      await control("PUT", `/__standin/collab/captions/${id}`, {
        paragraphs: ["Today we look at motion.", "Forces act on bodies."],
        channels: [
          {
            uuid: "g-ana",
            entry: { name: "Ana", firstMessageAt: 1000 },
            messages: [{ id: "a1", senderRole: "guest", senderName: "Ana", text: "Ana asks", timestamp: 5000 }],
          },
          {
            uuid: "g-bo",
            entry: { name: "Bo", firstMessageAt: 2000 },
            messages: [{ id: "b1", senderRole: "guest", senderName: "Bo", text: "Bo asks", timestamp: 5000 }],
          },
          {
            uuid: "g-cy",
            entry: { name: "Cy", firstMessageAt: 3000 },
            messages: [
              { id: "c1", senderRole: "guest", senderName: "Cy", text: "Cy asks", timestamp: 5000 },
              { id: "c2", senderRole: "captioner", senderName: "Captioner", text: "Answer to Cy", timestamp: 6000 },
            ],
          },
        ],
      });
      await control("DELETE", "/__standin/requests");
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      await context.addInitScript(withoutTour);
      const page = await context.newPage();
      const problems = await signInThroughForm(page, ui.url, DEMO_USERS.notetaker.email, DEMO_PASSWORD_DEFAULT, {
        landing: "/notetaker-dashboard",
      });
      await page.evaluate((to) => {
        history.pushState({}, "", to);
        dispatchEvent(new PopStateEvent("popstate"));
      }, `/captioner/${id}/review`);
      await page.getByText("Forces act on bodies.").waitFor();
      await page.getByRole("button", { name: "Show session chat" }).click();
      const log = page.getByRole("log");
      await log.getByText("Answer to Cy").waitFor();
      const order = await log.locator("li").evaluateAll((items) => items.map((li) => li.lastElementChild.textContent));
      assert.deepEqual(order, ["Ana asks", "Bo asks", "Cy asks", "Answer to Cy"]);
      await page.getByRole("button", { name: "Cy", exact: true }).click();
      const filtered = await log
        .locator("li")
        .evaluateAll((items) => items.map((li) => li.lastElementChild.textContent));
      assert.deepEqual(filtered, ["Cy asks", "Answer to Cy"]);

      // The waveform: drawn once the duration is known; hiding and showing fetches nothing again.
      await until(
        page,
        () => /\/ 0:0[1-9]|\/ 0:[1-5]\d/.test(document.querySelector("[data-time]")?.textContent ?? ""),
        null,
        "the duration",
      );
      const waveformDrawn = () =>
        until(
          page,
          () => {
            const root = document.querySelector("[data-waveform-strip] [data-waveform-area] > div")?.shadowRoot;
            return (
              !document.querySelector("[data-waveform-loading]") &&
              !!root &&
              [...root.querySelectorAll("canvas")].some((c) => c.width > 0)
            );
          },
          null,
          "the waveform drawn",
        );
      await waveformDrawn();
      await page.screenshot({ path: join(shots, "review-chat-open.png") });
      const mediaRequests = async () =>
        (await control("GET", "/__standin/requests?path=/__media/*")).map((r) => r.path);
      // Nothing of the audio still coming in: every request answered, every media element idle.
      const mediaSettled = async () => {
        await eventually(
          async () =>
            (await control("GET", "/__standin/requests?path=/__media/*")).every((r) => r.endedAt !== undefined),
          "the media requests answered",
        );
        await until(
          page,
          () => [...document.querySelectorAll("audio, video")].every((m) => m.networkState !== m.NETWORK_LOADING),
          null,
          "the media elements idle",
        );
      };
      await mediaSettled();
      const before = await mediaRequests();
      await page.getByRole("button", { name: "Hide waveform" }).click();
      await page.getByRole("button", { name: "Show waveform" }).click();
      await waveformDrawn();
      await mediaSettled();
      assert.deepEqual(await mediaRequests(), before, "hiding and showing the waveform fetched the audio again");
      assert.deepEqual([...new Set(before)], [`/__media/${uploadIds[0]}`]);
      await page.getByText("Forces act on bodies.").click();
      await page.keyboard.press("k");
      await page.getByRole("button", { name: "Pause", exact: true }).waitFor();
      await page.keyboard.press("m");
      await page.getByRole("button", { name: "Volume" }).hover();
      await page.getByText("Unmute", { exact: true }).waitFor();
      await page.keyboard.press("l");
      await page.keyboard.press("j");
      await page.keyboard.press("k");
      await page.getByRole("button", { name: "Play", exact: true }).waitFor();
      const updates = await control("GET", `/__standin/collab/captions/${id}/updates`).catch(() => []);
      assert.deepEqual(
        updates.filter((u) => u.role === "captioner"),
        [],
        "the review wrote to the document",
      );
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a review with an invalid creation date shows a dash; an unknown session shows API error 404", async () => {
      const { id } = await control("POST", "/__standin/live/sessions", {
        name: "Odd date",
        submitted: true,
        createdAt: "not a date",
        audioPath: LECTURE,
      });
      const context = await browser.newContext();
      await context.addInitScript(withoutTour);
      const page = await context.newPage();
      await signInThroughForm(page, ui.url, DEMO_USERS.notetaker.email, DEMO_PASSWORD_DEFAULT, {
        landing: "/notetaker-dashboard",
      });
      const go = (to) =>
        page.evaluate((path) => {
          history.pushState({}, "", path);
          dispatchEvent(new PopStateEvent("popstate"));
        }, to);
      await go(`/captioner/${id}/review`);
      await until(page, () => document.querySelector("[data-created]")?.textContent === "Created—", null, "the dash");
      await go(`/captioner/00000000-0000-4000-8000-000000000404/review`);
      await page.getByText("Could not load session").waitFor();
      await page.getByText("API error 404").waitFor();
      await context.close();
    });
  } finally {
    for (const c of clients) c.destroy();
    await suite.close();
  }
  finish();
}

await main();
