import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { barrelImports } from "./barrelImports";

/** A package's module index, the one its single modules belong to. */
const indexOf = async (name: string, index: string) =>
  (await import(
    /* @vite-ignore */ join(dirname(createRequire(import.meta.url).resolve(`${name}/package.json`)), index)
  )) as Record<string, unknown>;
// Node itself would pick the icon package's CommonJS bundle.
const icons = await indexOf("lucide-react", "dist/esm/lucide-react.mjs");
const lodash = await indexOf("lodash-es", "lodash.js");

const plugin = barrelImports();
const transform = (code: string) => {
  const hook = plugin.transform as (code: string, id: string) => { code: string } | null;
  return hook(code, "/page.tsx")?.code ?? null;
};
const imported = (code: string) =>
  [...code.matchAll(/import (\w+) from "([^"]+)"/g)].map(([, local = "", file = ""]) => ({ local, file }));

describe("imports from a package's index as its own modules", () => {
  it.each([
    { source: `import { Plus } from "lucide-react";`, index: icons, names: ["Plus"] },
    // Aliases the index gives one icon, and a local rename.
    { source: `import { Trash2Icon, X as Close } from "lucide-react";`, index: icons, names: ["Trash2Icon", "X"] },
    {
      source: `import { defer, drop as _drop, isEqual } from 'lodash-es'`,
      index: lodash,
      names: ["defer", "drop", "isEqual"],
    },
  ])("$source takes the same objects the index exports", async ({ source, index, names }) => {
    const out = transform(source)!;
    const files = imported(out);
    expect(files).toHaveLength(names.length);
    for (const [i, name] of names.entries()) {
      const own = (await import(/* @vite-ignore */ files[i]!.file)) as { default: unknown };
      expect(own.default, name).toBe(index[name]);
    }
    expect(out).not.toMatch(/from "(lucide-react|lodash-es)"/);
  });

  it("leaves names that are not a module's default on the index, in the same number of lines", () => {
    const source = `import {\n  Plus,\n  icons,\n  LucideProvider as Provider,\n} from "lucide-react";\nconst line6 = 1;`;
    const out = transform(source)!;
    expect(imported(out).map((i) => i.local)).toEqual(["Plus"]);
    expect(out).toContain(`import { icons, LucideProvider as Provider } from "lucide-react";`);
    expect(out.split("\n")).toHaveLength(source.split("\n").length);
    expect(out.split("\n")[5]).toBe("const line6 = 1;");
  });

  it.each([
    `import { icons } from "lucide-react";`,
    `import * as all from "lucide-react";`,
    `import lucide, { Plus } from "lucide-react";`,
    `import { Plus } from "lucide-react-extra";`,
    `const text = "lucide-react";`,
  ])("leaves %s as it is", (source) => {
    expect(transform(source)).toBeNull();
  });
});
