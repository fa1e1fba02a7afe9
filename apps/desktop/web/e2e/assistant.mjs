// The study assistant in Debian's Chromium against the stand-in: a release
// build whose voice agent is the scripted one (`--mode fake-agent`), fake
// microphones, and WebGL on the software rasteriser.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { animationsSettled, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

// Software GL in place of the disabled GPU; fake capture devices and an
// automatic yes to the microphone prompt.
const CHROMIUM_ARGS = [
  "--use-angle=swiftshader",
  "--enable-unsafe-swiftshader",
  "--use-fake-device-for-media-stream",
  "--use-fake-ui-for-media-stream",
];

async function main() {
  const suite = await startSuite({ folder: "dist-assistant", args: CHROMIUM_ARGS, dropArgs: ["--disable-gpu"] });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });
  const student = [...standin.state.users.values()].find((u) => u.email === DEMO_USERS.student.email);
  const session = [...standin.state.sessions.values()].find((s) => s.userId === student.id && !s.deletedAt);

  async function openSession(agentInit = {}, { noWebGl2 = false } = {}) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, permissions: ["microphone"] });
    await context.addInitScript(withoutTour);
    if (noWebGl2) {
      await context.addInitScript(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
        };
      });
    }
    // The scripted agent loads with the first start and takes these settings.
    await context.addInitScript((init) => (window.__voiceAgentInit = init), agentInit);
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation|Refused to/.test(msg.text())) problems.push(msg.text());
    });
    await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    // The assistant is a panel of the viewer: a saved layout opens it beside the transcript.
    await page.evaluate((path) => {
      localStorage.setItem(
        "cv-session-viewer-layout-audio",
        JSON.stringify({ layout: { direction: "row", first: "transcript", second: "assistant" }, dock: "bottom" }),
      );
      history.pushState({}, "", path);
      dispatchEvent(new PopStateEvent("popstate"));
    }, `/session/${session.id}`);
    const panel = page.getByRole("region", { name: "Study assistant panel" });
    await panel.waitFor({ timeout: 30_000 });
    return { page, context, panel, problems };
  }

  const agent = (page, fn, arg) => page.evaluate(fn, arg);
  const orbState = (panel) => panel.locator("[data-orb]").first().getAttribute("data-orb");
  async function shoot(page, panel, name) {
    await page.evaluate(() => document.fonts.ready);
    await animationsSettled(page); // the orb's half-second fade-in
    await panel.screenshot({ path: join(shots, `assistant-${name}.png`) });
  }
  const setTheme = (page, dark) => page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
  async function shootBothThemes(page, panel, name) {
    for (const dark of [false, true]) {
      await setTheme(page, dark);
      await shoot(page, panel, `${name}-${dark ? "dark" : "light"}`);
    }
    await setTheme(page, false);
  }

  try {
    await test("start → connecting → conversation, talk bar, typed question, end and restart", async () => {
      const { page, context, panel, problems } = await openSession({ behaviour: "defer" });
      await panel.getByRole("button", { name: /^Assistant voice: / }).waitFor();
      await until(
        page,
        () => !document.querySelector("[data-panel=assistant]")?.textContent.includes("Loading voices"),
        null,
        "the voices",
      );
      await until(
        page,
        () =>
          [...document.querySelectorAll("[data-panel=assistant] button")].some(
            (b) => b.textContent.trim() === "Start conversation" && !b.disabled,
          ),
        null,
        "Start conversation enabled",
      );
      assert.equal(await panel.getByRole("button", { name: "Start conversation" }).isEnabled(), true);
      await panel.getByRole("combobox", { name: "Microphone" }).waitFor({ timeout: 30_000 }); // the fake microphones
      await until(
        page,
        () => document.querySelector("[data-panel=assistant] [data-orb]")?.dataset.orb !== "loading",
        null,
        "the orb",
      );
      const orb = await orbState(panel);
      console.log(`       WebGL 2 ${orb === "webgl2" ? "ran" : "did not run"} (orb box: ${orb})`);
      if (orb !== "webgl2") {
        const box = panel.locator("[data-orb]").first();
        assert.equal(
          await box.evaluate((el) => getComputedStyle(el).backgroundColor),
          "rgba(0, 0, 0, 0)",
          "an empty, transparent box",
        );
      }
      await shootBothThemes(page, panel, "start");

      // Connecting: held until the test lets the agent connect.
      await panel.getByRole("button", { name: "Start conversation" }).click();
      await panel.getByText("Connecting to study assistant…").waitFor();
      await shootBothThemes(page, panel, "connecting");
      await agent(page, () => {
        window.__voiceAgent.autoReply = true;
        window.__voiceAgent.pending[0].resolve();
        // The microphone is heard, so the 10 s no-input message stays away.
        window.__voiceAgent.last().vad(0.5);
      });
      await panel.getByRole("textbox", { name: "Get quick answers from your study content…" }).waitFor();
      // The talk bar after the 500 ms step.
      await panel.getByRole("button", { name: "Switch to text" }).waitFor();
      const options = await agent(page, () => {
        const { onConnect, onMessage, onDisconnect, onError, onModeChange, onVadScore, ...rest } =
          window.__voiceAgent.last().options;
        return rest;
      });
      assert.deepEqual(Object.keys(options).sort(), [
        "connectionType",
        "conversationToken",
        "inputDeviceId",
        "overrides",
      ]);
      assert.equal(options.connectionType, "webrtc");
      assert.match(options.conversationToken, /^conv-/);
      assert.equal(typeof options.overrides.tts.voiceId, "string");
      await agent(page, () => window.__voiceAgent.last().outputData.push(40, 180, 90));
      await agent(page, () => window.__voiceAgent.last().inputData.push(120));
      await shootBothThemes(page, panel, "talk");

      await panel.getByRole("button", { name: "Switch to text" }).click();
      const box = panel.getByRole("textbox", { name: "Get quick answers from your study content…" });
      await box.fill("What is entropy?");
      await box.press("Enter");
      assert.equal(await box.inputValue(), "");
      await panel.getByText("Here is what the session says about it.").waitFor();
      assert.equal(await panel.locator("[data-role=agent]").count(), 2, "a two-line answer is two messages");
      await panel.getByText("You're chatting with an AI study assistant", { exact: false }).waitFor();
      await shootBothThemes(page, panel, "conversation");

      await panel.getByRole("button", { name: "End conversation" }).click();
      await panel.getByText("Conversation ended.").waitFor();
      assert.equal(await agent(page, () => window.__voiceAgent.last().ended), true);
      await shoot(page, panel, "ended-light");
      await panel.getByRole("button", { name: "Restart" }).click();
      await panel.getByRole("button", { name: "Start conversation" }).waitFor();
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a refused start shows the connect-failed text with Restart", async () => {
      const { context, panel } = await openSession({ behaviour: "fail" });
      await panel.getByRole("button", { name: "Start text-only conversation" }).waitFor();
      await panel.getByRole("button", { name: "Start text-only conversation" }).click();
      await panel
        .getByRole("alert")
        .filter({ hasText: "Failed to connect to the study assistant. Please try again." })
        .waitFor();
      await panel.getByRole("button", { name: "Restart" }).waitFor();
      await context.close();
    });

    await test("without WebGL 2 the orb is an empty, transparent box and the panel works", async () => {
      const { page, context, panel, problems } = await openSession({}, { noWebGl2: true });
      await until(
        page,
        () => document.querySelector("[data-panel=assistant] [data-orb]")?.dataset.orb === "no-webgl2",
        null,
        "the empty orb box",
      );
      const box = panel.locator("[data-orb]").first();
      assert.equal(await box.evaluate((el) => getComputedStyle(el).backgroundColor), "rgba(0, 0, 0, 0)");
      assert.deepEqual(await box.boundingBox().then((b) => [Math.round(b.width), Math.round(b.height)]), [96, 96]);
      await shoot(page, panel, "start-no-webgl2-light");
      await panel.getByRole("button", { name: "Start text-only conversation" }).click();
      await panel.getByRole("textbox", { name: "Get quick answers from your study content…" }).waitFor();
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("the orb keeps drawing after its context is lost and restored", async () => {
      const { page, context, panel } = await openSession();
      await until(
        page,
        () => document.querySelector("[data-panel=assistant] [data-orb]")?.dataset.orb !== "loading",
        null,
        "the orb",
      );
      if ((await orbState(panel)) !== "webgl2") {
        console.log("       (no WebGL 2 here: context loss not exercised)");
        await context.close();
        return;
      }
      const restored = await page.evaluate(
        () =>
          new Promise((done) => {
            const canvas = document.querySelector("[data-panel=assistant] canvas");
            const gl = canvas.getContext("webgl2");
            const ext = gl.getExtension("WEBGL_lose_context");
            let prevented = null;
            canvas.addEventListener("webglcontextlost", (e) => queueMicrotask(() => (prevented = e.defaultPrevented)));
            canvas.addEventListener("webglcontextrestored", () =>
              setTimeout(() => done({ prevented, lost: gl.isContextLost() }), 100),
            );
            ext.loseContext();
            setTimeout(() => done({ prevented, timedOut: true }), 3000);
          }),
      );
      assert.deepEqual(restored, { prevented: true, lost: false });
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
