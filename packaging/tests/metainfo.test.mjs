// The metadata's releases say what the release notes say.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { metainfo, noteLines, releases } from "../make-metainfo.mjs";

const { CORVANE_METAINFO, CORVANE_RELEASE_NOTES, CORVANE_VERSION } = process.env;

test("the built metadata lists every release of the notes, newest first, with its date", () => {
  const xml = readFileSync(CORVANE_METAINFO, "utf8");
  const notes = readFileSync(CORVANE_RELEASE_NOTES, "utf8");
  const headings = [...notes.matchAll(/"## v(\S+) - (\w+) (\d+), (\d{4})"/g)].map((m) => m[1]);
  const listed = [...xml.matchAll(/<release version="([^"]+)" date="(\d{4}-\d{2}-\d{2})"/g)].map((m) => m[1]);
  assert.ok(headings.length > 0);
  assert.deepEqual(listed, headings);
  assert.equal(listed[0], CORVANE_VERSION);
  assert.doesNotMatch(xml, /@RELEASES@|\*\*|macOS/);
});

const NOTES = `const LINES: readonly string[] = [
  "# What's New",
  "## Unreleased",
  "- **Not yet.** Still being made.",
  "## v1.2.0 - March 4, 2026",
  "### Recording",
  "- **Pause.** Pause & resume <now>.",
  "- **Permissions.** Opens the settings. _Desktop app on macOS._",
  "### Empty",
  "## v1.1.0 - December 31, 2025",
  "### Fixes",
  "- A \\"quoted\\" fix.",
];`;

test("releases: dates, sections, plain text, items of other systems left out", () => {
  const list = releases(noteLines(NOTES));
  assert.deepEqual(list, [
    {
      version: "1.2.0",
      date: "2026-03-04",
      sections: [
        { title: "Recording", items: ["Pause. Pause & resume <now>."] },
        { title: "Empty", items: [] },
      ],
    },
    { version: "1.1.0", date: "2025-12-31", sections: [{ title: "Fixes", items: ['A "quoted" fix.'] }] },
  ]);
  const xml = metainfo("<releases-here>@RELEASES@</releases-here>", NOTES, "1.2.0");
  assert.match(xml, /<li>Pause\. Pause &amp; resume &lt;now&gt;\.<\/li>/);
  assert.doesNotMatch(xml, /<p>Empty<\/p>/);
});

test("notes that do not match the program are refused", () => {
  assert.throws(
    () => metainfo("@RELEASES@", NOTES, "1.3.0"),
    /newest release in the notes is 1\.2\.0, the program is 1\.3\.0/,
  );
  assert.throws(() => metainfo("no marker", NOTES, "1.2.0"), /no @RELEASES@/);
  assert.throws(() => metainfo("@RELEASES@", "const LINES = [\n];", "1.2.0"), /no release/);
  assert.throws(() => releases(["## v1.0.0 - Smarch 1, 2026"]), /unknown month/);
});
