// The notes editor in Debian's Chromium: a production build that talks to the
// stand-in's collaboration server, a Node client as the other collaborator.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { fakeDesktop, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";
import { connectCollab, waitFor } from "../../../../standin/src/collab/client.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");
const PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAGAAAAAwCAIAAABhdOiYAAAAf0lEQVR4nO3QMQqAMBREwZzLs3llIY29N4hICNmPA1u+YpnW+22Dte0PwgcIECBAgIIHqBrQeVyvAwQIECBAgAABAgQI0CzQalBAgAABKgW0+hAgQIAAAfox0Nce0G6g6j0gQIAAAQruAQGaBEo7lNYDAgQIEKDgHhAgQIB29g9xyPlPRNsQaQAAAABJRU5ErkJggg==";

async function main() {
  // The collaboration address is fixed at build time, so this build follows the stand-in's port.
  const suite = await startSuite({ folder: "dist-notes", build: true, sockets: true });
  const { standin, ui, browser } = suite;
  const collabUrl = `ws://127.0.0.1:${standin.port}/collaboration`;
  await mkdir(shots, { recursive: true });
  const student = standin.state.demo.student;
  const session = [...standin.state.sessions.values()].find(
    (s) => s.userId === student.id && !s.deletedAt && !s.isShared,
  );
  const room = session.id;
  const control = (method, path, body) =>
    fetch(`${standin.url}/__standin/collab${path}`, {
      method,
      headers: body ? { "Content-Type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    }).then((r) => r.json());
  const clients = [];
  const nodeClient = (name = room) => {
    const c = connectCollab({ url: collabUrl, name, token: standin.tokensFor(student.id).accessToken });
    clients.push(c);
    return c;
  };

  async function signedIn(context) {
    const page = await context.newPage();
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    return { page, problems };
  }
  async function newContext(theme = "light") {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, colorScheme: theme });
    await context.addInitScript(fakeDesktop);
    await context.addInitScript(withoutTour);
    return context;
  }
  const openNotes = async (page) => {
    await page.goto(`${ui.url}/session/${room}`);
    await until(page, () => !!document.querySelector(".note-editor-content"), null, "the notes editor");
  };
  const status = (page) => page.getByTestId("collab-status").getAttribute("data-status");
  const editorText = (page) => page.locator(".note-editor-content").innerText();

  try {
    await test("the session's notes show a collaborator's text and send typed text back", async () => {
      await control("POST", "/reset");
      const other = nodeClient();
      await other.synced;
      other.appendParagraph("From the Node client");
      const context = await newContext();
      const { page, problems } = await signedIn(context);
      await openNotes(page);
      await until(
        page,
        () => document.querySelector(".note-editor-content")?.textContent?.includes("From the Node client"),
        null,
        "remote text",
      );
      await until(
        page,
        () => document.querySelector('[data-testid="collab-status"]')?.getAttribute("data-status") === "connected",
        null,
        "Synced",
      );
      await page.locator(".note-editor-content p").last().click();
      await page.keyboard.press("End");
      await page.keyboard.type(" and back");
      await waitFor(() => other.text().includes("and back"), { what: "typed text at the Node client" });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("edits typed while the socket is dropped arrive after reconnecting", async () => {
      const other = nodeClient();
      await other.synced;
      const context = await newContext();
      const { page } = await signedIn(context);
      await openNotes(page);
      await until(
        page,
        () => document.querySelector('[data-testid="collab-status"]')?.getAttribute("data-status") === "connected",
        null,
        "Synced",
      );
      await control("PUT", "/refuse", { refuse: true });
      await control("POST", "/drop", { document: room });
      await until(
        page,
        () =>
          ["connecting", "disconnected"].includes(
            document.querySelector('[data-testid="collab-status"]')?.getAttribute("data-status"),
          ),
        null,
        "Connecting or Offline",
      );
      assert.match(await page.getByTestId("collab-status").innerText(), /Connecting\.\.\.|Offline/);
      await page.locator(".note-editor-content p").last().click();
      await page.keyboard.press("End");
      await page.keyboard.type(" typed offline");
      await control("PUT", "/refuse", { refuse: false });
      await waitFor(() => other.text().includes("typed offline"), {
        timeoutMs: 40_000,
        what: "offline text after reconnecting",
      });
      await context.close();
    });

    await test("two pages share edits through the window bridge while the server refuses them", async () => {
      await control("PUT", "/refuse", { refuse: true });
      const context = await newContext();
      const { page: a } = await signedIn(context);
      const b = await context.newPage();
      await openNotes(a);
      await b.goto(`${ui.url}/session/${room}`);
      await until(b, () => !!document.querySelector(".note-editor-content"), null, "the second editor");
      await a.locator(".note-editor-content p").last().click();
      await a.keyboard.press("End");
      await a.keyboard.type(" bridged");
      await until(
        b,
        () => document.querySelector(".note-editor-content")?.textContent?.includes("bridged"),
        null,
        "the bridged edit",
      );
      assert.notEqual(await status(b), "connected");
      await control("PUT", "/refuse", { refuse: false });
      await context.close();
    });

    await test("leaving asks only while edits are unsynced", async () => {
      const context = await newContext();
      const { page } = await signedIn(context);
      const home = () => page.getByRole("button", { name: "Home", exact: true }).first().click();
      const synced = () =>
        until(
          page,
          () => document.querySelector('[data-testid="collab-status"]')?.getAttribute("data-status") === "connected",
          null,
          "Synced",
        );
      await openNotes(page);
      await synced();
      await page.locator(".note-editor-content p").last().click();
      await page.keyboard.type(" synced");
      await waitFor(
        async () => (await control("GET", `/documents/${encodeURIComponent(room)}`)).data.default.includes("synced"),
        { what: "the edit on the server" },
      );
      await home();
      await until(page, () => location.pathname === "/dashboard", null, "left without asking");
      await openNotes(page);
      await synced();
      await control("PUT", "/refuse", { refuse: true });
      await control("POST", "/drop", { document: room });
      await page.locator(".note-editor-content p").last().click();
      await page.keyboard.type(" unsynced");
      await home();
      await until(
        page,
        () =>
          [...document.querySelectorAll("[role=alertdialog],[role=dialog]")].some((d) =>
            d.textContent.includes("Leave with unsynced notes?"),
          ),
        null,
        "the guard",
      );
      assert.notEqual(await page.evaluate(() => location.pathname), "/dashboard");
      await page.getByRole("button", { name: "Stay", exact: true }).click();
      assert.ok((await editorText(page)).includes("unsynced"), "staying keeps the edit");
      await control("PUT", "/refuse", { refuse: false });
      await context.close();
    });

    await test("a history pop the router did not start asks too, and Stay keeps the page and the edit", async () => {
      const context = await newContext();
      const { page } = await signedIn(context);
      const synced = () =>
        until(
          page,
          () => document.querySelector('[data-testid="collab-status"]')?.getAttribute("data-status") === "connected",
          null,
          "Synced",
        );
      // Dashboard, then the session page, both inside one document, as a user gets there.
      await openNotes(page);
      await synced();
      await page.getByRole("button", { name: "Home", exact: true }).first().click();
      await until(page, () => location.pathname === "/dashboard", null, "the dashboard");
      await page.evaluate(
        (id) => self.__TSR_ROUTER__.navigate({ to: "/session/$sessionId", params: { sessionId: id } }),
        room,
      );
      await until(page, () => !!document.querySelector(".note-editor-content"), null, "the notes editor");
      await synced();
      const notesPath = await page.evaluate(() => location.pathname);
      await control("PUT", "/refuse", { refuse: true });
      await control("POST", "/drop", { document: room });
      await page.locator(".note-editor-content p").last().click();
      await page.keyboard.type(" typed offline");
      await page.evaluate(() => history.back());
      await until(
        page,
        () =>
          [...document.querySelectorAll("[role=alertdialog],[role=dialog]")].some((d) =>
            d.textContent.includes("Leave with unsynced notes?"),
          ),
        null,
        "the guard",
      );
      await page.getByRole("button", { name: "Stay", exact: true }).click();
      await until(page, (path) => location.pathname === path, notesPath, "the notes page's address");
      await until(
        page,
        () =>
          !![...document.querySelectorAll(".note-editor-content")].find((e) => e.textContent.includes("typed offline")),
        null,
        "the notes page with the unsynced edit",
      );
      await page.screenshot({ path: join(shots, "notes-stay-after-history-back.png") });
      // The edit was kept, not lost: it reaches the server once it accepts again.
      await control("PUT", "/refuse", { refuse: false });
      await waitFor(
        async () =>
          (await control("GET", `/documents/${encodeURIComponent(room)}`)).data.default.includes("typed offline"),
        { what: "the kept edit on the server" },
      );
      await context.close();
    });

    for (const theme of ["light", "dark"]) {
      await test(`screenshots of the bars, a remote caret, a formula and a captioned picture (${theme})`, async () => {
        await control("PUT", `/documents/${encodeURIComponent(room)}`, {
          document: {
            type: "doc",
            content: [
              { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "Lecture 3: kinematics" }] },
              {
                type: "paragraph",
                content: [
                  { type: "text", text: "Velocity is " },
                  { type: "inlineMath", attrs: { latex: "v = \\frac{dx}{dt}" } },
                  { type: "text", text: ", and ", marks: [] },
                  {
                    type: "text",
                    text: "highlighted",
                    marks: [{ type: "highlight", attrs: { color: "var(--color-highlight-yellow)" } }],
                  },
                ],
              },
              { type: "blockMath", attrs: { latex: "x(t) = x_0 + v_0 t + \\tfrac12 a t^2" } },
              { type: "image", attrs: { src: PNG, alt: "A bar chart of speeds" } },
              { type: "paragraph", content: [{ type: "text", text: "Remote writer here" }] },
            ],
          },
        });
        const other = nodeClient();
        await other.synced;
        other.provider.setAwarenessField("user", { name: "Robin", color: "#e11d48" });
        const context = await newContext(theme);
        await context.addInitScript((t) => localStorage.setItem("cv-theme", t), theme);
        const { page } = await signedIn(context);
        await openNotes(page);
        await until(page, () => !!document.querySelector(".katex"), null, "a typeset formula");
        // The Node client's caret inside the last paragraph's text.
        other.placeCaretInLastParagraph(6);
        await until(page, () => !!document.querySelector(".collaboration-carets__caret"), null, "the remote caret");
        await page.screenshot({ path: join(shots, `notes-simple-${theme}.png`) });
        await page.getByRole("button", { name: "Advanced toolbar, off" }).click();
        await page.screenshot({ path: join(shots, `notes-advanced-${theme}.png`) });
        for (const step of ["200%", "50%"]) {
          await page.locator("#toolbar-zoom").click();
          await page.getByRole("option", { name: step, exact: true }).click();
          // The scaled page fills the visible width exactly and the area never scrolls sideways.
          const fits = await page.evaluate(() => {
            const area = document.querySelector('[data-testid="note-editor-area"]');
            const pageBox = area.querySelector(".note-editor-page").getBoundingClientRect();
            return getComputedStyle(area).overflowX === "hidden" && Math.abs(pageBox.width - area.clientWidth) <= 1;
          });
          assert.ok(fits, `no horizontal scrolling at ${step}`);
          await page.screenshot({ path: join(shots, `notes-zoom-${step.replace("%", "")}-${theme}.png`) });
        }
        await context.close();
      });
    }
  } finally {
    for (const c of clients) c.destroy();
    await suite.close();
  }
  finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
