// Rich text as PDF. Inside the shell the PDF is written here with embedded
// fonts and saved through the save dialog; in a plain browser the HTML goes to
// a print window whose dialog saves it.
import { useCallback, type RefObject } from "react";
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { saveFile } from "@shell/platform/saveFile";
import { exportHtmlToDocx } from "./exportNotes";
import { decodeDataUrl, sniffImageKind } from "./imageBytes";
import { resolveThemeColoursInHtml } from "./themeColours";
import { applyFallbackFaces, cmapCoverage, FALLBACK_FAMILIES, needsFallback } from "./pdfFallback";
import { CJK_FACE, PDF_FALLBACK_FILES, PDF_FONT_DIR } from "./pdfFontFiles";

const log = createLogger("exportPdf");

export const PDF_STYLES = {
  h1: { fontSize: 20, bold: true, margin: [0, 0, 0, 6] },
  h2: { fontSize: 16, bold: true, margin: [0, 0, 0, 5] },
  h3: { fontSize: 13, bold: true, margin: [0, 0, 0, 4] },
  blockquote: { italics: true, color: "#666666", margin: [10, 0, 0, 0] },
  code: { font: "Courier", background: "#F4F4F4" },
  pre: { font: "Courier", background: "#F4F4F4", margin: [0, 4, 0, 4] },
  a: { color: "#8F4D77" },
  figcaption: { fontSize: 9, italics: true, color: "#666666", margin: [0, 0, 0, 6] },
} as const;

const DEFAULT_STYLE = { font: "Roboto", fontSize: 11, lineHeight: 1.4, color: "#333333" };
const COURIER_FACES = {
  normal: "Courier",
  bold: "Courier-Bold",
  italics: "Courier-Oblique",
  bolditalics: "Courier-BoldOblique",
};

export const PRINT_STYLESHEET = [
  "body { font-family: 'Segoe UI', Tahoma, Geneva, Verdana, sans-serif; font-size: 11pt; line-height: 1.6; color: #333; max-width: 800px; margin: 0 auto; padding: 40px; }",
  "h1 { font-size: 20pt; margin-bottom: 8pt; }",
  "h2 { font-size: 16pt; margin-bottom: 6pt; }",
  "h3 { font-size: 13pt; margin-bottom: 4pt; }",
  "p { margin-bottom: 6pt; }",
  "ul, ol { margin-bottom: 6pt; padding-left: 20pt; }",
  "blockquote { border-left: 3px solid #ccc; padding-left: 10pt; margin-left: 0; color: #666; }",
  "code { font-family: 'Courier New', monospace; background: #f4f4f4; padding: 2px 4px; border-radius: 3px; }",
  "pre { font-family: 'Courier New', monospace; background: #f4f4f4; padding: 10pt; border-radius: 5px; overflow-x: auto; }",
  "img { max-width: 100%; }",
  "figure { display: block; }",
  "a { color: #8f4d77; }",
  "mark { background: #ffe066; padding: 1px 3px; }",
  "@media print { body { padding: 0; } }",
].join("\n");

type PdfWriter = (typeof import("pdfmake/build/pdfmake"))["default"];
type Converter = (typeof import("html-to-pdfmake"))["default"];

/** Where the writer, its fonts and the converter come from; replaced in tests. */
export const pdfModules = {
  writer: () => import("pdfmake/build/pdfmake"),
  roboto: () => import("pdfmake/build/fonts/Roboto"),
  courier: () => import("pdfmake/build/standard-fonts/Courier"),
  converter: () => import("html-to-pdfmake"),
  typesetter: () => import("katex"),
  typesetterCss: () => import("katex/dist/katex.min.css?inline"),
  /** A fallback face's file, fetched from our own assets. */
  fallbackFont: async (name: string): Promise<Uint8Array> => {
    const response = await fetch(`${import.meta.env.BASE_URL}${PDF_FONT_DIR}${name}`);
    if (!response.ok) throw new Error(`The PDF font ${name} could not be loaded (${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  },
};

const moduleDefault = <T>(m: { default?: T } | T): T =>
  (typeof m === "object" && m !== null && "default" in m ? (m as { default: T }).default : m) as T;

let writerLoad: Promise<PdfWriter> | null = null;
let robotoCoverage: ((cp: number) => boolean) | null = null;
let fallbackLoad: Promise<(cp: number) => boolean> | null = null;
let converterLoad: Promise<Converter> | null = null;

function loadWriter(): Promise<PdfWriter> {
  if (!writerLoad) {
    writerLoad = Promise.all([pdfModules.writer(), pdfModules.roboto(), pdfModules.courier()]).then(
      ([writerModule, roboto, courier]) => {
        const writer = moduleDefault<PdfWriter>(writerModule);
        const robotoFonts = moduleDefault(roboto) as { vfs?: Record<string, { data: string } | string> };
        // The regular face's file, found by its ending (the name stays out of the main files).
        const regular = Object.entries(robotoFonts.vfs ?? {}).find(([name]) => name.endsWith("-Regular.ttf"))?.[1];
        const base64 = typeof regular === "string" ? regular : regular?.data;
        robotoCoverage = base64 ? cmapCoverage(decodeDataUrl(`data:font/ttf;base64,${base64}`)) : () => true;
        writer.addFontContainer(robotoFonts);
        writer.addFontContainer(moduleDefault(courier));
        writer.addFonts({ Courier: COURIER_FACES });
        // Pictures are embedded from data only; the writer never fetches.
        writer.setUrlAccessPolicy?.(() => false);
        return writer;
      },
    );
    writerLoad.catch(() => {
      writerLoad = null;
    });
  }
  return writerLoad;
}

/** Registers the fallback faces once; answers which characters the symbols face has. */
function loadFallbackFaces(writer: PdfWriter): Promise<(cp: number) => boolean> {
  if (!fallbackLoad) {
    const { symbols, symbolsBold, cjk } = PDF_FALLBACK_FILES;
    fallbackLoad = Promise.all([symbols, symbolsBold, cjk].map((name) => pdfModules.fallbackFont(name))).then(
      ([symbolBytes, symbolBoldBytes, cjkBytes]) => {
        const vfs: Record<string, { data: Uint8Array }> = {
          [symbols]: { data: symbolBytes! },
          [symbolsBold]: { data: symbolBoldBytes! },
          [cjk]: { data: cjkBytes! },
        };
        writer.addVirtualFileSystem(vfs);
        const cjkFace = [cjk, CJK_FACE];
        writer.addFonts({
          [FALLBACK_FAMILIES.symbols]: {
            normal: symbols,
            bold: symbolsBold,
            italics: symbols,
            bolditalics: symbolsBold,
          },
          [FALLBACK_FAMILIES.cjk]: { normal: cjkFace, bold: cjkFace, italics: cjkFace, bolditalics: cjkFace },
        });
        return cmapCoverage(symbolBytes!);
      },
    );
    fallbackLoad.catch(() => {
      fallbackLoad = null;
    });
  }
  return fallbackLoad;
}

function loadConverter(): Promise<Converter> {
  if (!converterLoad) {
    converterLoad = pdfModules.converter().then((m) => moduleDefault<Converter>(m));
    converterLoad.catch(() => {
      converterLoad = null;
    });
  }
  return converterLoad;
}

const parse = (html: string) => new DOMParser().parseFromString(html, "text/html");

function mathAsText(el: Element): string {
  const latex = el.getAttribute("data-latex") ?? "";
  return el.getAttribute("data-type") === "block-math" ? `$$${latex}$$` : `$${latex}$`;
}

function replaceMathWithText(html: string): string {
  if (!html.includes("data-latex")) return html;
  const doc = parse(html);
  for (const el of Array.from(doc.body.querySelectorAll("[data-latex]"))) el.textContent = mathAsText(el);
  return doc.body.innerHTML;
}

/** Task items as one line each: the check box drawn as a character before the item's text. */
function taskItemsAsText(html: string): string {
  if (!html.includes("taskItem")) return html;
  const doc = parse(html);
  for (const list of Array.from(doc.body.querySelectorAll('ul[data-type="taskList"]'))) {
    list.setAttribute("style", "list-style-type: none");
  }
  for (const item of Array.from(doc.body.querySelectorAll('li[data-type="taskItem"]'))) {
    const box = item.getAttribute("data-checked") === "true" ? "☑ " : "☐ ";
    item.querySelector(":scope > label")?.remove();
    const holder = item.querySelector(":scope > div");
    if (holder) holder.replaceWith(...Array.from(holder.childNodes));
    const first = item.firstElementChild;
    const target = first && first.tagName.toLowerCase() === "p" ? first : item;
    target.insertBefore(doc.createTextNode(box), target.firstChild);
  }
  return doc.body.innerHTML;
}

/** Every picture with alternative text gets a caption below it, in a figure. */
export function captionAltTexts(html: string): string {
  if (!/<img/i.test(html)) return html;
  const doc = parse(html);
  for (const img of Array.from(doc.body.querySelectorAll("img"))) {
    const alt = (img.getAttribute("alt") ?? "").trim();
    if (!alt) continue;
    const figure = doc.createElement("figure");
    figure.setAttribute("style", "margin: 0 0 8pt 0");
    img.replaceWith(figure);
    figure.appendChild(img);
    const caption = doc.createElement("figcaption");
    caption.setAttribute("style", "font-size: 9pt; color: #666666; font-style: italic; margin-top: 3px");
    caption.textContent = alt;
    figure.appendChild(caption);
  }
  return doc.body.innerHTML;
}

/** A picture the PDF writer can embed: PNG or JPEG data that really is PNG or JPEG. */
function embeddable(src: string): boolean {
  const lower = src.toLowerCase();
  if (
    !lower.startsWith("data:image/png") &&
    !lower.startsWith("data:image/jpeg") &&
    !lower.startsWith("data:image/jpg")
  ) {
    return false;
  }
  try {
    const bytes = decodeDataUrl(src);
    const kind = sniffImageKind(bytes);
    // A PNG needs its header chunk whole to be read at all.
    return kind === "jpg" || (kind === "png" && bytes.length >= 33 && hasPngEnd(bytes));
  } catch {
    return false;
  }
}

function hasPngEnd(bytes: Uint8Array): boolean {
  // "IEND" in the last chunk: a cut-short PNG fails inside the writer.
  const n = bytes.length;
  return n >= 12 && bytes[n - 8] === 0x49 && bytes[n - 7] === 0x45 && bytes[n - 6] === 0x4e && bytes[n - 5] === 0x44;
}

function stripUnembeddable(html: string): string {
  if (!/<img/i.test(html)) return html;
  const doc = parse(html);
  let removed = 0;
  for (const img of Array.from(doc.body.querySelectorAll("img"))) {
    if (embeddable(img.getAttribute("src") ?? "")) continue;
    img.remove();
    removed++;
  }
  if (removed === 0) return html;
  log.warn(`Stripped ${removed} non-embeddable image(s) from PDF export`);
  return doc.body.innerHTML;
}

const withPdfExtension = (name: string) => (name.endsWith(".pdf") ? name : `${name}.pdf`);

/** The PDF of the HTML as the shell writes it, without saving. */
export async function renderPdf(html: string, title: string): Promise<Blob> {
  const captioned = captionAltTexts(replaceMathWithText(taskItemsAsText(resolveThemeColoursInHtml(html))));
  const [converter, writer] = await Promise.all([loadConverter(), loadWriter()]);
  const prepared = stripUnembeddable(captioned);
  let content = converter(prepared, {
    window,
    defaultStyles: PDF_STYLES,
    ignoreStyles: ["font-family"],
  });
  // Text Roboto cannot draw is drawn in a fallback face rather than left out.
  const base = robotoCoverage ?? (() => true);
  if (needsFallback(parse(prepared).body.textContent ?? "", base)) {
    const symbols = await loadFallbackFaces(writer);
    content = applyFallbackFaces(content, { base, symbols });
  }
  return writer.createPdf({ info: { title }, content, defaultStyle: DEFAULT_STYLE }).getBlob();
}

async function typesetMath(html: string): Promise<{ html: string; css: string }> {
  if (!html.includes("data-latex")) return { html, css: "" };
  const [katexModule, cssModule] = await Promise.all([pdfModules.typesetter(), pdfModules.typesetterCss()]);
  const katex = moduleDefault<typeof import("katex")>(katexModule);
  const css = moduleDefault<string>(cssModule);
  const doc = parse(html);
  for (const el of Array.from(doc.body.querySelectorAll("[data-latex]"))) {
    const latex = el.getAttribute("data-latex") ?? "";
    try {
      el.innerHTML = katex.renderToString(latex, {
        displayMode: el.getAttribute("data-type") === "block-math",
        throwOnError: false,
      });
    } catch (error) {
      log.warn("Failed to render math for PDF export", error);
      el.textContent = mathAsText(el);
    }
  }
  return { html: doc.body.innerHTML, css };
}

function printPage(body: string, css: string): string {
  const styles = css ? `${PRINT_STYLESHEET}\n${css}` : PRINT_STYLESHEET;
  return `<!DOCTYPE html><html><head><title></title><style>${styles}</style></head><body>${body}</body></html>`;
}

async function printInBrowser(html: string, fileName: string): Promise<void> {
  const win = window.open("", "_blank");
  if (!win) return;
  const typeset = await typesetMath(html);
  const body = captionAltTexts(typeset.html);
  win.document.open();
  win.document.write(printPage(body, typeset.css));
  win.document.close();
  win.document.title = fileName;
  const print = () => {
    win.focus();
    win.print();
    win.close();
  };
  if (win.document.readyState === "complete") setTimeout(print, 0);
  else win.addEventListener("load", print, { once: true });
}

/**
 * Exports the HTML as PDF: saved as "<fileName>.pdf" inside the shell,
 * printed from a new window in a browser (resolving once it is filled).
 */
export async function exportHtmlToPdf(html: string, fileName: string): Promise<void> {
  if (!isDesktop) {
    await printInBrowser(html, fileName);
    return;
  }
  const blob = await renderPdf(html, fileName);
  await saveFile(blob, withPdfExtension(fileName));
}

export interface CaptionEditorHandle {
  getHTML(): string;
}

/** The caption screens' downloads of their caption document. Failures are not shown. */
export function useCaptionExport(editorRef: RefObject<CaptionEditorHandle | null>, sessionId: string) {
  const handleDownloadPdf = useCallback(() => {
    const html = editorRef.current?.getHTML() ?? "";
    if (!html) return;
    void exportHtmlToPdf(html, `captions-${sessionId}`).catch((error: unknown) =>
      log.warn("Caption PDF export failed", error),
    );
  }, [editorRef, sessionId]);
  const handleDownloadDocx = useCallback(async () => {
    const html = editorRef.current?.getHTML() ?? "";
    if (!html) return;
    await exportHtmlToDocx(html, `captions-${sessionId}.docx`);
  }, [editorRef, sessionId]);
  return { handleDownloadPdf, handleDownloadDocx };
}
