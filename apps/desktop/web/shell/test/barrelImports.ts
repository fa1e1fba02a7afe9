import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

/** Packages whose index only re-exports modules of their own, and that index's path in the package. */
const BARRELS: Record<string, string> = {
  // Thousands of icons: about half a second in each test file that draws one.
  "lucide-react": "dist/esm/lucide-react.mjs",
  // Over six hundred modules, for the handful the pane layout uses.
  "lodash-es": "lodash.js",
};

/**
 * For the tests only: `import { Plus, X } from "lucide-react"` becomes one
 * import of each name's own module, the very file the package's index
 * re-exports, so each test file loads what it uses instead of the whole
 * package again. Names the index does not re-export as a module's default stay
 * on the index.
 */
export function barrelImports(): Plugin {
  const barrels = Object.entries(BARRELS).map(([name, index]) => ({
    statement: new RegExp(`import\\s*\\{([^}]*)\\}\\s*from\\s*["']${name}["'];?`, "g"),
    name,
    fileOf: moduleFiles(name, index),
  }));
  return {
    name: "corvane:barrel-imports",
    // After the TypeScript transform: type-only names are gone by then.
    enforce: "post",
    transform(code) {
      let out = code;
      for (const { statement, name, fileOf } of barrels) {
        if (!out.includes(name)) continue;
        out = out.replace(statement, (whole, names: string) => {
          const rest: string[] = [];
          const own: string[] = [];
          for (const part of names.split(",")) {
            const spec = part.trim();
            if (!spec) continue;
            const [imported = "", local = imported] = spec.split(/\s+as\s+/);
            const file = fileOf.get(imported);
            if (file) own.push(`import ${local} from ${JSON.stringify(file)};`);
            else rest.push(spec);
          }
          if (!own.length) return whole;
          if (rest.length) own.push(`import { ${rest.join(", ")} } from "${name}";`);
          // As many lines as before, so the lines of a stack trace stay right.
          return own.join(" ") + "\n".repeat(whole.split("\n").length - 1);
        });
      }
      return out === code ? null : { code: out, map: null };
    },
  };
}

/** Each name the index re-exports as a module's default, with that module's path. */
function moduleFiles(name: string, index: string): Map<string, string> {
  const root = dirname(createRequire(import.meta.url).resolve(`${name}/package.json`));
  const indexPath = join(root, index);
  const files = new Map<string, string>();
  const reexport = /export\s*\{([^}]*)\}\s*from\s*["'](\.\/[\w./-]+)["']/g;
  for (const [, names = "", file = ""] of readFileSync(indexPath, "utf8").matchAll(reexport)) {
    for (const spec of names.split(",")) {
      const exported = /^\s*default\s+as\s+(\w+)\s*$/.exec(spec)?.[1];
      if (exported) files.set(exported, join(dirname(indexPath), file));
    }
  }
  // A package whose index changed its form would otherwise go back to loading it whole unseen.
  if (files.size < 100) throw new Error(`${name}'s index re-exports only ${files.size} modules; its layout changed`);
  return files;
}
