// What the welcome page costs before its first paint: the scripts index.html
// names (the entry and its static imports), and each area's own chunk.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

export const FIRST_PAGE_LIMIT_BYTES = 500 * 1024;
export const AREA_NAMES = ["recording", "session", "notes", "library", "live"];
export const LANGUAGE_CHUNK = /^(en|fr|es|nb)-[A-Z]{2}-/;

export function firstPageScripts(dist) {
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const files = [...html.matchAll(/(?:src|href)="\/?(assets\/[^"]+\.js)"/g)].map((m) => m[1]);
  const sizeOf = (file) => statSync(join(dist, file)).size;
  const assets = readdirSync(join(dist, "assets"));
  const areas = Object.fromEntries(
    AREA_NAMES.map((area) => {
      const chunks = assets.filter((f) => f.startsWith(`${area}-`) && f.endsWith(".js"));
      return [area, chunks.reduce((sum, f) => sum + sizeOf(join("assets", f)), 0)];
    }),
  );
  return { files, bytes: files.reduce((sum, file) => sum + sizeOf(file), 0), areas };
}
