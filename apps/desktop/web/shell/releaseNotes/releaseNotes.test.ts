import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { RELEASE_NOTES, parseReleaseNotes, stripEmphasis, type Release } from "./releaseNotes";
import packageJson from "../../package.json";

const shape = (r: Release) => ({
  version: r.version,
  date: r.date,
  intro: r.intro.length,
  highlights: r.highlights.length,
  sections: r.sections.map((s) => [s.title, s.items.length, s.body.length]),
});

describe("the release notes of this build", () => {
  const releases = parseReleaseNotes(RELEASE_NOTES);

  it("hold two releases, newest first, with their sections", () => {
    expect(releases.map(shape)).toEqual([
      {
        version: "2.1.0",
        date: "September 9, 2026",
        intro: 0,
        highlights: 0,
        sections: [
          ["Recording and capture", 22, 0],
          ["Refinements", 2, 0],
          ["Bug Fixes", 4, 0],
        ],
      },
      {
        version: "2.0.0",
        date: "August 17, 2026",
        intro: 4,
        highlights: 0,
        sections: [
          ["Introducing Kestrum", 0, 3],
          ["Study tools", 3, 0],
          ["Notes and accessibility", 12, 0],
          ["Recording and capture", 6, 0],
          ["Sharing and collaboration", 4, 0],
          ["Live captioning", 7, 0],
          ["Refinements", 16, 0],
        ],
      },
    ]);
  });

  it("are written with CR LF line ends, and the latest is the version of this build", () => {
    const lines = RELEASE_NOTES.split("\n");
    expect(lines.slice(0, -1).every((l) => l.endsWith("\r"))).toBe(true);
    expect(lines.filter((l) => l.trim() === "")).toHaveLength(90);
    expect(lines).toHaveLength(190);
    expect(releases[0]!.version).toBe(packageJson.version);
    expect(RELEASE_NOTES.startsWith("# What's New in Corvane\r\n")).toBe(true);
  });

  it("keep the lead-in and closing-remark markers", () => {
    const items = releases.flatMap((r) => r.sections.flatMap((s) => s.items));
    expect(items.some((i) => i.startsWith("**"))).toBe(true);
    expect(items.some((i) => / _[^_]+\._$/.test(i))).toBe(true);
  });
});

describe("parseReleaseNotes", () => {
  const parse = (...lines: string[]) => parseReleaseNotes(lines.join("\n"));

  it.each<[string, string, { version: string; date: string } | null]>([
    ["a release heading", "## v1.2.3 - June 1, 2027", { version: "1.2.3", date: "June 1, 2027" }],
    ["a pre-release version", "## v2.1.0-beta - June 1, 2027", { version: "2.1.0-beta", date: "June 1, 2027" }],
    ["a version running into the date", "## v2.1.0-beta", { version: "2.1.0", date: "beta" }],
    ["no blanks round the hyphen", "## v3.0.0-  Soon ", { version: "3.0.0", date: "Soon" }],
    ["an en dash", "## v1.2.3 \u2013 June 1, 2027", null],
    ["no v", "## 1.2.3 - June 1, 2027", null],
    ["a third-level heading", "### v1.2.3 - June 1, 2027", null],
  ])("%s", (_what, heading, expected) => {
    const releases = parse(heading, "- item");
    expect(releases.map((r) => ({ version: r.version, date: r.date }))).toEqual(expected ? [expected] : []);
  });

  it.each([
    ["", "empty"],
    ["# Title\n\nSome words\n- an item\n### Section\n- another", "without a release heading"],
  ])("%j gives no releases (%s)", (text) => {
    expect(parseReleaseNotes(text)).toEqual([]);
  });

  it("takes text before the first section as intro and highlights, and ignores everything before the first release", () => {
    const [release, ...rest] = parse(
      "# What's New",
      "Before any release.",
      "## Unreleased",
      "- not an item of anything",
      "## v1.0.0 - May 1, 2026",
      "An intro paragraph",
      "broken over two lines.",
      "",
      "- **Lead-in.** A highlight _with a remark._",
      "## Unreleased",
      "#### Deep heading",
      "---",
      "### Fixes ",
      "Section text",
      "---",
      "More text",
      "-  Trimmed item  ",
      "-not an item",
    );
    expect(rest).toEqual([]);
    expect(release).toEqual({
      version: "1.0.0",
      date: "May 1, 2026",
      intro: ["An intro paragraph broken over two lines.", "Unreleased Deep heading"],
      highlights: ["**Lead-in.** A highlight _with a remark._"],
      sections: [{ title: "Fixes", body: ["Section text", "More text", "-not an item"], items: ["Trimmed item"] }],
    });
  });

  it("reads CR LF and LF texts alike", () => {
    const lines = [
      "## v1.0.0 - May 1, 2026",
      "Intro",
      "",
      "### A",
      "- one",
      "",
      "- two",
      "---",
      "## v0.9.0 - April 1, 2026",
      "### B",
      "text",
    ];
    expect(parseReleaseNotes(lines.join("\r\n"))).toEqual(parseReleaseNotes(lines.join("\n")));
    expect(parseReleaseNotes(lines.join("\r\n"))).toHaveLength(2);
  });
});

describe("release-notes edge cases", () => {
  const parse = (...lines: string[]) => parseReleaseNotes(lines.join("\n"));

  it("a dash with no date is not a release heading, and a section before any release is ignored", () => {
    expect(parse("### Early", "- ignored", "## v2.1.0 -", "- item")).toEqual([]);
  });

  it("a line after an item opens a body paragraph; indented items are items", () => {
    const [release] = parse("## v1.0.0 - May 1", "### Fixes", "- one", "then words", "   - two");
    expect(release?.sections).toEqual([{ title: "Fixes", body: ["then words"], items: ["one", "two"] }]);
  });

  it("any text parses without throwing, and every release has text fields", () => {
    const line = fc.oneof(
      fc.string(),
      fc.constantFrom("## v1.0 - x", "### T", "- i", "---", "", "## v", "\r", "## v1.0.0-a -b"),
    );
    fc.assert(
      fc.property(fc.array(line), (lines) => {
        for (const release of parseReleaseNotes(lines.join("\n"))) {
          expect(typeof release.version).toBe("string");
          expect(release.date.length).toBeGreaterThan(0);
        }
      }),
    );
  });
});

describe("stripEmphasis", () => {
  it.each([
    ["**Lead-in.** A highlight _with a remark._", "Lead-in. A highlight with a remark."],
    ["the snake_case_name stays", "the snake_case_name stays"],
    ["a * single * star and 2*3", "a * single * star and 2*3"],
    ["an open **bold without end", "an open bold without end"],
    ["__double__ underscores", "_double_ underscores"],
    ["<b>markup</b> is text", "<b>markup</b> is text"],
  ])("%j → %j", (text, plain) => {
    expect(stripEmphasis(text)).toBe(plain);
  });
});
