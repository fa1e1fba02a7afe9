// The library pages in Debian's Chromium: a production build, the stand-in
// behind the same origin, one shared folder seen by its owner, an author and a
// viewer, a drag-and-drop move, a search with a late first answer, and the archive.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  animationsSettled,
  axeFindings,
  finish,
  pageCaughtUp,
  sidePanelOpen,
  signInThroughForm,
  startSuite,
  test,
  until,
  withoutTour,
} from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens", "library-pages");
const MENTOR = { email: "mentor@demo.corvane.test" };

async function main() {
  const suite = await startSuite({ folder: "dist-library-pages" });
  const { standin, ui, browser } = suite;
  const control = (path, body, method = "POST") =>
    fetch(`${standin.url}/__standin/${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((r) => r.json());
  const requests = async (path) => (await control(`requests?path=${encodeURIComponent(path)}`, undefined, "GET")).data;
  await mkdir(shots, { recursive: true });

  async function signedIn(who, { width = 1280, height = 800, colorScheme = "light" } = {}) {
    const context = await browser.newContext({ viewport: { width, height }, colorScheme });
    await context.addInitScript(withoutTour);
    await context.addInitScript((scheme) => localStorage.setItem("cv-theme", scheme), colorScheme);
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation/.test(msg.text())) problems.push(msg.text());
    });
    await signInThroughForm(page, ui.url, who.email, DEMO_PASSWORD_DEFAULT);
    await until(page, () => !!document.querySelector("[data-tour=record-button]"), null, "the dashboard's tiles");
    return { page, context, problems };
  }
  const go = async (page, path) => {
    await page.evaluate((to) => {
      history.pushState(history.state, "", to);
      dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
    }, path);
  };

  // Nine sessions of the instructor: three outside folders, three in a shared folder, three in another.
  await control("seed", { folders: 2, sessions: 9 });

  try {
    await test("one shared folder: the owner, an author and a viewer each see their own rights", async () => {
      const folderPath = async (page) => {
        await go(page, "/dashboard");
        const row = page.getByRole("row", { name: "Mechanics lectures folder" });
        await row.waitFor();
        await row.click();
        await until(page, () => location.pathname.startsWith("/folder/"), null, "the folder page");
        await page.getByRole("heading", { name: "Mechanics lectures" }).waitFor();
      };
      const bar = async (page) =>
        page.evaluate(() =>
          [...document.querySelectorAll('[data-slot="folder-actions"] button')].map((b) => b.textContent.trim()),
        );

      const owner = await signedIn(DEMO_USERS.instructor);
      await folderPath(owner.page);
      assert.deepEqual(await bar(owner.page), [
        "Kestrum Recording",
        "Record locally",
        "Manage sharing",
        "Manage collaborators",
        "Stop sharing",
      ]);
      assert.ok((await owner.page.locator("tbody input[type=checkbox]").count()) > 0);
      await owner.context.close();

      const author = await signedIn(MENTOR);
      await folderPath(author.page);
      assert.deepEqual(await bar(author.page), ["Kestrum Recording", "Record locally", "Manage sharing"]);
      await author.context.close();

      const viewer = await signedIn(DEMO_USERS.student);
      await folderPath(viewer.page);
      assert.deepEqual(await bar(viewer.page), []);
      assert.equal(await viewer.page.locator("table input[type=checkbox]").count(), 0);
      await viewer.page.getByRole("button", { name: "More options for 'Lecture 1: Motion'" }).click();
      const entries = await viewer.page.evaluate(() =>
        [...document.querySelectorAll('[data-slot="session-actions-menu"] button')].map((b) => b.textContent.trim()),
      );
      assert.ok(entries.includes("Open"), entries.join(", "));
      assert.ok(!entries.some((e) => /Rename|Archive|Remove/.test(e)), entries.join(", "));
      await viewer.context.close();
    });

    await test("the owner drags three selected sessions onto a folder: one toast, three moves, then the counts", async () => {
      const { page, context, problems } = await signedIn(DEMO_USERS.instructor);
      // The three sessions go back where they were afterwards: the checks after this one read the
      // instructor's own unfiled sessions.
      const moved = ["Seeded session 00003", "Seeded session 00006", "Seeded session 00009"];
      const where = [...standin.state.sessions.values()]
        .filter((x) => moved.includes(x.title))
        .map((x) => [x, x.folderId]);
      try {
        const target = page.getByRole("row", { name: "Seeded folder 0002 folder" });
        await target.waitFor();
        const before = await target.textContent();
        assert.match(before, /3 sessions/);
        for (const title of moved) {
          await page.getByRole("checkbox", { name: `Select session '${title}'` }).check();
        }
        await control("requests", undefined, "DELETE");
        const source = page.getByRole("row", { name: /Seeded session 00006/ });
        await source.hover();
        const handle = source.locator('[data-slot="drag-handle"]');
        await until(
          page,
          () => {
            const h = [...document.querySelectorAll('[data-slot="drag-handle"]')].find((e) =>
              e.closest("tr")?.getAttribute("aria-label")?.startsWith("Seeded session 00006"),
            );
            return !!h && h.getBoundingClientRect().width > 0;
          },
          null,
          "the drag handle",
        );
        // It grows in on the hover: a drag begun while it grows can miss it and find the row's text.
        await animationsSettled(page);
        await handle.dragTo(target);
        await page.getByText("Moved 3 sessions to folder").waitFor();
        await until(
          page,
          () => document.querySelector('[aria-label="Seeded folder 0002 folder"]')?.textContent?.includes("6 sessions"),
          null,
          "the new count",
        );
        const log = (await requests("*")).map((r) => `${r.method} ${r.path}`);
        const puts = log.filter((l) => /^PUT \/self\/sessions\//.test(l));
        assert.equal(puts.length, 3, log.join("\n"));
        const lastPut = log.lastIndexOf(puts.at(-1));
        assert.ok(
          log.slice(lastPut + 1).some((l) => l === "GET /self/folders/list"),
          `the counts refresh after the moves:\n${log.join("\n")}`,
        );
        assert.deepEqual(problems, []);
        await context.close();
      } finally {
        for (const [x, folderId] of where) x.folderId = folderId;
      }
    });

    await test("a search whose first answer comes late shows only the later query's results", async () => {
      const { page, context } = await signedIn(DEMO_USERS.student);
      await control("rules", { method: "GET", path: "/self/sessions/list", query: { search: "New" }, delayMs: 1500 });
      const box = page
        .getByRole("combobox", { name: "Search folders and sessions" })
        .or(page.getByRole("searchbox", { name: "Search folders and sessions" }));
      const asked = (search) => (r) =>
        r.url().includes("/self/sessions/list") && new URL(r.url()).searchParams.get("search") === search;
      const lateRequest = page.waitForRequest(asked("New"), { timeout: 30_000 });
      await box.first().fill("New");
      // The late query is on its way before the next one is typed.
      const late = await lateRequest;
      const laterRequest = page.waitForRequest(asked("Vectors"), { timeout: 30_000 });
      await box.first().fill("Vectors");
      // Both answered (or the late one dropped by the page), and the page has caught up with them.
      for (const request of [await laterRequest, late]) await (await request.response())?.finished();
      await pageCaughtUp(page);
      const rows = await page.evaluate(() =>
        [...document.querySelectorAll('[data-tour="sessions-table"] tbody tr')].map((r) =>
          r.getAttribute("aria-label"),
        ),
      );
      assert.ok(
        rows.every((r) => !r || !/Newton/.test(r)),
        `the late "New" answer was dropped: ${rows.join(" | ")}`,
      );
      await context.close();
    });

    await test("archive and restore a session round trip", async () => {
      const { page, context, problems } = await signedIn(DEMO_USERS.student);
      const row = page.locator('[data-tour="sessions-table"] tbody tr').first();
      const title = (await row.getAttribute("aria-label")).split(",")[0];
      await row.getByRole("button", { name: /^More options for/ }).click();
      await page.locator('[data-slot="session-actions-menu"]').getByRole("button", { name: "Archive" }).click();
      await page.getByText("Session archived").waitFor();
      await go(page, "/archive");
      await page.getByRole("button", { name: `Restore session '${title}'` }).click();
      await page.getByText("Session restored").waitFor();
      await go(page, "/dashboard");
      await page.locator('[data-tour="sessions-table"] tbody tr', { hasText: title }).first().waitFor();
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a failed or malformed list answer reads as a failure with a retry, never as an empty account", async () => {
      const cut = { path: "/self/sessions/list", status: 200, rawBody: '{"status":"success","data":[{"id":' };
      const gateway = { path: "/self/sessions/list", status: 502, rawBody: "<html><body>Bad gateway</body></html>" };
      const shapeless = { path: "/self/folders/list", status: 200, body: { status: "success", data: { folders: 7 } } };
      // Where to go, what fails, and the part of the page that must not read as empty.
      const cases = [
        ["/sessions", cut, null],
        ["/sessions", gateway, null],
        ["/dashboard", gateway, "My sessions"],
        ["/folders", shapeless, null],
        ["/dashboard", shapeless, "My folders"],
        ["/archive", gateway, null],
      ];
      for (const [path, rule, region] of cases) {
        // A fresh sign-in each time: a failed refresh of a list already shown keeps that list.
        await control("rules", { method: "GET", times: "always", ...rule });
        const { page, context } = await signedIn(DEMO_USERS.instructor);
        await go(page, path);
        // The dashboard's own failure must be gone before the page's is looked for.
        if (path !== "/dashboard") await page.locator("[data-tour=record-button]").waitFor({ state: "detached" });
        const scope = region ? page.getByRole("region", { name: region, exact: true }) : page.locator("main");
        const alert = scope.getByRole("alert").filter({ hasText: "This list could not be loaded" }).first();
        await alert.waitFor();
        const text = await scope.innerText();
        assert.doesNotMatch(text, /No sessions yet|No folders created|Archive is empty/, `${path} ${rule.path}`);
        await control("rules", undefined, "DELETE");
        await alert
          .getByRole("button", { name: "Try again" })
          .click({ timeout: 10_000 })
          .catch((e) => {
            throw new Error(`${path} ${rule.path}: ${e.message}`);
          });
        await alert.waitFor({ state: "detached" });
        await context.close();
      }
    });

    await test("the folder name column keeps a readable width in French and English at 1280 and 1024 px", async () => {
      for (const language of ["fr-FR", "en-US"]) {
        for (const [width, height] of [
          [1280, 800],
          [1024, 768],
        ]) {
          const context = await browser.newContext({ viewport: { width, height } });
          await context.addInitScript(withoutTour);
          await context.addInitScript(
            (lang) => localStorage.setItem("cv-ui", JSON.stringify({ state: { displayLanguage: lang }, version: 0 })),
            language,
          );
          const page = await context.newPage();
          // The form's own labels are French here: signed in through its fields and submit button.
          await page.goto(`${ui.url}/login`);
          await page.locator("#email").fill(DEMO_USERS.instructor.email);
          await page.locator("#password").fill(DEMO_PASSWORD_DEFAULT);
          await page.locator("form button[type=submit]").click();
          await until(page, () => !!document.querySelector("[data-tour=record-button]"), null, "the dashboard");
          // The folder tables: the dashboard's two folder sections, and the two folder pages.
          const folderRows = (path) =>
            path === "/dashboard"
              ? "[data-tour=folders-section] tbody tr[aria-label], [data-tour=shared-folders-section] tbody tr[aria-label]"
              : "tbody tr[aria-label]";
          for (const path of ["/dashboard", "/shared-folders", "/folders"]) {
            await go(page, path);
            await page.locator(folderRows(path)).first().waitFor();
            await animationsSettled(page);
            // The list may draw again after its first rows (a refetch): read it once rows stand.
            const readShape = () =>
              page.evaluate((selector) => {
                const rows = [...document.querySelectorAll(selector)].filter((r) => r.offsetParent);
                return rows.map((r) => {
                  const name = r.querySelector("td:nth-child(2)").getBoundingClientRect();
                  const table = r.closest("table").getBoundingClientRect();
                  const box = r.closest("table").parentElement.getBoundingClientRect();
                  return { label: r.getAttribute("aria-label"), name: name.width, overflow: table.right - box.right };
                });
              }, folderRows(path));
            let shape = await readShape();
            for (let tries = 0; shape.length === 0 && tries < 50; tries++) {
              await page.locator(folderRows(path)).first().waitFor();
              shape = await readShape();
            }
            assert.ok(shape.length > 0, `${path}: folder rows`);
            for (const r of shape) {
              assert.ok(
                r.name >= 150,
                `${language} ${width}px ${path}: "${r.label}" has a ${Math.round(r.name)} px name`,
              );
              assert.ok(r.overflow <= 1, `${language} ${width}px ${path}: the table overflows by ${r.overflow} px`);
            }
            if (width === 1280) await page.screenshot({ path: join(shots, `names-${path.slice(1)}-${language}.png`) });
          }
          await context.close();
        }
      }
    });

    await test("the folder page's and archive's column headers stand apart in French and English at 1280 and 1024 px", async () => {
      // Something in the archive: one folder and one session of the instructor.
      const instructorId = standin.state.demo.instructor.id;
      const archivedAt = new Date().toISOString();
      const archivedSession = [...standin.state.sessions.values()].find(
        (x) => x.userId === instructorId && !x.deletedAt && !x.archivedAt && x.title.startsWith("Seeded session"),
      );
      archivedSession.archivedAt = archivedAt;
      const archivedFolder = [...standin.state.folders.values()].find((f) => f.title === "Seeded folder 0002");
      archivedFolder.archivedAt = archivedAt;
      try {
        for (const language of ["fr-FR", "en-US"]) {
          for (const [width, height] of [
            [1280, 800],
            [1024, 768],
          ]) {
            const context = await browser.newContext({ viewport: { width, height } });
            await context.addInitScript(withoutTour);
            await context.addInitScript(
              (lang) => localStorage.setItem("cv-ui", JSON.stringify({ state: { displayLanguage: lang }, version: 0 })),
              language,
            );
            const page = await context.newPage();
            await page.goto(`${ui.url}/login`);
            await page.locator("#email").fill(DEMO_USERS.instructor.email);
            await page.locator("#password").fill(DEMO_PASSWORD_DEFAULT);
            await page.locator("form button[type=submit]").click();
            await until(page, () => !!document.querySelector("[data-tour=record-button]"), null, "the dashboard");
            const lectures = [...standin.state.folders.values()].find((f) => f.title === "Mechanics lectures");
            for (const [name, path, table] of [
              ["folder", `/folder/${lectures.id}`, "table:not([data-tour])"],
              ["archive", "/archive", "table[data-tour=archive-list]"],
            ]) {
              await go(page, path);
              await until(page, (p) => location.pathname === p, path, path);
              // The page that was there may still stand while the new one loads: its own
              // headers drawn, not the last page's rows.
              if (name === "folder") await page.getByRole("heading", { name: "Mechanics lectures" }).waitFor();
              await page.locator(`${table} tbody tr[aria-label]`).first().waitFor();
              await page.waitForFunction(
                (table) =>
                  [...document.querySelectorAll(`${table} thead th`)].filter(
                    (th) => th.offsetParent && th.textContent.trim(),
                  ).length >= 3,
                table,
              );
              await animationsSettled(page);
              // Each shown header's text and where it ends up: the text must fit its own
              // cell and keep a gap to the next one's.
              const heads = await page.evaluate(
                (table) =>
                  [...document.querySelectorAll(`${table} thead th`)]
                    .filter((th) => th.offsetParent && th.textContent.trim())
                    .map((th) => {
                      // Where the header's words are drawn: its text nodes, not the boxes around them.
                      const walker = document.createTreeWalker(th, NodeFilter.SHOW_TEXT);
                      let left = Infinity;
                      let right = -Infinity;
                      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                        if (!node.textContent.trim()) continue;
                        const range = document.createRange();
                        range.selectNodeContents(node);
                        const r = range.getBoundingClientRect();
                        left = Math.min(left, r.left);
                        right = Math.max(right, r.right);
                      }
                      const cell = th.getBoundingClientRect();
                      return { text: th.textContent.trim(), left, right, cellRight: cell.right };
                    }),
                table,
              );
              assert.ok(heads.length >= 3, `${path}: ${heads.length} headers`);
              const where = `${language} ${width}px ${name}`;
              for (const [i, h] of heads.entries()) {
                assert.ok(h.right <= h.cellRight + 0.5, `${where}: "${h.text}" runs out of its cell`);
                const next = heads[i + 1];
                if (next)
                  assert.ok(
                    next.left - h.right >= 8,
                    `${where}: "${h.text}" and "${next.text}" are ${Math.round(next.left - h.right)} px apart`,
                  );
              }
              const overflow = await page.evaluate((selector) => {
                const t = document.querySelector(selector);
                return t.getBoundingClientRect().right - t.parentElement.getBoundingClientRect().right;
              }, table);
              assert.ok(overflow <= 1, `${where}: the table overflows by ${overflow} px`);
              if (width === 1280) await page.screenshot({ path: join(shots, `headers-${name}-${language}.png`) });
            }
            await context.close();
          }
        }
      } finally {
        archivedSession.archivedAt = null;
        archivedFolder.archivedAt = null;
      }
    });

    await test("every library page and dialog, light and dark: no serious or critical accessibility finding", async () => {
      const found = [];
      const lectures = [...standin.state.folders.values()].find((f) => f.title === "Mechanics lectures");
      for (const scheme of ["light", "dark"]) {
        const { page, context, problems } = await signedIn(DEMO_USERS.instructor, { colorScheme: scheme });
        for (const path of ["/dashboard", "/folders", "/shared-folders", "/sessions", "/archive", "/recovery"]) {
          await go(page, path);
          await until(page, (p) => location.pathname === p, path, path);
          await page.locator("table tbody tr, [role=alert], h1, h2").first().waitFor();
          // A toast fading out blends with the page; axe would judge that mix.
          await page.locator("[data-sonner-toast]").first().waitFor({ state: "detached" });
          found.push(...(await axeFindings(page, `${path} (${scheme})`)));
        }
        await go(page, `/folder/${lectures.id}`);
        await page.getByRole("heading", { name: "Mechanics lectures" }).waitFor();
        await page.locator("table tbody tr[aria-label]").first().waitFor();
        found.push(...(await axeFindings(page, `folder page (${scheme})`)));
        // A row's menu and the dialogs it opens: Rename here, Move on the sessions page; then
        // back to the folder page for its sharing dialogs.
        for (const [path, entry] of [
          [null, "Rename"],
          ["/sessions", "Move"],
        ]) {
          if (path) await go(page, path);
          const row = page.locator("table tbody tr[aria-label]").first();
          await row.waitFor();
          await row.hover();
          await row.getByRole("button", { name: /^More options for/ }).click({ force: true });
          const menu = page.locator('[data-slot="session-actions-menu"]');
          await menu.waitFor();
          found.push(...(await axeFindings(page, `session menu, ${path ?? "folder page"} (${scheme})`)));
          await menu.getByRole("button", { name: entry, exact: true }).click();
          await page.locator("[data-slot=dialog-content]").waitFor();
          found.push(...(await axeFindings(page, `${entry} dialog (${scheme})`)));
          await page.keyboard.press("Escape");
          await page.locator("[data-slot=dialog-content]").waitFor({ state: "detached" });
        }
        await go(page, `/folder/${lectures.id}`);
        await page.getByRole("heading", { name: "Mechanics lectures" }).waitFor();
        for (const [button, panel] of [
          ["Manage sharing", /selected users?$/],
          ["Manage collaborators", /selected collaborators?$/],
        ]) {
          await page.getByRole("button", { name: button }).click();
          await page.getByRole("complementary", { name: panel }).waitFor();
          found.push(...(await axeFindings(page, `${button} (${scheme})`)));
          await page.keyboard.press("Escape");
          await page.locator("[data-slot=dialog-content]").waitFor({ state: "detached" });
        }
        await go(page, "/dashboard");
        await page.locator("[data-tour=new-folder-button]").click();
        await page.locator("[data-slot=dialog-content]").waitFor();
        found.push(...(await axeFindings(page, `create folder (${scheme})`)));
        await page.getByRole("switch").click();
        await sidePanelOpen(page);
        await page.getByRole("combobox", { name: "Search for users..." }).click();
        await page.getByRole("listbox").waitFor();
        found.push(...(await axeFindings(page, `create folder, sharing on (${scheme})`)));
        await page.keyboard.press("Escape");
        await page.keyboard.press("Escape");
        assert.deepEqual(problems, []);
        await context.close();
      }
      assert.deepEqual(found, []);
    });

    await test("every page at 1280 and 450 px, light and dark", async () => {
      const pages = [
        ["dashboard", "/dashboard"],
        ["folders", "/folders"],
        ["shared-folders", "/shared-folders"],
        ["sessions", "/sessions"],
        ["archive", "/archive"],
        ["profile", "/profile"],
      ];
      for (const scheme of ["light", "dark"]) {
        for (const width of [1280, 450]) {
          const { page, context, problems } = await signedIn(DEMO_USERS.instructor, {
            width,
            height: 800,
            colorScheme: scheme,
          });
          for (const [name, path] of pages) {
            await go(page, path);
            await animationsSettled(page);
            await page.screenshot({ path: join(shots, `${name}-${width}-${scheme}.png`) });
          }
          await go(page, "/dashboard");
          await page
            .getByRole("row", { name: "Mechanics lectures folder" })
            .or(page.getByRole("button", { name: /Shared folders/ }))
            .first()
            .waitFor();
          if (width > 450) {
            await page.getByRole("row", { name: "Mechanics lectures folder" }).click();
            await page.getByRole("heading", { name: "Mechanics lectures" }).waitFor();
            await animationsSettled(page);
            await page.screenshot({ path: join(shots, `folder-${width}-${scheme}.png`) });
          }
          assert.deepEqual(problems, []);
          await context.close();
        }
      }
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
