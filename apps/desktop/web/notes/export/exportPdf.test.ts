import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { GIF_DATA_URL, JPEG_DATA_URL, PNG_DATA_URL, TRUNCATED_PNG_DATA_URL } from "./testImages";

const state = vi.hoisted(() => ({
  desktop: true,
  files: [] as { blob: Blob; name: string }[],
  logs: [] as [string, string][],
}));
vi.mock("@shell/platform/flags", () => ({
  get isDesktop() {
    return state.desktop;
  },
  isMac: false,
  isWindowsDesktop: true,
}));
vi.mock("@shell/platform/saveFile", () => ({
  saveFile: async (blob: Blob, name: string) => void state.files.push({ blob, name }),
}));
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => {
    const at = (level: string) => (message: string) => void state.logs.push([level, message]);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));

import { exportHtmlToPdf, pdfModules } from "./exportPdf";
import { PDF_FONT_SOURCES } from "./pdfFontFiles";

// The fallback faces come from the system's font packages, as the build takes them.
const fontLoads: string[] = [];
pdfModules.fallbackFont = async (name: string) => {
  fontLoads.push(name);
  return new Uint8Array(readFileSync(PDF_FONT_SOURCES[name]!));
};

const dir = mkdtempSync(join(tmpdir(), "cv-pdf-"));
let count = 0;

function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.readAsArrayBuffer(blob);
  });
}

/** Exports through the shell path and reads the saved PDF with poppler. */
async function exported(html: string, name = "Notes"): Promise<{ file: string; text: string; fonts: string }> {
  await exportHtmlToPdf(html, name);
  const saved = state.files.at(-1)!;
  const file = join(dir, `out-${count++}.pdf`);
  writeFileSync(file, await bytesOf(saved.blob));
  return {
    file,
    text: execFileSync("pdftotext", ["-layout", file, "-"]).toString("utf8"),
    fonts: execFileSync("pdffonts", [file]).toString("utf8"),
  };
}

beforeEach(() => {
  state.desktop = true;
  state.files = [];
  state.logs = [];
});

describe("PDF export in the desktop shell", () => {
  it("embeds Roboto for text, uses standard Courier for code, and prints math as TeX text", async () => {
    const { text, fonts } = await exported(
      '<h1>Cells</h1><p>Area <span data-type="inline-math" data-latex="x^2"></span> and <span style="font-family: Georgia">serif</span></p>' +
        '<div data-type="block-math" data-latex="\\frac{a}{b}"></div><pre><code>let x = 1;</code></pre>' +
        '<p><span style="color: var(--color-editor-text-red)">palette</span> <mark data-color="x" style="background-color: var(--x)">hi</mark></p>',
    );
    expect(text).toContain("Area $x^2$ and serif");
    expect(text).toMatch(/^\s*\$\$\\frac\{a\}\{b\}\$\$\s*$/m);
    expect(text).toContain("let x = 1;");
    expect(text).toContain("palette hi");
    const rows = fonts.split("\n").slice(2).filter(Boolean);
    expect(rows.some((r) => /\+Roboto-Regular\s+CID TrueType\s+\S+\s+yes\s/.test(r))).toBe(true);
    expect(rows.some((r) => /Roboto-Medium\s/.test(r))).toBe(true);
    expect(rows.some((r) => /^Courier\s+Type 1\s+\S+\s+no\s/.test(r))).toBe(true);
    expect(rows.some((r) => /Georgia/.test(r))).toBe(false);
  }, 60_000);

  it("loses no character: Roboto first, a symbols face and a CJK face for the rest, loaded only when needed", async () => {
    const { text: latin } = await exported("<p>Plain Ærøskøbing text – “quoted” … Ελληνικά Привет</p>");
    expect(latin).toContain("Plain Ærøskøbing text – “quoted” … Ελληνικά Привет");
    expect(fontLoads).toEqual([]);
    const line = "Ærøskøbing – 東京 – Ελληνικά – Привет";
    const { text, fonts } = await exported(
      `<h1>${line}</h1><p>${line}</p><p><strong>太字</strong> and <em>한국어</em> ☐ ☑ → ∑ 😀?</p><ul><li><p>列表 item</p></li></ul>`,
    );
    expect(text).toContain(line);
    expect(text).toContain("太字 and 한국어 ☐ ☑ → ∑");
    expect(text).toContain("列表 item");
    const rows = fonts.split("\n").slice(2).filter(Boolean);
    expect(rows.some((r) => /\+NotoSansCJKsc-Regular\s/.test(r) && /\syes\s+yes\s/.test(r))).toBe(true);
    expect(rows.some((r) => /\+DejaVuSans\s/.test(r))).toBe(true);
    expect(rows.some((r) => /\+Roboto-Regular\s/.test(r))).toBe(true);
    expect(new Set(fontLoads).size).toBe(3);
  }, 120_000);

  it("draws task items with their check box on one line, and palette colours as their light-theme values", async () => {
    const write = vi.spyOn(await pdfModules.writer().then((m) => m.default), "createPdf");
    const html =
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><label><input type="checkbox" checked="checked"><span></span></label><div><p>Done thing</p></div></li>' +
      '<li data-type="taskItem" data-checked="false"><label><input type="checkbox"><span></span></label><div><p>Open thing</p></div></li></ul>' +
      '<p><span style="color: var(--color-editor-text-red)">red words</span></p>';
    const { text } = await exported(html);
    const lines = text.split("\n").map((l) => l.trim());
    expect(lines).toContain("☑ Done thing");
    expect(lines).toContain("☐ Open thing");
    const definition = JSON.stringify(write.mock.calls.at(-1)![0]);
    const colour =
      /"text":"red words"[^}]*"color":"(#[0-9a-f]{6})"|"color":"(#[0-9a-f]{6})"[^}]*"text":"red words"/.exec(
        definition,
      );
    const hex = colour?.[1] ?? colour?.[2] ?? "";
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
    expect(r - Math.max(g, b)).toBeGreaterThan(100);
    write.mockRestore();
  }, 60_000);

  it("strips pictures it cannot embed with one warning, keeping their captions", async () => {
    const html =
      `<p><img src="${JPEG_DATA_URL}" alt="Photo"></p>` +
      `<p><img src="${PNG_DATA_URL}"></p>` +
      `<p><img src="${GIF_DATA_URL}" alt="Animated"></p>` +
      '<p><img src="https://example.com/chart.png" alt="Chart"></p>' +
      `<p><img src="${TRUNCATED_PNG_DATA_URL}"></p>` +
      `<p><img src="${GIF_DATA_URL.replace("image/gif", "image/png")}"></p>`;
    const { text, file } = await exported(html);
    expect(state.logs).toEqual([["warn", "Stripped 4 non-embeddable image(s) from PDF export"]]);
    for (const caption of ["Photo", "Animated", "Chart"]) expect(text).toContain(caption);
    const images = execFileSync("pdfimages", ["-list", file]).toString().split("\n").slice(2).filter(Boolean);
    expect(images).toHaveLength(2);
  }, 60_000);

  it("names the file and its title after the caller's name", async () => {
    const { file } = await exported("<p>x</p>", "Biology");
    expect(state.files.at(-1)!.name).toBe("Biology.pdf");
    expect(execFileSync("pdfinfo", [file]).toString()).toMatch(/^Title:\s+Biology$/m);
    await exported("<p>x</p>", "Biology - Transcript");
    expect(state.files.at(-1)!.name).toBe("Biology - Transcript.pdf");
    await exported("<p>x</p>", "already.pdf");
    expect(state.files.at(-1)!.name).toBe("already.pdf");
  }, 60_000);

  it("exports a 2,000-paragraph note with pictures", async () => {
    const html = Array.from({ length: 2000 }, (_, i) =>
      i % 200 === 0 ? `<p><img src="${PNG_DATA_URL}" alt="Figure ${i}"></p>` : `<p>Paragraph ${i} <em>note</em></p>`,
    ).join("");
    const { text, file } = await exported(html, "Long");
    expect(text).toContain("Paragraph 1999 note");
    expect(text).toContain("Figure 1800");
    const images = execFileSync("pdfimages", ["-list", file]).toString().split("\n").slice(2).filter(Boolean);
    expect(images).toHaveLength(10);
  }, 180_000);

  it("loads the writer again after a failed load", async () => {
    const real = pdfModules.writer;
    const failing = vi.fn(() => Promise.reject(new Error("chunk failed")));
    pdfModules.writer = failing as unknown as typeof real;
    try {
      // The writer may already be loaded by the tests above: start from a clean module.
      vi.resetModules();
      const fresh = await import("./exportPdf");
      fresh.pdfModules.writer = failing as unknown as typeof real;
      await expect(fresh.exportHtmlToPdf("<p>x</p>", "A")).rejects.toThrow("chunk failed");
      fresh.pdfModules.writer = real;
      await fresh.exportHtmlToPdf("<p>x</p>", "A");
      expect(failing).toHaveBeenCalledTimes(1);
      expect(state.files.map((f) => f.name)).toEqual(["A.pdf"]);
    } finally {
      pdfModules.writer = real;
    }
  }, 60_000);
});

describe("PDF export in a plain browser", () => {
  function fakeWindow() {
    const events: string[] = [];
    const doc = {
      written: "",
      title: "",
      readyState: "complete",
      open: () => events.push("open"),
      write: (html: string) => {
        doc.written += html;
      },
      close: () => events.push("document closed"),
    };
    const win = {
      document: doc,
      focus: () => undefined,
      print: () => events.push(`print "${doc.title}"`),
      close: () => events.push("close"),
      addEventListener: () => undefined,
    };
    return { win, doc, events };
  }

  it("prints typeset math and captions from a window titled with the file name, then closes it", async () => {
    state.desktop = false;
    const { win, doc, events } = fakeWindow();
    const open = vi.spyOn(window, "open").mockReturnValue(win as unknown as Window);
    // Vitest hands out CSS as empty text; the build gives the typesetter's stylesheet.
    const css = vi.spyOn(pdfModules, "typesetterCss").mockResolvedValue({ default: ".katex { font-size: 1.21em; }" });
    vi.useFakeTimers();
    try {
      await exportHtmlToPdf(
        `<p>Area <span data-type="inline-math" data-latex="x^2"></span></p><div data-type="block-math" data-latex="\\frac{1}{2"></div><img src="${GIF_DATA_URL}" alt=" Loop ">`,
        "Biology",
      );
      expect(open).toHaveBeenCalledWith("", "_blank");
      const page = new DOMParser().parseFromString(doc.written, "text/html");
      expect(doc.written.startsWith("<!DOCTYPE html><html><head><title></title><style>body { font-family:")).toBe(true);
      expect(page.querySelector("style")!.textContent).toMatch(/padding: 0; \} \}\n\.katex \{ font-size: 1\.21em; \}$/);
      expect(page.querySelector('span[data-latex="x^2"] .katex')).not.toBeNull();
      expect(
        page.querySelector('div[data-type="block-math"] .katex-display, div[data-type="block-math"] .katex-error'),
      ).not.toBeNull();
      const figure = page.querySelector("figure")!;
      expect(figure.getAttribute("style")).toBe("margin: 0 0 8pt 0");
      expect(figure.querySelector("img")!.getAttribute("src")).toBe(GIF_DATA_URL);
      expect(figure.querySelector("figcaption")!.textContent).toBe("Loop");
      expect(events).toEqual(["open", "document closed"]);
      await vi.runAllTimersAsync();
      expect(events).toEqual(["open", "document closed", 'print "Biology"', "close"]);
      expect(state.files).toEqual([]);
    } finally {
      vi.useRealTimers();
      open.mockRestore();
      css.mockRestore();
    }
  });

  it("ends silently when the window is blocked, and leaves out the typesetter without math", async () => {
    state.desktop = false;
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const typesetter = vi.spyOn(pdfModules, "typesetter");
    await expect(exportHtmlToPdf("<p>x</p>", "A")).resolves.toBeUndefined();
    const { win, doc } = fakeWindow();
    open.mockReturnValue(win as unknown as Window);
    await exportHtmlToPdf("<p>plain</p>", "A");
    expect(doc.written).not.toContain("katex");
    expect(typesetter).not.toHaveBeenCalled();
    expect(state.logs).toEqual([]);
    open.mockRestore();
  });
});
