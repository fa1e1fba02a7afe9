// Sharing folders in Debian's Chromium: the release build with the development
// sharing page beside it, the stand-in service behind the same origin.
import assert from "node:assert/strict";
import { zipSync } from "fflate";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import * as XLSX from "@e965/xlsx";
import {
  animationsSettled,
  sidePanelOpen,
  axeFindings,
  eventually,
  finish,
  signInThroughForm,
  startSuite,
  test,
  until,
  withoutTour,
} from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");

function inviteWorkbook(rows) {
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(
    book,
    XLSX.utils.aoa_to_sheet([["First Name", "Last Name", "Email Address"], ...rows]),
    "Users",
  );
  return Buffer.from(XLSX.write(book, { type: "buffer", bookType: "xlsx" }));
}

/** Counts the access requests in flight and keeps their cursors in order. */
function watchAccess(page) {
  const log = { cursors: [], inFlight: 0, maxInFlight: 0, writes: [] };
  const isAccess = (req) => /\/api\/self\/folders\/[^/]+\/access/.test(req.url());
  page.on("request", (req) => {
    if (!isAccess(req)) return;
    if (req.method() === "GET") {
      log.inFlight++;
      log.maxInFlight = Math.max(log.maxInFlight, log.inFlight);
      log.cursors.push(new URL(req.url()).searchParams.get("cursor"));
    } else log.writes.push({ method: req.method(), url: req.url(), body: req.postData() });
  });
  const done = (req) => isAccess(req) && req.method() === "GET" && log.inFlight--;
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return log;
}

// Opens the side panel's bulk invite, once the panel stands open.
async function openBulkInvite(page) {
  await sidePanelOpen(page);
  await page.getByRole("button", { name: "Bulk upload" }).click();
  await page.getByTestId("bulk-invite-dropzone").waitFor();
}

async function main() {
  const suite = await startSuite({ folder: "dist-library-sharing" });
  const { standin, ui, browser } = suite;
  const control = (path, body) =>
    fetch(`${standin.url}/__standin/${path}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(body),
    }).then((r) => r.json());
  await mkdir(shots, { recursive: true });

  async function signedIn(path, { colorScheme = "light" } = {}) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, colorScheme });
    await context.addInitScript(withoutTour);
    await context.addInitScript((scheme) => localStorage.setItem("cv-theme", scheme), colorScheme);
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (msg) => {
      if (msg.type() === "error" && /policy violation|Refused/.test(msg.text())) problems.push(msg.text());
    });
    await signInThroughForm(page, ui.url, DEMO_USERS.instructor.email, DEMO_PASSWORD_DEFAULT);
    await page.goto(`${ui.url}${path}`);
    await page.getByRole("heading", { name: "Sharing dialogs" }).waitFor();
    return { page, context, problems };
  }

  const seeded = await control("seed", { folders: 1, students: 2505, grants: 2500 });
  const bigFolder = seeded.data.folders[0];

  try {
    await test("an instructor shares a new folder with two students from the search and three from a spreadsheet", async () => {
      const { page, context, problems } = await signedIn("/library-sharing.html");
      await page.getByRole("button", { name: "Create shared folder" }).click();
      const dialog = page.getByTestId("create-folder-dialog");
      await dialog.waitFor();
      await sidePanelOpen(page);
      await page.getByLabel(/Folder name/).fill("Physics 101");
      const search = page.getByRole("combobox", { name: "Search for users..." });
      await search.fill("Student 02501");
      await page.getByRole("option", { name: "Select Student 02501" }).click();
      await search.fill("Student 02502");
      await page.getByRole("option", { name: "Select Student 02502" }).click();
      await page.getByRole("complementary", { name: "2 selected users" }).waitFor();
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "library-create-stage3.png") });

      await openBulkInvite(page);
      const bytes = inviteWorkbook([
        ["Ada", "Byron", "ada.byron@school.example"],
        ["Grace", "Hopper", " Grace.Hopper@School.example "],
        ["Alan", "Turing", "alan.turing@school.example"],
        ["", "Nameless", "nobody@school.example"],
      ]);
      // Dropped on the drop zone, as a user drags a file from the file manager.
      await page.evaluate(
        (data) => {
          const file = new File([new Uint8Array(data)], "students.xlsx");
          const transfer = new DataTransfer();
          transfer.items.add(file);
          const zone = document.querySelector("[data-testid=bulk-invite-dropzone]");
          zone.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
          zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
        },
        [...bytes],
      );
      await page.getByText("3 users ready").waitFor();
      await page.getByText("1 row skipped").waitFor();
      await page.screenshot({ path: join(shots, "library-bulk-preview.png") });
      await page.getByRole("button", { name: "Send 3 invites" }).click();
      await page.getByRole("heading", { name: "3 users invited successfully" }).waitFor();
      await page.screenshot({ path: join(shots, "library-bulk-results.png") });
      await page.getByRole("button", { name: "Continue" }).click();
      await page.getByRole("complementary", { name: "5 selected users" }).waitFor();
      await page.getByRole("button", { name: "Create", exact: true }).click();
      await page.getByText("Folder created").waitFor();

      const remoteId = await page.locator("[data-testid=created-folders] li").first().getAttribute("data-remote-id");
      const folder = standin.state.folders.get(remoteId);
      assert.equal(folder.title, "Physics 101");
      const emails = folder.members.map((m) => standin.state.users.get(m.userId).email).sort();
      assert.deepEqual(emails, [
        "ada.byron@school.example",
        "alan.turing@school.example",
        "grace.hopper@school.example",
        "student02501@seed.corvane.test",
        "student02502@seed.corvane.test",
      ]);

      // The sharing dialog of the new folder lists them.
      await page.goto(`${ui.url}/library-sharing.html?folder=${remoteId}`);
      await page.getByRole("button", { name: "Manage sharing" }).click();
      await page.getByRole("complementary", { name: "5 selected users" }).waitFor();
      await page.getByRole("button", { name: "Remove Grace Hopper" }).waitFor({ state: "attached" });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("the sharing dialogs in light and dark: no serious or critical accessibility finding", async () => {
      const found = [];
      for (const scheme of ["light", "dark"]) {
        const { page, context, problems } = await signedIn("/library-sharing.html", { colorScheme: scheme });
        await page.getByRole("button", { name: "Create shared folder" }).click();
        await page.getByTestId("create-folder-dialog").waitFor();
        await sidePanelOpen(page);
        await page.getByLabel(/Folder name/).fill("Optics");
        const search = page.getByRole("combobox", { name: "Search for users..." });
        await search.fill("Student 0250");
        await page.getByRole("option", { name: "Select Student 02501" }).waitFor();
        found.push(...(await axeFindings(page, `create dialog, results open (${scheme})`)));
        await page.getByRole("option", { name: "Select Student 02501" }).click();
        await search.fill("nobody at all");
        await page.getByRole("button", { name: "Add", exact: true }).waitFor();
        found.push(...(await axeFindings(page, `create dialog, no match with Add (${scheme})`)));
        await openBulkInvite(page);
        found.push(...(await axeFindings(page, `bulk invite drop zone (${scheme})`)));
        const rows = Array.from({ length: 14 }, (_, i) => [`Ada${i}`, "Byron", `ada${i}@school.example`]);
        await page.evaluate(
          (data) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(data)], "students.xlsx"));
            const zone = document.querySelector("[data-testid=bulk-invite-dropzone]");
            zone.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
            zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
          },
          [...inviteWorkbook([...rows, ["", "Nameless", "nobody@school.example"]])],
        );
        await page.getByText("14 users ready").waitFor();
        found.push(...(await axeFindings(page, `bulk preview (${scheme})`)));
        await context.close();

        const share = await signedIn(`/library-sharing.html?folder=${bigFolder}`, { colorScheme: scheme });
        await share.page.getByRole("button", { name: "Manage sharing" }).click();
        await share.page.getByRole("complementary", { name: /selected users/ }).waitFor();
        found.push(...(await axeFindings(share.page, `sharing panel (${scheme})`)));
        assert.deepEqual([...problems, ...share.problems], []);
        await share.context.close();
      }
      assert.deepEqual(found, []);
    });

    await test("a spreadsheet bomb is refused off the page's thread, with no long task on it", async () => {
      const { page, context } = await signedIn("/library-sharing.html");
      await page.getByRole("button", { name: "Create shared folder" }).click();
      await page.getByTestId("create-folder-dialog").waitFor();
      await openBulkInvite(page);
      // 100 MiB of zeros in about 100 KB, its headers claiming 1000 bytes.
      const bomb = zipSync({ "xl/worksheets/sheet1.xml": new Uint8Array(100 * 1024 * 1024) });
      const view = new DataView(bomb.buffer, bomb.byteOffset, bomb.byteLength);
      view.setUint32(22, 1000, true);
      let central = bomb.length - 4;
      while (central > 0 && view.getUint32(central, true) !== 0x02014b50) central--;
      view.setUint32(central + 24, 1000, true);
      await page.evaluate(() => {
        window.__longest = 0;
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
        }).observe({ type: "longtask", buffered: false });
      });
      await page.evaluate(
        (data) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([new Uint8Array(data)], "students.xlsx"));
          const zone = document.querySelector("[data-testid=bulk-invite-dropzone]");
          zone.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
          zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
        },
        [...bomb],
      );
      await page.getByText("Could not read the file.", { exact: false }).waitFor({ timeout: 60_000 });
      const longest = await page.evaluate(() => window.__longest);
      // Inflated on the page's thread it froze the window (1.4 s here, 15 s on a loaded machine); the worker leaves it free.
      console.log(`  the longest main-thread task while the bomb was read: ${Math.round(longest)} ms`);
      assert.ok(longest < 500, `the longest main-thread task took ${Math.round(longest)} ms`);
      await context.close();
    });

    await test("Manage sharing on a folder with 2,500 grants pages as the panel scrolls and saves only the difference", async () => {
      const { page, context, problems } = await signedIn(`/library-sharing.html?folder=${bigFolder}`);
      const access = watchAccess(page);
      await page.getByRole("button", { name: "Manage sharing" }).click();
      const panel = page.getByRole("complementary", { name: "2500 selected users" });
      await panel.waitFor();
      await animationsSettled(page);
      await page.screenshot({ path: join(shots, "library-share-stage3.png") });
      const scroller = panel.locator("div[tabindex='-1']");
      // Each scroll to the end asks for the next page; the next scroll waits until it is shown.
      const shown = () => page.evaluate(() => Number(/Showing (\d+) of/.exec(document.body.textContent)?.[1] ?? 0));
      for (let i = 0; i < 200 && access.cursors.length < 50; i++) {
        const before = await shown();
        await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
        if (before >= 2500) break;
        await eventually(async () => (await shown()) > before, `more than ${before} shown`);
      }
      await until(page, () => /Showing 2500 of 2500/.test(document.body.textContent), null, "every page");
      assert.equal(access.cursors.length, 50);
      assert.equal(access.cursors[0], null);
      assert.equal(new Set(access.cursors).size, 50, "each cursor asked once");
      assert.equal(access.maxInFlight, 1, "never two access pages at once");

      // The panel draws only the rows near its view, however long the list.
      const drawn = await scroller.evaluate((el) => el.querySelectorAll("tbody tr[data-index]").length);
      assert.ok(drawn > 5 && drawn < 100, `${drawn} rows drawn of 2500`);
      await scroller.evaluate((el) => (el.scrollTop = 0));
      for (const n of ["00001", "00002", "00003"])
        await page.getByRole("button", { name: `Remove Student ${n}` }).click({ force: true });
      const search = page.getByRole("combobox", { name: "Search for users..." });
      await search.fill("Student 02503");
      await page.getByRole("option", { name: "Select Student 02503" }).click();
      await search.fill("Student 02504");
      await page.getByRole("option", { name: "Select Student 02504" }).click();
      await page.getByRole("complementary", { name: "2499 selected users" }).waitFor();
      await page.getByRole("button", { name: "Save" }).click();
      await page.getByText("Sharing updated").waitFor();

      const grants = access.writes.filter((w) => w.method === "POST");
      const revokes = access.writes.filter((w) => w.method === "DELETE");
      assert.equal(grants.length, 1);
      assert.equal(JSON.parse(grants[0].body).grants.length, 2);
      assert.equal(revokes.length, 3);
      assert.ok(access.writes.indexOf(grants[0]) < access.writes.indexOf(revokes[0]), "the grant goes first");
      assert.equal(standin.state.folders.get(bigFolder).members.length, 2499);
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    await suite.close();
  }
  finish();
}

await main();
