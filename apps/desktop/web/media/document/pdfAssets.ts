// Build step: the PDF renderer's character maps and standard font data become
// files of our own assets, so that nothing is loaded from another origin.
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, normalize, sep } from "node:path";
import type { Plugin } from "vite";
import { PDF_ASSET_DIRS } from "./pdfAssetDirs.ts";

const SOURCES: [string, string][] = [
  ["cmaps", PDF_ASSET_DIRS.cmaps],
  ["standard_fonts", PDF_ASSET_DIRS.standardFonts],
];

function pdfjsRoot(): string {
  return dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json"));
}

export function pdfAssets(): Plugin {
  return {
    name: "corvane-pdf-assets",
    configureServer(server) {
      const root = pdfjsRoot();
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0] ?? "";
        for (const [folder, prefix] of SOURCES) {
          if (!path.startsWith(`/${prefix}`)) continue;
          const base = join(root, folder);
          const file = normalize(join(base, decodeURIComponent(path.slice(prefix.length + 1))));
          if (!file.startsWith(base + sep)) break;
          try {
            res.setHeader("Content-Type", "application/octet-stream");
            res.end(readFileSync(file));
            return;
          } catch {
            break;
          }
        }
        next();
      });
    },
    generateBundle() {
      const root = pdfjsRoot();
      for (const [folder, prefix] of SOURCES) {
        for (const name of readdirSync(join(root, folder))) {
          if (name === "LICENSE") continue;
          this.emitFile({
            type: "asset",
            fileName: `${prefix}${name}`,
            source: readFileSync(join(root, folder, name)),
          });
        }
      }
    },
  };
}
