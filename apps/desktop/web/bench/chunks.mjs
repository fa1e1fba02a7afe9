// What the first dashboard visit loads, from a release build (npm run build):
// the dashboard's chunk and every chunk it imports statically, and whether
// any of them holds editor code. Also each chunk's size, the figure of the
// build's chunks. Usage: node bench/chunks.mjs [dist folder]
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

const dir = join(process.argv[2] ?? "dist", "assets");
const chunks = readdirSync(dir).filter((f) => f.endsWith(".js"));
const text = new Map(chunks.map((c) => [c, readFileSync(join(dir, c), "utf8")]));
const size = (c) => statSync(join(dir, c)).size;

/** Static imports only: `import x from "./a.js"` and `import "./a.js"`, not `import("./a.js")`. */
function staticImports(source) {
  const found = new Set();
  for (const m of source.matchAll(/(?:^|[;\n}])\s*(?:import|export)\s*(?:[^"'();]*?from\s*)?["']\.\/([^"']+\.js)["']/g))
    found.add(m[1]);
  return [...found];
}
function closure(start) {
  const seen = new Set();
  const walk = (c) => {
    if (seen.has(c) || !text.has(c)) return;
    seen.add(c);
    for (const d of staticImports(text.get(c))) walk(d);
  };
  walk(start);
  return seen;
}

// Marks of the editor's code: ProseMirror's view, Tiptap's core, KaTeX, Yjs.
const EDITOR_MARKS = {
  ProseMirror: /ProseMirror-focused|prosemirror-view/,
  Tiptap: /\[tiptap warn\]/,
  KaTeX: /katex-display|KaTeX parse error/,
  Yjs: /Yjs was already imported/,
};
const dashboard = chunks.filter((c) => c.startsWith("library-") && text.get(c).includes("folder-dialog-opened"));
if (dashboard.length !== 1) throw new Error(`expected one dashboard chunk, found ${dashboard.join(", ") || "none"}`);
const loaded = closure(dashboard[0]);
let bytes = 0;
for (const c of loaded) bytes += size(c);
console.log(`first dashboard visit: ${dashboard[0]} and ${loaded.size - 1} static imports, ${bytes} bytes`);
for (const [name, mark] of Object.entries(EDITOR_MARKS)) {
  const holders = [...loaded].filter((c) => mark.test(text.get(c)));
  console.log(`  ${name}: ${holders.length ? "LOADED in " + holders.join(", ") : "not loaded"}`);
}
console.log("\nchunks over 50 kB, largest first:");
for (const c of chunks.filter((c) => size(c) > 50_000).sort((a, b) => size(b) - size(a)))
  console.log(`  ${String(size(c)).padStart(9)}  ${c}${loaded.has(c) ? "  (dashboard)" : ""}`);
