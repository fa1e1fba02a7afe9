// Notes exports in Debian's Chromium on a production build: the shell path
// through a fake save dialog whose written bytes the document readers open,
// and the browser path's print window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { fakeDesktop, finish, signInThroughForm, startSuite, test, until, withoutTour } from "./harness.mjs";
import { DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../standin/src/index.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const shots = join(web, "test-results", "screens");
const PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAGAAAAAwCAIAAABhdOiYAAAAf0lEQVR4nO3QMQqAMBREwZzLs3llIY29N4hICNmPA1u+YpnW+22Dte0PwgcIECBAgIIHqBrQeVyvAwQIECBAgAABAgQI0CzQalBAgAABKgW0+hAgQIAAAfox0Nce0G6g6j0gQIAAAQruAQGaBEo7lNYDAgQIEKDgHhAgQIB29g9xyPlPRNsQaQAAAABJRU5ErkJggg==";
const GIF = "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
// What the notes hold: a heading, math, a picture with alt text, one without, one the PDF cannot embed, a list, code.
const NOTES_HTML = [
  "<h1>Cell biology</h1>",
  '<p>The area is <span data-type="inline-math" data-latex="x^2"></span> square units.</p>',
  '<div data-type="block-math" data-latex="\\int_0^1 f(x)\\,dx"></div>',
  `<img src="${PNG}" alt="Graph of f">`,
  `<img src="${GIF}" alt="Animated loop">`,
  "<ol><li><p>Nucleus</p></li><li><p>Membrane</p></li></ol>",
  "<pre><code>let cells = 3;</code></pre>",
  // Characters beyond Roboto: the PDF draws them in the fallback faces, fetched from the build's assets.
  "<p>Ærøskøbing – 東京 – Ελληνικά – Привет</p>",
  '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><label><input type="checkbox" checked="checked"><span></span></label><div><p>Stain the slide</p></div></li></ul>',
].join("");

/** The shell's save dialog answers `__savePath`; writes land in `__savedFiles`, refused outside the user's folders. */
function fakeSaving() {
  window.__savedFiles = [];
  window.__savePath = null;
  window.__dialogs = [];
  const base = window.__CORVANE__;
  const allowed = /^\/home\/student\/(Downloads|Documents|Desktop)\//;
  window.__CORVANE__ = {
    ...base,
    async invoke(cmd, args) {
      if (cmd === "plugin:dialog|save") {
        window.__dialogs.push(args.options);
        return window.__savePath;
      }
      if (cmd === "plugin:fs|write_file") {
        if (!allowed.test(args.path)) throw "path is outside the permitted folders";
        window.__savedFiles.push({ path: args.path, base64: args.dataBase64 });
        return null;
      }
      return base.invoke(cmd, args);
    },
  };
}

/** Prints are recorded instead of opening the print dialog; the window stays for a screenshot. */
function recordPrints() {
  window.__prints = [];
  const open = window.open.bind(window);
  window.open = (...args) => {
    const win = open(...args);
    if (win) {
      win.print = () =>
        window.__prints.push({ title: win.document.title, html: win.document.documentElement.outerHTML });
      win.close = () => window.__prints.push({ closed: true });
    }
    return win;
  };
}

async function main() {
  // The collaboration address is fixed at build time, so this build follows the stand-in's port.
  const suite = await startSuite({ folder: "dist-exports", build: true, sockets: true });
  const { standin, ui, browser } = suite;
  await mkdir(shots, { recursive: true });
  const out = await mkdtemp(join(tmpdir(), "cv-exports-"));
  const student = standin.state.demo.student;
  const session = [...standin.state.sessions.values()].find(
    (s) => s.userId === student.id && !s.deletedAt && !s.isShared,
  );
  const contexts = [];

  async function openNotes({ desktop }) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    contexts.push(context);
    if (desktop) {
      await context.addInitScript(fakeDesktop);
      await context.addInitScript(fakeSaving);
    }
    await context.addInitScript(recordPrints);
    await context.addInitScript(withoutTour);
    const page = await context.newPage();
    const scripts = [];
    page.on("response", async (res) => {
      if (res.url().endsWith(".js")) scripts.push({ url: res.url(), body: await res.text().catch(() => "") });
    });
    const problems = await signInThroughForm(page, ui.url, DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT);
    page.on("console", (m) => m.type() === "error" && problems.push(`console: ${m.text()}`));
    await page.goto(`${ui.url}/session/${session.id}`);
    try {
      await until(page, () => !!document.querySelector(".note-editor-content"), null, "the notes editor");
    } catch (error) {
      await page.screenshot({ path: join(shots, "exports-no-editor.png") });
      throw new Error(`${error.message} (problems: ${problems.join("; ")})`);
    }
    return { context, page, problems, scripts };
  }

  /** Puts HTML into the notes as a paste would. */
  async function pasteNotes(page, html) {
    await page.locator(".note-editor-content").click();
    await page.evaluate((h) => {
      const target = document.querySelector(".note-editor-content");
      const data = new DataTransfer();
      data.setData("text/html", h);
      data.setData("text/plain", "notes");
      target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, html);
    await until(page, () => !!document.querySelector(".note-editor-content h1"), null, "the pasted notes");
  }

  async function download(page, entry) {
    await page.getByRole("button", { name: "Download notes" }).click();
    await page.getByRole("menuitem", { name: entry }).click();
  }

  // Records the download button's busy states, so that a test can wait for an export to have
  // run to its end before checking what it left (nothing, for a cancelled or blocked one).
  const watchExport = (page) =>
    page.getByRole("button", { name: "Download notes" }).evaluate((button) => {
      window.__exportBusy = [button.getAttribute("aria-busy")];
      new MutationObserver(() => window.__exportBusy.push(button.getAttribute("aria-busy"))).observe(button, {
        attributes: true,
        attributeFilter: ["aria-busy"],
      });
    });
  const exportEnded = (page) =>
    until(
      page,
      () => window.__exportBusy.includes("true") && window.__exportBusy.at(-1) === "false",
      null,
      "the export to end",
    );

  const saved = async (page, count) => {
    await until(page, (n) => window.__savedFiles.length >= n, count, `${count} saved file(s)`);
    const files = await page.evaluate(() => window.__savedFiles);
    return files.map((f) => ({ path: f.path, bytes: Buffer.from(f.base64, "base64") }));
  };
  // The writer's bundle and its fonts name the font files; the converter names its own options.
  const writerChunks = (scripts) =>
    scripts.filter((s) => s.body.includes("Roboto-Regular.ttf") || s.body.includes("imagesByReference"));

  try {
    await test("notes as PDF pass the save dialog with Roboto embedded, math as text, and the GIF stripped", async () => {
      const { context, page, problems, scripts } = await openNotes({ desktop: true });
      await pasteNotes(page, NOTES_HTML);
      // The main files hold no PDF writer, converter or fonts.
      assert.deepEqual(
        writerChunks(scripts).map((s) => s.url),
        [],
      );
      await page.evaluate(() => (window.__savePath = "/home/student/Documents/Cells.pdf"));
      await download(page, "Download as PDF");
      const [pdf] = await saved(page, 1);
      assert.equal(pdf.path, "/home/student/Documents/Cells.pdf");
      const dialogs = await page.evaluate(() => window.__dialogs);
      assert.deepEqual(dialogs, [
        { defaultPath: `${session.title}.pdf`, filters: [{ name: "PDF", extensions: ["pdf"] }] },
      ]);
      assert.ok(writerChunks(scripts).length >= 2, "the writer, its fonts and the converter load with the first PDF");
      const file = join(out, "notes.pdf");
      await writeFile(file, pdf.bytes);
      const fonts = execFileSync("pdffonts", [file]).toString();
      assert.match(fonts, /\+Roboto-Regular\s+CID TrueType\s+\S+\s+yes/);
      assert.match(fonts, /^Courier\s+Type 1/m);
      assert.match(fonts, /\+NotoSansCJKsc-Regular\s.*\syes\s+yes\s/);
      const text = execFileSync("pdftotext", ["-layout", file, "-"]).toString();
      assert.match(text, /The area is \$x\^2\$ square units\./);
      assert.match(text, /\$\$\\int_0\^1 f\(x\)\\,dx\$\$/);
      for (const caption of [
        "Graph of f",
        "Animated loop",
        "1. Nucleus",
        "let cells = 3;",
        "Ærøskøbing – 東京 – Ελληνικά – Привет",
        "☑ Stain the slide",
      ])
        assert.ok(text.includes(caption), caption);
      const images = execFileSync("pdfimages", ["-list", file]).toString().trim().split("\n").slice(2);
      assert.equal(images.length, 1, "only the PNG is embedded");
      assert.match(execFileSync("pdfinfo", [file]).toString(), new RegExp(`^Title:\\s+${session.title}$`, "m"));
      execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", file, join(shots, "exports-notes-pdf")]);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("notes as DOCX open in python-docx and LibreOffice; a refused folder shows the save-location toast", async () => {
      const { context, page, problems } = await openNotes({ desktop: true });
      await until(
        page,
        () => !!document.querySelector(".note-editor-content h1"),
        null,
        "the notes from the first test",
      );
      await page.evaluate(() => (window.__savePath = "/home/student/Documents/Cells - Notes.docx"));
      await download(page, "Download as Word (DOCX)");
      const [docx] = await saved(page, 1);
      const file = join(out, "notes.docx");
      await writeFile(file, docx.bytes);
      const script =
        "import docx,sys,json; d=docx.Document(sys.argv[1]); print(json.dumps([[p.style.name,p.text] for p in d.paragraphs]))";
      const paragraphs = JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, file]).toString());
      assert.deepEqual(paragraphs.slice(0, 3), [
        ["Heading 1", "Cell biology"],
        ["Normal", "The area is $x^2$ square units."],
        ["Normal", "$$\\int_0^1 f(x)\\,dx$$"],
      ]);
      assert.ok(paragraphs.some(([, t]) => t === "[Alt text]: Graph of f"));
      assert.ok(paragraphs.some(([s, t]) => s === "List Paragraph" && t === "Membrane"));
      assert.ok(paragraphs.some(([s, t]) => s === "List Paragraph" && t === "☑ Stain the slide"));
      // LibreOffice lays the document out as Word would; its first page is kept as a picture.
      execFileSync(
        "soffice",
        [
          "--headless",
          `-env:UserInstallation=file://${out}/lo`,
          "--convert-to",
          "pdf",
          "--outdir",
          join(out, "lo-pdf"),
          file,
        ],
        { stdio: "ignore" },
      );
      execFileSync("pdftoppm", [
        "-png",
        "-r",
        "60",
        "-f",
        "1",
        "-l",
        "1",
        join(out, "lo-pdf", "notes.pdf"),
        join(shots, "exports-notes-docx"),
      ]);

      await page.evaluate(() => (window.__savePath = "/etc/Cells - Notes.docx"));
      await download(page, "Download as Word (DOCX)");
      await until(page, () => document.body.innerText.includes("Couldn't save there"), null, "the refusal toast");
      assert.equal(await page.evaluate(() => window.__savedFiles.length), 1, "nothing more was written");
      await page.screenshot({ path: join(shots, "exports-refused.png") });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a cancelled save dialog writes nothing and shows nothing", async () => {
      const { context, page, problems } = await openNotes({ desktop: true });
      await until(page, () => !!document.querySelector(".note-editor-content h1"), null, "the notes");
      await watchExport(page);
      await download(page, "Download as PDF");
      await until(page, () => window.__dialogs.length === 1, null, "the dialog");
      await exportEnded(page);
      assert.equal(await page.evaluate(() => window.__savedFiles.length), 0);
      assert.equal(await page.locator("[data-sonner-toast]").count(), 0);
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("in a browser the print window shows typeset math under the file name, then closes", async () => {
      const { context, page, problems } = await openNotes({ desktop: false });
      await until(page, () => !!document.querySelector(".note-editor-content h1"), null, "the notes");
      const popup = context.waitForEvent("page");
      await download(page, "Download as PDF");
      const print = await popup;
      await until(page, () => window.__prints.length >= 2, null, "the print and the close");
      const [printed, closed] = await page.evaluate(() => window.__prints);
      assert.equal(printed.title, session.title);
      assert.match(printed.html, /class="katex"/);
      assert.match(printed.html, /katex-display/);
      assert.match(printed.html, /<figcaption[^>]*>Animated loop<\/figcaption>/);
      assert.match(printed.html, /<img src="data:image\/gif/);
      assert.deepEqual(closed, { closed: true });
      await print.screenshot({ path: join(shots, "exports-print-window.png") });
      assert.deepEqual(problems, []);
      await context.close();
    });

    await test("a blocked print window ends the export silently", async () => {
      const { context, page, problems } = await openNotes({ desktop: false });
      await until(page, () => !!document.querySelector(".note-editor-content h1"), null, "the notes");
      await page.evaluate(() => (window.open = () => null));
      await watchExport(page);
      await download(page, "Download as PDF");
      await exportEnded(page);
      assert.equal(await page.locator("[data-sonner-toast]").count(), 0);
      assert.equal(await page.getByRole("button", { name: "Download notes" }).getAttribute("aria-busy"), "false");
      assert.deepEqual(problems, []);
      await context.close();
    });
  } finally {
    for (const c of contexts) await c.close().catch(() => {});
    await suite.close();
  }
  finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
