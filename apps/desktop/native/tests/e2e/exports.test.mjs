// Notes downloads in the program users run (its test build): from the session page's notes
// tile, as DOCX and PDF through the save dialog into the Documents folder,
// and a folder outside Downloads, Documents and Desktop refused with a toast.
// The dialog is answered through CORVANE_TEST_SAVE_PATH, which only the test
// build honours, under --automation.
import { before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test, poll, withProgram, startSignedIn, startService, startWindowManager, skipUnlessReady } from "./harness.mjs";

skipUnlessReady({ service: true });

const repo = join(import.meta.dirname, "../../../../..");
const editor = ".note-editor-content";
const written = "Kinetic energy is one half m v squared";

let service;
let stopWindowManager;
let ids;

before(async () => {
  execFileSync("bash", [join(repo, "scripts/make-session-media.sh")], { stdio: "inherit" });
  service = await startService();
  const { seedViewerSessions } = await import("../../../../../standin/src/viewerSeeds.js");
  ids = seedViewerSessions(service.state);
  stopWindowManager = await startWindowManager();
});

// Each test writes into an empty notes document.
beforeEach(async () => {
  const response = await fetch(`${new URL(service.url).origin}/__standin/collab/reset`, { method: "POST" });
  assert.ok(response.ok, `collaboration reset: ${response.status}`);
});

after(async () => {
  await stopWindowManager?.();
  await service?.close();
});

// The test home's Documents folder, named in its user-dirs file as on a desktop.
function documentsOf(home) {
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(join(home, ".config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  const documents = join(home, "Documents");
  mkdirSync(documents, { recursive: true });
  return documents;
}

// Signs in, opens the audio session, writes the notes in the window and picks
// `format` under "Download notes"; the save dialog answers `target(home)`.
async function downloadNotes(format, target, check) {
  await withProgram(async ({ user, start }) => {
    const documents = documentsOf(user.home);
    const path = target(user.home, documents);
    user.env.CORVANE_TEST_SAVE_PATH = path;
    const session = await startSignedIn(start, { path: `/session/${ids.audio}` });
    await session.waitFor(editor);
    await session.click(editor);
    await session.type(editor, written);
    await poll(
      async () =>
        (await session.execute("return document.querySelector(arguments[0]).innerText", [editor])).includes(written),
      { what: "the notes in the editor" },
    );
    await session.click('//button[normalize-space()="Download notes"]');
    await session.click(`[data-export="${format}"]`);
    await check({ session, path, home: user.home, documents });
  });
}

const toastText = (session) =>
  session.execute(
    'return Array.from(document.querySelectorAll("[data-sonner-toast]")).map((t) => t.innerText).join("\\n")',
  );

// The finished file: there, not empty, and no longer growing.
async function savedFile(path) {
  let size = -1;
  await poll(
    () => {
      if (!existsSync(path)) return false;
      const now = statSync(path).size;
      const settled = now > 0 && now === size;
      size = now;
      return settled;
    },
    { what: `the file ${path}`, timeoutMs: 60000, intervalMs: 250 },
  );
}

test("notes download as DOCX into Documents and open in a DOCX reader", async () => {
  await downloadNotes(
    "docx",
    (home, documents) => join(documents, "Mechanics - Notes.docx"),
    async ({ session, path }) => {
      await savedFile(path);
      const text = execFileSync("/usr/bin/python3", [
        "-c",
        'import docx, sys; print("\\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))',
        path,
      ]).toString();
      assert.match(text, new RegExp(written));
      assert.doesNotMatch(await toastText(session), /Couldn't save there/);
      await session.screenshot("exports-docx-saved");
    },
  );
});

test("notes download as PDF into Documents and read back with pdftotext", async () => {
  await downloadNotes(
    "pdf",
    (home, documents) => join(documents, "Mechanics.pdf"),
    async ({ path }) => {
      await savedFile(path);
      const text = execFileSync("pdftotext", [path, "-"]).toString().replace(/\s+/g, " ");
      assert.match(text, new RegExp(written));
    },
  );
});

test("a folder outside Downloads, Documents and Desktop shows the refusal toast and writes nothing", async () => {
  await downloadNotes(
    "docx",
    (home) => join(home, "Mechanics - Notes.docx"),
    async ({ session, path, home, documents }) => {
      await poll(
        async () => /Couldn't save there — try Downloads, Documents, or Desktop\./.test(await toastText(session)),
        {
          what: "the refusal toast",
          timeoutMs: 60000,
        },
      );
      await session.screenshot("exports-refused");
      assert.equal(existsSync(path), false);
      // Nor a half-written file beside it, nor one in Documents instead.
      assert.deepEqual(
        readdirSync(home).filter((name) => /Mechanics|\.docx|\.tmp/i.test(name)),
        [],
      );
      assert.deepEqual(readdirSync(documents), []);
    },
  );
});
