#!/usr/bin/env node
// Writes the AppStream metadata: the template with its releases taken from the
// release notes the interface shows (shell/releaseNotes/releaseNotesText.ts),
// so both say the same. Usage: make-metainfo.mjs TEMPLATE NOTES OUTPUT VERSION
import { readFileSync, writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];

/** The lines of the notes: the string literals of the LINES array, in order. */
export function noteLines(source) {
  const start = source.indexOf("const LINES");
  const end = source.indexOf("];", start);
  if (start < 0 || end < 0) throw new Error("the release notes hold no LINES array");
  const lines = [];
  for (const m of source.slice(start, end).matchAll(/^\s*("(?:[^"\\]|\\.)*"),?\s*$/gm)) lines.push(JSON.parse(m[1]));
  return lines;
}

const escape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
// Markdown emphasis becomes plain text; items for another system are left out.
const plain = (s) =>
  s
    .replace(/\*\*(.+?)\*\*/g, "$1")
    .replace(/_(.+?)_/g, "$1")
    .trim();
const otherSystem = (s) => /_Desktop app on (macOS|Windows)\._/.test(s);

/** [{version, date, sections: [{title, items}]}], newest first; "Unreleased" is not a release. */
export function releases(lines) {
  const out = [];
  let release = null;
  let section = null;
  for (const line of lines) {
    const heading = /^## v(\d+\.\d+\.\d+\S*) - (\w+) (\d{1,2}), (\d{4})$/.exec(line);
    if (heading) {
      const month = MONTHS.indexOf(heading[2]) + 1;
      if (month === 0) throw new Error(`unknown month in "${line}"`);
      const date = `${heading[4]}-${String(month).padStart(2, "0")}-${heading[3].padStart(2, "0")}`;
      release = { version: heading[1], date, sections: [] };
      section = null;
      out.push(release);
    } else if (line.startsWith("## ")) {
      release = null;
    } else if (release && line.startsWith("### ")) {
      section = { title: line.slice(4).trim(), items: [] };
      release.sections.push(section);
    } else if (release && section && line.startsWith("- ") && !otherSystem(line)) {
      section.items.push(plain(line.slice(2)));
    }
  }
  return out;
}

function releasesXml(list) {
  const rows = list.map((r) => {
    const body = r.sections
      .filter((s) => s.items.length)
      .map(
        (s) =>
          `          <p>${escape(s.title)}</p>\n          <ul>\n${s.items.map((i) => `            <li>${escape(i)}</li>`).join("\n")}\n          </ul>`,
      )
      .join("\n");
    return `    <release version="${r.version}" date="${r.date}">\n      <description>\n${body}\n      </description>\n    </release>`;
  });
  return `  <releases>\n${rows.join("\n")}\n  </releases>`;
}

/** The metadata of `template` with the releases of the notes; the newest must be `version`. */
export function metainfo(template, notesSource, version) {
  const list = releases(noteLines(notesSource));
  if (!list.length) throw new Error("the release notes name no release");
  if (list[0].version !== version) {
    throw new Error(`the newest release in the notes is ${list[0].version}, the program is ${version}`);
  }
  if (!template.includes("@RELEASES@")) throw new Error("the template has no @RELEASES@");
  return template.replace("@RELEASES@", releasesXml(list));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [template, notesFile, output, version] = process.argv.slice(2);
  if (!output || !version) {
    console.error("usage: make-metainfo.mjs TEMPLATE NOTES OUTPUT VERSION");
    process.exit(2);
  }
  try {
    writeFileSync(output, metainfo(readFileSync(template, "utf8"), readFileSync(notesFile, "utf8"), version));
  } catch (err) {
    console.error(`make-metainfo: ${err.message}`);
    process.exit(1);
  }
}
