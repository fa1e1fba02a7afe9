// Supplementary files and the transcript download in the program users run
// (its test build), under its release page policy: a HEIC photo converted in the page and listed
// as a JPEG, a file saved through the save dialog into Downloads, and the
// transcript written as text. The dialog is answered through
// CORVANE_TEST_SAVE_PATH, which only the test build honours, under --automation.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { poll, withProgram, startSignedIn, startViewerService, skipUnlessReady } from "./harness.mjs";

skipUnlessReady({ service: true });

const repo = join(import.meta.dirname, "../../../../..");
const fixtures = join(repo, "build", "heic-fixtures");

let viewer;
before(async () => {
  execFileSync("bash", [join(repo, "scripts/make-heic-fixtures.sh"), fixtures], { stdio: "inherit" });
  viewer = await startViewerService();
});
after(() => viewer?.stop());

function downloadsOf(home) {
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(join(home, ".config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  const downloads = join(home, "Downloads");
  mkdirSync(downloads, { recursive: true });
  return downloads;
}

const toastText = (session) =>
  session.execute(
    'return Array.from(document.querySelectorAll("[data-sonner-toast]")).map((t) => t.innerText).join("\\n")',
  );

// Hands the page's hidden file chooser one file, as a choice in the picker would.
const choose = (session, name, type, bytes) =>
  session.execute(
    `const [name, type, b64] = arguments;
     const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
     const input = document.querySelector('[data-supplementary-dialog] input[type=file]');
     const picked = new DataTransfer();
     picked.items.add(new File([bytes], name, { type }));
     input.files = picked.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));
     return true;`,
    [name, type, Buffer.from(bytes).toString("base64")],
  );

async function openDialog(session) {
  await session.waitFor("[data-testid=session-details-trigger]");
  await session.click("[data-testid=session-details-trigger]");
  await session.click('//button[normalize-space()="Upload"]');
  await session.waitFor("[data-supplementary-dialog] input[type=file]");
}

test("a HEIC photo converts in the page and is listed as a JPEG; a file is saved into Downloads", async () => {
  await withProgram(async ({ user, start }) => {
    const downloads = downloadsOf(user.home);
    const target = join(downloads, "IMG_0001.jpg");
    user.env.CORVANE_TEST_SAVE_PATH = target;
    const session = await startSignedIn(start, { path: `/session/${viewer.ids.audio}` });
    await openDialog(session);
    await choose(session, "IMG_0001.HEIC", "image/heic", readFileSync(join(fixtures, "IMG_0001.HEIC")));
    // The converter is fetched and compiled on this first use.
    await poll(async () => (await toastText(session)).includes("'IMG_0001.jpg' uploaded"), {
      what: "the converted photo uploaded",
      timeoutMs: 90_000,
    });
    const photo = viewer.service.state.sessions.get(viewer.ids.audio).uploads.find((u) => u.title === "IMG_0001.jpg");
    assert.ok(photo, "the upload is named IMG_0001.jpg");
    assert.equal(photo.mimeType, "image/jpeg");
    const stored = viewer.service.state.media.get(photo.id).bytes;
    assert.deepEqual([...stored.subarray(0, 3)], [0xff, 0xd8, 0xff]);
    await poll(() => session.execute('return !!document.querySelector("[data-supplementary-row]")'), {
      what: "the listed photo",
    });
    await session.screenshot("supplementary-dialog");

    await session.click(`//*[@data-supplementary-row="${photo.id}"]//button[@aria-label="Download"]`);
    await poll(() => existsSync(target) && statSync(target).size === stored.length, {
      what: "the photo saved into Downloads",
      timeoutMs: 30_000,
    });
    assert.deepEqual(readFileSync(target), Buffer.from(stored));
  });
});

test("the transcript is written as text through the save dialog", async () => {
  await withProgram(async ({ user, start }) => {
    const downloads = downloadsOf(user.home);
    const target = join(downloads, "transcript.txt");
    user.env.CORVANE_TEST_SAVE_PATH = target;
    const session = await startSignedIn(start, { path: `/session/${viewer.ids.audio}` });
    await session.waitFor("[data-session-viewer]");
    await session.click('//button[@aria-label="Transcript options"]');
    await session.click('//button[normalize-space()="Download as text"]');
    await poll(() => existsSync(target) && statSync(target).size > 0, {
      what: "the transcript file",
      timeoutMs: 30_000,
    });
    await poll(() => readFileSync(target, "utf8").includes("friction"), { what: "the transcript text" });
  });
});
