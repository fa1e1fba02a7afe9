// Build step: the PDF export's fallback faces become files of our own assets.
import { readFileSync } from "node:fs";
import type { Plugin } from "vite";
import { PDF_FONT_DIR, PDF_FONT_SOURCES } from "./pdfFontFiles.ts";

function read(name: string): Buffer {
  const path = PDF_FONT_SOURCES[name]!;
  try {
    return readFileSync(path);
  } catch (error) {
    throw new Error(`The PDF export needs ${path} (run scripts/deps.sh): ${String(error)}`);
  }
}

export function pdfFontAssets(): Plugin {
  return {
    name: "corvane-pdf-fonts",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0] ?? "";
        const name = path.startsWith(`/${PDF_FONT_DIR}`) ? path.slice(PDF_FONT_DIR.length + 1) : "";
        if (!(name in PDF_FONT_SOURCES)) return next();
        res.setHeader("Content-Type", "font/sfnt");
        res.end(read(name));
      });
    },
    generateBundle() {
      for (const name of Object.keys(PDF_FONT_SOURCES)) {
        this.emitFile({ type: "asset", fileName: `${PDF_FONT_DIR}${name}`, source: read(name) });
      }
    },
  };
}
