// Notes, transcripts and captions as Word documents and plain text. The HTML
// the editors report is walked once: blocks become paragraphs, inline
// elements runs whose formatting is inherited down the tree.
import {
  AlignmentType,
  BorderStyle,
  Document,
  ExternalHyperlink,
  HeadingLevel,
  ImageRun,
  LevelFormat,
  Packer,
  PageOrientation,
  Paragraph,
  ShadingType,
  TextRun,
  UnderlineType,
  type IRunOptions,
  type ParagraphChild,
} from "docx";
import { createLogger } from "@shell/lib/logger";
import { saveFile } from "@shell/platform/saveFile";
import { shadingColour, textColour } from "./colour";
import { decodeDataUrl, fitInside, imagePixelSize, sniffImageKind } from "./imageBytes";
import { resolveThemeColoursInHtml } from "./themeColours";

const log = createLogger("exportNotes");

export const DOCX_MIME = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const ORDERED_REFERENCE = "default-numbering";
/** Pictures fit inside 400 × 300 pixels, keeping their proportions. */
const PICTURE_BOX = { width: 400, height: 300 };

interface RunState {
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  strike?: boolean;
  superscript?: boolean;
  subscript?: boolean;
  font?: string;
  link?: string;
  colour?: string;
  highlight?: string;
  /** Half-points. */
  size?: number;
}

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

function runOptions(state: RunState): IRunOptions {
  return {
    bold: state.bold,
    italics: state.italic,
    underline: state.underline ? { type: UnderlineType.SINGLE } : undefined,
    strike: state.strike,
    superScript: state.superscript,
    subScript: state.subscript,
    color: state.colour,
    size: state.size,
    font: state.font,
    shading: state.highlight ? { type: ShadingType.SOLID, color: state.highlight, fill: state.highlight } : undefined,
  };
}

/** The value of one declaration in a style attribute, matched by its exact name. */
function declaration(style: string, name: string): string | null {
  for (const part of style.split(";")) {
    const colon = part.indexOf(":");
    if (colon === -1) continue;
    if (part.slice(0, colon).trim().toLowerCase() === name) return part.slice(colon + 1).trim();
  }
  return null;
}

function applyStyle(state: RunState, style: string): void {
  const colour = declaration(style, "color");
  if (colour !== null) state.colour = textColour(colour);
  const background = declaration(style, "background-color");
  if (background !== null) {
    const shade = shadingColour(background);
    if (shade) state.highlight = shade;
  }
  const size = declaration(style, "font-size");
  if (size !== null) {
    const digits = /^\s*(\d+)/.exec(size);
    if (digits) state.size = 2 * Number(digits[1]);
  }
  const family = declaration(style, "font-family");
  if (family !== null) {
    const first = (family.split(",")[0] ?? "").trim().replace(/["']/g, "");
    if (first) state.font = first;
  }
}

function applyTag(state: RunState, el: Element): void {
  switch (el.tagName.toLowerCase()) {
    case "strong":
    case "b":
      state.bold = true;
      break;
    case "em":
    case "i":
      state.italic = true;
      break;
    case "u":
      state.underline = true;
      break;
    case "s":
    case "del":
    case "strike":
      state.strike = true;
      break;
    case "sup":
      state.superscript = true;
      break;
    case "sub":
      state.subscript = true;
      break;
    case "code":
      state.font = "Courier New";
      break;
    case "a":
      state.link = el.getAttribute("href") ?? undefined;
      state.colour = "8F4D77";
      state.underline = true;
      break;
  }
}

type Picture = { run: ImageRun } | { placeholder: TextRun } | null;

function placeholderRun(alt: string): TextRun {
  const text = alt.trim() ? `[Image: ${alt.trim()}]` : "[Image]";
  return new TextRun({ text, italics: true, color: "999999" });
}

function picture(el: Element): Picture {
  const src = el.getAttribute("src") ?? "";
  const alt = el.getAttribute("alt") ?? "";
  if (!src) return null;
  if (src.startsWith("data:image")) {
    let bytes: Uint8Array | null = null;
    try {
      bytes = decodeDataUrl(src);
    } catch {
      bytes = null;
    }
    const kind = bytes ? sniffImageKind(bytes) : null;
    if (bytes && kind) {
      const described = alt.trim() ? { altText: { name: alt, description: alt, title: alt } } : {};
      return {
        run: new ImageRun({
          type: kind,
          data: bytes,
          transformation: fitInside(imagePixelSize(bytes, kind), PICTURE_BOX),
          ...described,
        }),
      };
    }
    log.warn("Failed to decode image for DOCX export");
  } else {
    log.warn("DOCX export cannot embed an image referenced by URL", src);
  }
  return { placeholder: placeholderRun(alt) };
}

function inlineRuns(el: Element, inherited: RunState = {}): ParagraphChild[] {
  return nodeRuns(Array.from(el.childNodes), inherited);
}

function nodeRuns(nodes: readonly Node[], inherited: RunState = {}): ParagraphChild[] {
  const runs: ParagraphChild[] = [];
  for (const node of nodes) {
    if (node.nodeType === TEXT_NODE) {
      const text = node.textContent ?? "";
      if (!text) continue;
      if (inherited.link) {
        runs.push(
          new ExternalHyperlink({
            link: inherited.link,
            children: [new TextRun({ text, ...runOptions(inherited), style: "Hyperlink" })],
          }),
        );
      } else {
        runs.push(new TextRun({ text, ...runOptions(inherited) }));
      }
      continue;
    }
    if (node.nodeType !== ELEMENT_NODE) continue;
    const child = node as Element;
    const tag = child.tagName.toLowerCase();
    if (tag === "img") {
      const p = picture(child);
      if (p) runs.push("run" in p ? p.run : p.placeholder);
      continue;
    }
    const latex = child.getAttribute("data-latex");
    if (latex !== null) {
      runs.push(new TextRun({ text: `$${latex}$`, ...runOptions(inherited) }));
      continue;
    }
    if (tag === "br") {
      runs.push(new TextRun({ break: 1 }));
      continue;
    }
    const state: RunState = { ...inherited };
    applyTag(state, child);
    const style = child.getAttribute("style");
    if (style) applyStyle(state, style);
    if (tag === "mark" && (child.hasAttribute("data-color") || (style ?? "").trim() !== "")) {
      state.highlight = "FFFF00";
    }
    runs.push(...inlineRuns(child, state));
  }
  return runs;
}

function alignment(el: Element): (typeof AlignmentType)[keyof typeof AlignmentType] | undefined {
  const style = el.getAttribute("style") ?? "";
  if (style.includes("text-align: center")) return AlignmentType.CENTER;
  if (style.includes("text-align: right")) return AlignmentType.RIGHT;
  if (style.includes("text-align: justify")) return AlignmentType.JUSTIFIED;
  return undefined;
}

const HEADINGS = {
  h1: HeadingLevel.HEADING_1,
  h2: HeadingLevel.HEADING_2,
  h3: HeadingLevel.HEADING_3,
  h4: HeadingLevel.HEADING_4,
  h5: HeadingLevel.HEADING_4,
  h6: HeadingLevel.HEADING_4,
} as const;

const QUOTE_SHAPE = {
  indent: { left: 720 },
  border: { left: { style: BorderStyle.SINGLE, size: 6, color: "999999", space: 8 } },
} as const;

const TRANSPARENT_CONTAINERS = new Set(["div", "span", "section", "article", "main", "body"]);

/** Paragraphs of elements that held nothing at all (an empty editor's lone paragraph). */
const EMPTY = new WeakSet<Paragraph>();

function blockParagraphs(node: Node, out: Paragraph[]): void {
  if (node.nodeType === TEXT_NODE) {
    const text = (node.textContent ?? "").trim();
    if (text) out.push(new Paragraph({ children: [new TextRun(text)] }));
    return;
  }
  if (node.nodeType !== ELEMENT_NODE) return;
  const el = node as Element;
  const latex = el.getAttribute("data-latex");
  if (latex !== null) {
    const block = el.getAttribute("data-type") === "block-math";
    out.push(
      new Paragraph({
        children: [new TextRun(block ? `$$${latex}$$` : `$${latex}$`)],
        alignment: block ? AlignmentType.CENTER : undefined,
      }),
    );
    return;
  }
  const tag = el.tagName.toLowerCase();
  if (tag in HEADINGS) {
    out.push(new Paragraph({ heading: HEADINGS[tag as keyof typeof HEADINGS], children: inlineRuns(el) }));
    return;
  }
  switch (tag) {
    case "p": {
      const runs = inlineRuns(el);
      const paragraph = new Paragraph({ alignment: alignment(el), children: runs });
      if (runs.length === 0) EMPTY.add(paragraph);
      out.push(paragraph);
      return;
    }
    case "blockquote":
      for (const child of Array.from(el.childNodes)) {
        if (child.nodeType === ELEMENT_NODE) {
          out.push(new Paragraph({ ...QUOTE_SHAPE, children: inlineRuns(child as Element) }));
        } else if (child.nodeType === TEXT_NODE) {
          const text = (child.textContent ?? "").trim();
          if (text) {
            out.push(
              new Paragraph({ ...QUOTE_SHAPE, children: [new TextRun({ text, italics: true, color: "666666" })] }),
            );
          }
        }
      }
      return;
    case "ul":
    case "ol":
      listParagraphs(el, 0, out);
      return;
    case "pre": {
      const lines = (el.textContent ?? "").split("\n");
      out.push(
        new Paragraph({
          shading: { type: ShadingType.SOLID, color: "F4F4F4", fill: "F4F4F4" },
          children: lines.map(
            (text, i) => new TextRun({ text, font: "Courier New", size: 20, ...(i > 0 ? { break: 1 } : {}) }),
          ),
        }),
      );
      return;
    }
    case "hr":
      out.push(new Paragraph({ border: { bottom: { style: BorderStyle.SINGLE, size: 1, color: "CCCCCC" } } }));
      return;
    case "br":
      out.push(new Paragraph({}));
      return;
    case "img": {
      const p = picture(el);
      if (!p) return;
      if ("placeholder" in p) {
        out.push(new Paragraph({ children: [p.placeholder] }));
        return;
      }
      out.push(new Paragraph({ children: [p.run] }));
      const alt = el.getAttribute("alt") ?? "";
      if (alt.trim()) {
        out.push(
          new Paragraph({ children: [new TextRun({ text: `[Alt text]: ${alt}`, italics: true, color: "666666" })] }),
        );
      }
      return;
    }
  }
  if (TRANSPARENT_CONTAINERS.has(tag)) {
    for (const child of Array.from(el.childNodes)) blockParagraphs(child, out);
    return;
  }
  if (el.childNodes.length > 0) out.push(new Paragraph({ children: inlineRuns(el) }));
}

const LIST_INDENT = 720;
const LIST_HANGING = 360;
const LIST_LEVELS = 9;
const LIST_BLOCKS = new Set(["p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "blockquote", "pre", "hr", "div"]);
/** Nested numbered lists each start again at 1: one numbering instance apiece. */
let nestedListInstances = 0;

const isListTag = (tag: string) => tag === "ul" || tag === "ol";

/**
 * Each item is its own paragraph at its level: its first line carries the
 * bullet, number or check box, later paragraphs of the item follow indented to
 * the same level, and nested lists go one level deeper.
 */
function listParagraphs(list: Element, level: number, out: Paragraph[]): void {
  const ordered = list.tagName.toLowerCase() === "ol";
  const taskList = list.getAttribute("data-type") === "taskList";
  const depth = Math.min(level, LIST_LEVELS - 1);
  const instance = ordered && level > 0 ? ++nestedListInstances : undefined;
  const indent = { left: LIST_INDENT * (depth + 1) };
  for (const item of Array.from(list.children)) {
    if (item.tagName.toLowerCase() !== "li") {
      blockParagraphs(item, out);
      continue;
    }
    const task = taskList || item.getAttribute("data-type") === "taskItem";
    const holder = task ? (item.querySelector(":scope > div") ?? item) : item;
    const box = task ? [new TextRun(`${item.getAttribute("data-checked") === "true" ? "☑" : "☐"} `)] : [];
    let first = true;
    const line = (runs: ParagraphChild[]) => {
      if (first) {
        const marker = task
          ? { indent: { ...indent, hanging: LIST_HANGING } }
          : ordered
            ? { numbering: { reference: ORDERED_REFERENCE, level: depth, ...(instance ? { instance } : {}) } }
            : { bullet: { level: depth } };
        out.push(new Paragraph({ style: "ListParagraph", ...marker, children: [...box, ...runs] }));
        first = false;
      } else {
        out.push(new Paragraph({ style: "ListParagraph", indent, children: runs }));
      }
    };
    let inline: Node[] = [];
    const flush = () => {
      const runs = nodeRuns(inline);
      const visible = inline.some((n) => (n.textContent ?? "").trim() !== "" || n.nodeType === ELEMENT_NODE);
      if (visible) line(runs);
      inline = [];
    };
    for (const node of Array.from(holder.childNodes)) {
      const tag = node.nodeType === ELEMENT_NODE ? (node as Element).tagName.toLowerCase() : "";
      if (!LIST_BLOCKS.has(tag)) {
        inline.push(node);
        continue;
      }
      flush();
      const el = node as Element;
      if (isListTag(tag)) {
        if (first) line([]);
        listParagraphs(el, level + 1, out);
      } else if (tag === "p" || tag in HEADINGS) {
        line(inlineRuns(el));
      } else {
        if (first) line([]);
        blockParagraphs(el, out);
      }
    }
    flush();
    if (first) line([]);
  }
}

const orderedLevels = Array.from({ length: LIST_LEVELS }, (_, level) => ({
  level,
  format: LevelFormat.DECIMAL,
  text: `%${level + 1}.`,
  start: 1,
  alignment: AlignmentType.LEFT,
  style: { paragraph: { indent: { left: LIST_INDENT * (level + 1), hanging: LIST_HANGING } } },
}));

/** The Word document of an HTML text, not yet packed. */
export function buildDocxDocument(html: string): Document {
  const parsed = new DOMParser().parseFromString(resolveThemeColoursInHtml(html), "text/html");
  nestedListInstances = 0;
  const paragraphs: Paragraph[] = [];
  for (const node of Array.from(parsed.body.childNodes)) blockParagraphs(node, paragraphs);
  // An empty editor document is one empty paragraph: that holds nothing either.
  if (!paragraphs.some((p) => !EMPTY.has(p))) paragraphs.length = 0;
  if (paragraphs.length === 0) paragraphs.push(new Paragraph({ children: [new TextRun("(No content)")] }));
  const heading = (color: string, size?: number, italics?: boolean) => ({
    run: { color, size, italics },
    paragraph: {},
  });
  return new Document({
    styles: {
      default: {
        document: { run: { font: "Calibri", size: 24 }, paragraph: { spacing: { after: 120 } } },
        heading1: heading("2E74B5", 32),
        heading2: heading("2E74B5", 26),
        heading3: heading("1F4D78", 24),
        heading4: heading("2E74B5", undefined, true),
        hyperlink: { run: { color: "0563C1", underline: { type: UnderlineType.SINGLE } } },
        listParagraph: {},
      },
    },
    numbering: {
      config: [
        {
          reference: ORDERED_REFERENCE,
          levels: orderedLevels,
        },
      ],
    },
    sections: [
      {
        properties: {
          page: {
            size: { width: 11906, height: 16838, orientation: PageOrientation.PORTRAIT },
            margin: { top: 1440, right: 1440, bottom: 1440, left: 1440, header: 708, footer: 708 },
          },
        },
        children: paragraphs,
      },
    ],
  });
}

/** Builds the Word document of the HTML and offers it under the name, ".docx" added when missing. */
export async function exportHtmlToDocx(html: string, fileName: string): Promise<void> {
  const blob = await Packer.toBlob(buildDocxDocument(html));
  const typed = blob.type ? blob : new Blob([blob], { type: DOCX_MIME });
  await saveFile(typed, fileName.endsWith(".docx") ? fileName : `${fileName}.docx`);
}

/** True when the HTML holds a picture, a table, a rule or visible text. */
export function hasExportableContent(html: string | null | undefined): boolean {
  if (!html) return false;
  const lower = html.toLowerCase();
  if (lower.includes("<img") || lower.includes("<table") || lower.includes("<hr")) return true;
  return (
    html
      .replace(/<[^>]*>/g, "")
      .replace(/&nbsp;/gi, " ")
      .trim() !== ""
  );
}

export interface TranscriptTextWord {
  readonly text: string;
  readonly speaker_id?: string | number | null;
}

function speakerLabel(id: string | number): string {
  if (typeof id === "number") return String(id + 1);
  const digits = /(\d+)$/.exec(id);
  return digits ? String(Number(digits[1]) + 1) : id;
}

/** The transcript as the plain text its export writes. */
export function transcriptText(words: readonly TranscriptTextWord[], title: string): string {
  let out = `${title}\n${"=".repeat(title.length)}\n\n`;
  let speaker: string | number | undefined;
  let lineStart = true;
  for (const word of words) {
    const id = word.speaker_id;
    if (id !== undefined && id !== null && id !== speaker) {
      speaker = id;
      out += `\n[Speaker ${speakerLabel(id)}]\n`;
      lineStart = true;
    }
    out += (lineStart ? "" : " ") + word.text;
    lineStart = false;
  }
  return out;
}

/** Writes the transcript as "<title>.txt": UTF-8 without byte-order mark, line feeds only. */
export async function exportTranscriptText(words: readonly TranscriptTextWord[], title: string): Promise<void> {
  const blob = new Blob([new TextEncoder().encode(transcriptText(words, title))], { type: "text/plain;charset=utf-8" });
  await saveFile(blob, `${title}.txt`);
}
