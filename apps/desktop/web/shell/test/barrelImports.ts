import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { parseSync, type Plugin } from "vite";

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
  const fileOf = new Map(Object.entries(BARRELS).map(([name, index]) => [name, moduleFiles(name, index)]));
  return {
    name: "corvane:barrel-imports",
    // After the TypeScript and JSX transforms: plain JavaScript, type-only names gone.
    enforce: "post",
    transform(code) {
      if (![...fileOf.keys()].some((name) => code.includes(name))) return null;
      const { program } = parseSync("module.js", code);
      let out = code;
      // From the last statement back, so the earlier ones' offsets hold.
      for (const statement of [...program.body].reverse()) {
        if (statement.type !== "ImportDeclaration") continue;
        const files = fileOf.get(statement.source.value);
        if (!files) continue;
        const rest: string[] = [];
        const own: string[] = [];
        for (const spec of statement.specifiers) {
          const imported = spec.type === "ImportSpecifier" ? spec.imported : undefined;
          const name = imported?.type === "Identifier" ? imported.name : undefined;
          const file = name === undefined ? undefined : files.get(name);
          if (file) own.push(`import ${spec.local.name} from ${JSON.stringify(file)};`);
          else rest.push(code.slice(spec.start, spec.end));
        }
        // A namespace or default import keeps the index.
        if (!own.length || statement.specifiers.some((spec) => spec.type !== "ImportSpecifier")) continue;
        if (rest.length) own.push(`import { ${rest.join(", ")} } from ${JSON.stringify(statement.source.value)};`);
        const whole = code.slice(statement.start, statement.end);
        // As many lines as before, so the lines of a stack trace stay right.
        const replacement = own.join(" ") + "\n".repeat(whole.split("\n").length - 1);
        out = out.slice(0, statement.start) + replacement + out.slice(statement.end);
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
