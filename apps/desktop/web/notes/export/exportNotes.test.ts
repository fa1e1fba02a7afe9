import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Packer } from "docx";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { PNG } from "pngjs";
import { GIF_DATA_URL, JPEG_DATA_URL, PNG_DATA_URL } from "./testImages";

const saved = vi.hoisted(() => ({ files: [] as { blob: Blob; name: string }[], logs: [] as [string, string][] }));
vi.mock("@shell/platform/saveFile", () => ({
  saveFile: async (blob: Blob, name: string) => void saved.files.push({ blob, name }),
}));
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => {
    const at = (level: string) => (message: string) => void saved.logs.push([level, message]);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));

import {
  buildDocxDocument,
  exportHtmlToDocx,
  exportTranscriptText,
  hasExportableContent,
  transcriptText,
} from "./exportNotes";

const dir = mkdtempSync(join(tmpdir(), "cv-docx-"));
let count = 0;

/** Packs the document and reads one part back with unzip. */
async function packed(html: string): Promise<string> {
  const file = join(dir, `doc-${count++}.docx`);
  writeFileSync(file, await Packer.toBuffer(buildDocxDocument(html)));
  return file;
}
const part = (file: string, name: string) => execFileSync("unzip", ["-p", file, name]).toString("utf8");
async function bodyXml(html: string): Promise<string> {
  return part(await packed(html), "word/document.xml");
}
/** The w:p elements of the body, in order. */
const paragraphs = (xml: string) => xml.match(/<w:p\/>|<w:p>.*?<\/w:p>/gs) ?? [];

/** python3-docx's reading of a document: paragraphs with style, alignment and runs. */
function pythonRead(
  file: string,
): { style: string; align: string | null; text: string; runs: Record<string, unknown>[] }[] {
  const script = `
import docx, json, sys
d = docx.Document(sys.argv[1])
out = []
for p in d.paragraphs:
    out.append({"style": p.style.name, "align": str(p.alignment) if p.alignment is not None else None, "text": p.text,
                "runs": [{"text": r.text, "bold": r.bold, "italic": r.italic, "font": r.font.name,
                          "size": r.font.size.pt if r.font.size else None,
                          "color": str(r.font.color.rgb) if r.font.color and r.font.color.type else None} for r in p.runs]})
print(json.dumps(out))`;
  return JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, file]).toString("utf8"));
}

beforeEach(() => {
  saved.files = [];
  saved.logs = [];
});

describe("Word export", () => {
  it("an empty document holds the single paragraph (No content)", async () => {
    for (const html of ["<p></p>", "", "  \n "]) {
      const read = pythonRead(await packed(html));
      expect(read.map((p) => p.text)).toEqual(["(No content)"]);
    }
  });

  it("writes the document settings: Calibri 12 pt, A4 with 1440 margins, the heading and link styles", async () => {
    const file = await packed("<p>x</p>");
    const styles = part(file, "word/styles.xml");
    expect(styles).toMatch(/<w:rFonts w:ascii="Calibri"[^>]*\/>/);
    expect(styles).toMatch(/<w:docDefaults>.*<w:sz w:val="24"\/>.*<w:spacing w:after="120"\/>/s);
    for (const [id, colour, size] of [
      ["Heading1", "2E74B5", "32"],
      ["Heading2", "2E74B5", "26"],
      ["Heading3", "1F4D78", "24"],
    ]) {
      expect(styles).toMatch(
        new RegExp(`w:styleId="${id}".*?<w:color w:val="${colour}"/>.*?<w:sz w:val="${size}"/>`, "s"),
      );
    }
    expect(styles).toMatch(/w:styleId="Hyperlink".*?<w:color w:val="0563C1"\/>.*?<w:u w:val="single"\/>/s);
    expect(styles).toContain('w:styleId="ListParagraph"');
    const body = part(file, "word/document.xml");
    expect(body).toContain('<w:pgSz w:w="11906" w:h="16838" w:orient="portrait"/>');
    expect(body).toMatch(
      /<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708"/,
    );
  });

  it("aligns paragraphs but not headings, and reads inline formatting down the tree", async () => {
    const html = [
      '<h2 style="text-align: center">Title</h2>',
      '<p style="text-align: center">Centred</p>',
      '<p style="text-align:right">Not right (no space)</p>',
      "<h5>Deep</h5>",
      "<p><strong>b<em>bi</em></strong><span style=\"font-size: 12pt; font-family: 'Times New Roman', serif\">T</span>" +
        '<span style="font-size: 10.5pt">half</span><code>c</code></p>',
    ].join("");
    const read = pythonRead(await packed(html));
    expect(read.map((p) => [p.style, p.align, p.text])).toEqual([
      ["Heading 2", null, "Title"],
      ["Normal", "CENTER (1)", "Centred"],
      ["Normal", null, "Not right (no space)"],
      ["Heading 4", null, "Deep"],
      ["Normal", null, "bbiThalfc"],
    ]);
    expect(read[4]!.runs).toEqual([
      { text: "b", bold: true, italic: null, font: null, size: null, color: null },
      { text: "bi", bold: true, italic: true, font: null, size: null, color: null },
      { text: "T", bold: null, italic: null, font: "Times New Roman", size: 12, color: null },
      { text: "half", bold: null, italic: null, font: null, size: 10, color: null },
      { text: "c", bold: null, italic: null, font: "Courier New", size: null, color: null },
    ]);
  });

  it.each([
    // The editor's highlight: black text on yellow, whatever the background colour says.
    [
      '<mark data-color="var(--color-highlight-blue)" style="background-color: var(--color-highlight-blue); color: inherit">h</mark>',
      "000000",
      "FFFF00",
    ],
    // Palette colours are theme references: the light theme's value is written.
    ['<span style="color: var(--color-editor-text-black)">v</span>', "000000", null],
    ['<span style="color: var(--color-editor-text-white)">v</span>', "FFFFFF", null],
    ['<span style="color: var(--color-no-such-token)">v</span>', "000000", null],
    ['<span style="color: rgb(255, 0, 0)">r</span>', "FF0000", null],
    ['<span style="color: rgba(0, 128, 255, 0.5)">r</span>', "0080FF", null],
    ['<span style="color: rgb(300, -4, 16)">clamped</span>', "FF0010", null],
    ['<span style="color: #abc">short</span>', "AABBCC", null],
    ['<span style="color: #abcd">four</span>', "AABBCC", null],
    ['<span style="color: #11223344">eight</span>', "112233", null],
    ['<span style="color: #zzz">bad</span>', "000000", null],
    ['<span style="color: Purple">named</span>', "800080", null],
    ['<span style="background-color: #00ff00">g</span>', null, "00FF00"],
    ['<span style="background-color: transparent">t</span>', null, null],
    ['<span style="background-color: rgba(1, 2, 3, 0)">t</span>', null, null],
    ['<span style="background-color: inherit">t</span>', null, null],
    ['<span style="background-color: var(--x)">t</span>', null, null],
    ['<span style="background-color: nonsense">t</span>', null, null],
    ['<span style="border-color: red">only ends in color</span>', null, null],
    ["<mark>bare</mark>", null, null],
  ])("%s", async (inner, colour, shade) => {
    const xml = await bodyXml(`<p>${inner}</p>`);
    const run = /<w:r>.*?<\/w:r>/s.exec(xml)![0];
    expect(/<w:color w:val="([0-9A-F]+)"\/>/.exec(run)?.[1] ?? null).toBe(colour);
    const shading = /<w:shd w:fill="([0-9A-F]+)" w:color="([0-9A-F]+)" w:val="solid"\/>/.exec(run);
    expect(shading ? [shading[1], shading[2]] : null).toEqual(shade ? [shade, shade] : null);
  });

  it("numbers two ordered lists 1 to 6 on one numbering, bullets on the bullet numbering, and gives each paragraph of an item its own line", async () => {
    const html =
      "<ol><li><p>a</p></li><li><p>b</p></li><li><p>c</p></li></ol><p>between</p><ol><li>d</li><li>e</li><li>f</li></ol>" +
      "<ul><li><p>one</p><p>two</p></li><li>x<ul><li>nested</li></ul></li></ul>";
    const file = await packed(html);
    const xml = part(file, "word/document.xml");
    const numIds = paragraphs(xml).map((p) => /<w:numId w:val="(\d+)"\/>/.exec(p)?.[1] ?? null);
    expect(numIds.slice(0, 3)).toEqual([numIds[0], numIds[0], numIds[0]]);
    expect(numIds.slice(4, 7)).toEqual([numIds[0], numIds[0], numIds[0]]);
    expect(numIds[3]).toBeNull();
    expect(numIds.slice(7)).toEqual(["1", null, "1", "1"]);
    expect(numIds[0]).not.toBe("1");
    const numbering = part(file, "word/numbering.xml");
    expect(numbering).toMatch(/<w:lvl w:ilvl="0"[^>]*><w:start w:val="1"\/><w:numFmt w:val="decimal"\/>/);
    expect(numbering).toMatch(/<w:lvlText w:val="●"\/>.*?<w:ind w:left="720" w:hanging="360"\/>/s);
    // LibreOffice counts the numbers as Word would show them.
    execFileSync("soffice", [
      "--headless",
      `-env:UserInstallation=file://${dir}/lo`,
      "--convert-to",
      "txt:Text",
      "--outdir",
      dir,
      file,
    ]);
    const shown = execFileSync("cat", [file.replace(/\.docx$/, ".txt")]).toString("utf8");
    expect(
      shown
        .split("\n")
        .map((l) => l.trim())
        .filter(Boolean)
        .slice(0, 7),
    ).toEqual(["1. a", "2. b", "3. c", "between", "4. d", "5. e", "6. f"]);
    const read = pythonRead(file);
    expect(read.slice(7).map((p) => [p.style, p.text])).toEqual([
      ["List Paragraph", "one"],
      ["List Paragraph", "two"],
      ["List Paragraph", "x"],
      ["List Paragraph", "nested"],
    ]);
  }, 180_000);

  it("gives quotes indented bordered paragraphs, bare quote text italic grey, and code one shaded Courier paragraph", async () => {
    const html =
      "<blockquote><p>first</p><p>second</p></blockquote><blockquote>  bare  </blockquote><pre><code>a = 1\nb = 2\nc = 3</code></pre><hr><br>";
    const xml = await bodyXml(html);
    const ps = paragraphs(xml);
    expect(ps).toHaveLength(6);
    for (const p of ps.slice(0, 3)) {
      expect(p).toMatch(/<w:left w:val="single" w:color="999999" w:sz="6" w:space="8"\/>/);
      expect(p).toContain('<w:ind w:left="720"/>');
    }
    expect(ps[0]).not.toContain("<w:i/>");
    expect(ps[2]).toMatch(/<w:i\/>.*<w:color w:val="666666"\/>.*<w:t xml:space="preserve">bare<\/w:t>/s);
    expect(ps[3]).toContain('<w:shd w:fill="F4F4F4" w:color="F4F4F4" w:val="solid"/>');
    const runs = ps[3]!.match(/<w:r>.*?<\/w:r>/gs)!;
    expect(runs.map((r) => /<w:t[^>]*>(.*?)<\/w:t>/.exec(r)?.[1])).toEqual(["a = 1", "b = 2", "c = 3"]);
    expect(runs.map((r) => r.includes("<w:br/>"))).toEqual([false, true, true]);
    for (const r of runs) expect(r).toMatch(/w:ascii="Courier New".*<w:sz w:val="20"\/>/s);
    expect(ps[4]).toMatch(/<w:bottom w:val="single" w:color="CCCCCC" w:sz="1"/);
    expect(ps[5]).not.toContain("<w:r>");
  });

  it("writes the toolbar's text colours as their light-theme values", async () => {
    const html = ["red", "blue", "forest", "gold"]
      .map((c) => `<p><span style="color: var(--color-editor-text-${c})">${c}</span></p>`)
      .join("");
    const colours = Object.fromEntries(pythonRead(await packed(html)).map((p) => [p.text, p.runs[0]!.color as string]));
    const rgb = (hex: string) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
    const [rr, rg, rb] = rgb(colours.red!);
    expect(rr).toBeGreaterThan(180);
    expect(rr - Math.max(rg, rb)).toBeGreaterThan(100);
    const [br, , bb] = rgb(colours.blue!);
    expect(bb - br).toBeGreaterThan(100);
    const [fr, fg, fb] = rgb(colours.forest!);
    expect(fg).toBeGreaterThan(Math.max(fr, fb));
    const [gr, gg, gb] = rgb(colours.gold!);
    expect(Math.min(gr, gg) - gb).toBeGreaterThan(60);
  });

  it("keeps each list item its own paragraph at its level, restarting nested numbers, and draws task boxes", async () => {
    const html =
      "<ul><li><p>Bullet one</p><ol><li><p>Inner ordered A</p></li><li><p>Inner ordered B</p></li></ol></li>" +
      "<li><p>Bullet two</p><ol><li><p>Inner ordered C</p><ul><li><p>Deepest</p></li></ul></li></ol></li></ul>" +
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><label><input type="checkbox" checked="checked"><span></span></label><div><p>Done thing</p></div></li>' +
      '<li data-type="taskItem" data-checked="false"><label><input type="checkbox"><span></span></label><div><p>Open thing</p>' +
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><label><input type="checkbox"><span></span></label><div><p>Sub task</p></div></li></ul></div></li></ul>';
    const file = await packed(html);
    const read = pythonRead(file);
    expect(read.map((p) => p.text)).toEqual([
      "Bullet one",
      "Inner ordered A",
      "Inner ordered B",
      "Bullet two",
      "Inner ordered C",
      "Deepest",
      "☑ Done thing",
      "☐ Open thing",
      "☐ Sub task",
    ]);
    const xml = part(file, "word/document.xml");
    const levels = paragraphs(xml).map((p) => /<w:ilvl w:val="(\d+)"\/>/.exec(p)?.[1] ?? null);
    expect(levels.slice(0, 6)).toEqual(["0", "1", "1", "0", "1", "2"]);
    const indents = paragraphs(xml).map((p) => /<w:ind w:left="(\d+)"/.exec(p)?.[1] ?? null);
    expect(indents.slice(6)).toEqual(["720", "720", "1440"]);
    // LibreOffice shows the inner numbers as Word would: each nested list from 1.
    execFileSync("soffice", [
      "--headless",
      `-env:UserInstallation=file://${dir}/lo`,
      "--convert-to",
      "txt:Text",
      "--outdir",
      dir,
      file,
    ]);
    const shown = execFileSync("cat", [file.replace(/\.docx$/, ".txt")])
      .toString("utf8")
      .split("\n")
      .map((l) => l.trim())
      .filter(Boolean);
    expect(shown.filter((l) => /Inner/.test(l))).toEqual([
      "1. Inner ordered A",
      "2. Inner ordered B",
      "1. Inner ordered C",
    ]);
  }, 180_000);

  it("fits pictures inside 400 × 300 with their own proportions", async () => {
    const wide = new PNG({ width: 100, height: 20 });
    const tall = execFileSync("convert", ["-size", "30x90", "xc:red", "jpg:-"]);
    const html =
      `<img src="data:image/png;base64,${PNG.sync.write(wide).toString("base64")}">` +
      `<img src="data:image/jpeg;base64,${tall.toString("base64")}">` +
      `<img src="${PNG_DATA_URL}">`;
    const xml = part(await packed(html), "word/document.xml");
    expect(
      [...xml.matchAll(/<wp:extent cx="(\d+)" cy="(\d+)"\/>/g)].map((m) => [+m[1]! / 9525, +m[2]! / 9525]),
    ).toEqual([
      [400, 80],
      [100, 300],
      [400, 300],
    ]);
  });

  it("embeds data pictures inside 400 × 300 by their real type, with the alt text, and puts placeholders for the rest", async () => {
    const html =
      `<img src="${JPEG_DATA_URL}" alt="Graph of f">` +
      `<img src="${GIF_DATA_URL.replace("image/gif", "image/png")}" alt="">` +
      '<img src="https://example.com/d.png" alt=" Diagram "><img src="https://example.com/e.png">' +
      '<img src="data:image/png;base64,not base64!!" alt="Broken"><img src="">' +
      `<p>inline <img src="${PNG_DATA_URL}" alt="dot"> and <img src="https://x.example/y.png"></p>`;
    const file = await packed(html);
    const xml = part(file, "word/document.xml");
    const texts = pythonRead(file).map((p) => p.text);
    expect(texts).toEqual([
      "",
      "[Alt text]: Graph of f",
      "",
      "[Image: Diagram]",
      "[Image]",
      "[Image: Broken]",
      "inline  and [Image]",
    ]);
    expect(xml.match(/<wp:extent cx="3810000" cy="2857500"\/>/g)).toHaveLength(3);
    expect(xml).toMatch(/<wp:docPr id="\d+" name="Graph of f" descr="Graph of f"/);
    const media = execFileSync("unzip", ["-Z1", file])
      .toString()
      .split("\n")
      .filter((n) => n.startsWith("word/media/"));
    expect(media.map((n) => n.replace(/^.*\./, "")).sort()).toEqual(["gif", "jpg", "png"]);
    const placeholder = paragraphs(xml)[3];
    expect(placeholder).toMatch(/<w:i\/>.*<w:color w:val="999999"\/>/s);
    expect(saved.logs).toEqual([
      ["warn", "DOCX export cannot embed an image referenced by URL"],
      ["warn", "DOCX export cannot embed an image referenced by URL"],
      ["warn", "Failed to decode image for DOCX export"],
      ["warn", "DOCX export cannot embed an image referenced by URL"],
    ]);
  });

  it("writes math as TeX text, centres block math, and keeps links apart from text under an href-less link", async () => {
    const html =
      '<p>Area <span data-type="inline-math" data-latex="x^2"></span> here</p><div data-type="block-math" data-latex="\\int_0^1 f"></div>' +
      '<p><a href="https://example.com/a">out <a>plain</a></a></p>';
    const file = await packed(html);
    const read = pythonRead(file);
    expect(read.slice(0, 2).map((p) => [p.text, p.align])).toEqual([
      ["Area $x^2$ here", null],
      ["$$\\int_0^1 f$$", "CENTER (1)"],
    ]);
    const xml = part(file, "word/document.xml");
    const links = xml.match(/<w:hyperlink [^>]*>.*?<\/w:hyperlink>/gs) ?? [];
    expect(links).toHaveLength(1);
    expect(links[0]).toMatch(/<w:rStyle w:val="Hyperlink"\/>.*>out <\/w:t>/s);
    const rels = part(file, "word/_rels/document.xml.rels");
    expect(rels).toContain('Target="https://example.com/a" TargetMode="External"');
    const plain = pythonRead(file)[2]!.runs.find((r) => r.text === "plain");
    expect(plain).toMatchObject({ color: "8F4D77" });
  });

  it("saves under the name with .docx appended case-sensitively", async () => {
    for (const [given, expected] of [
      ["Biology - Notes", "Biology - Notes.docx"],
      ["captions-s1.docx", "captions-s1.docx"],
      ["Old.DOCX", "Old.DOCX.docx"],
    ]) {
      await exportHtmlToDocx("<p>x</p>", given!);
      expect(saved.files.at(-1)!.name).toBe(expected);
    }
    expect(saved.files[0]!.blob.type).toBe("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  });

  it("exports a 2,000-paragraph note with pictures", async () => {
    const html = Array.from({ length: 2000 }, (_, i) =>
      i % 100 === 0
        ? `<p>pic <img src="${PNG_DATA_URL}" alt="p${i}"></p>`
        : `<p>Paragraph ${i} <strong>bold</strong></p>`,
    ).join("");
    const read = pythonRead(await packed(html));
    expect(read).toHaveLength(2000);
    expect(read[1999]!.text).toBe("Paragraph 1999 bold");
  }, 60_000);
});

describe("hasExportableContent", () => {
  it.each([
    [null, false],
    ["", false],
    ["<p></p>", false],
    ["<p>&nbsp; &NBSP;</p>", false],
    ["<p> a </p>", true],
    ['<p><IMG src="x"></p>', true],
    ["<table><tr><td></td></tr></table>", true],
    ["<hr>", true],
  ])("%j → %s", (html, expected) => {
    expect(hasExportableContent(html)).toBe(expected);
  });
});

describe("transcript text", () => {
  it("writes the Lecture transcript byte for byte", async () => {
    const words = [
      { text: "Hello", speaker_id: 0, start: 0, end: 1 },
      { text: "world.", speaker_id: 0, start: 1, end: 2 },
      { text: "Hi", speaker_id: 1, start: 2, end: 3 },
    ];
    await exportTranscriptText(words, "Lecture");
    const { blob, name } = saved.files[0]!;
    expect(name).toBe("Lecture.txt");
    expect(blob.type).toBe("text/plain;charset=utf-8");
    const bytes = await new Promise<Uint8Array>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
      reader.readAsArrayBuffer(blob);
    });
    expect(Buffer.from(bytes).toString("utf8")).toBe(
      "Lecture\n=======\n\n\n[Speaker 1]\nHello world.\n[Speaker 2]\nHi",
    );
    expect(bytes[0]).toBe("L".charCodeAt(0));
  });

  it.each([
    ["words without speakers stay on one line", [{ text: "a" }, { text: "b" }, { text: "c" }], "T\n=\n\na b c"],
    [
      "text ids end in digits or are kept; a word without id keeps the speaker",
      [
        { text: "a", speaker_id: "speaker_0" },
        { text: "b" },
        { text: "c", speaker_id: "speaker_0" },
        { text: "d", speaker_id: "Ann" },
      ],
      "T\n=\n\n\n[Speaker 1]\na b c\n[Speaker Ann]\nd",
    ],
    ["an empty transcript is the heading alone", [], "T\n=\n\n"],
  ])("%s", (_label, words, expected) => {
    expect(transcriptText(words, "T")).toBe(expected);
  });

  it("underlines by UTF-16 code units and handles a 100,000-word transcript", () => {
    expect(transcriptText([], "Å😀").split("\n")[1]).toBe("===");
    const words = Array.from({ length: 100_000 }, (_, i) => ({ text: `w${i}`, speaker_id: Math.floor(i / 1000) }));
    const text = transcriptText(words, "Long");
    expect(text.match(/\[Speaker/g)).toHaveLength(100);
    expect(text.endsWith("w99999")).toBe(true);
  });
});
