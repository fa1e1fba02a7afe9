// @vitest-environment node
// The lint that keeps the layers one-way really runs: a planted cycle and a
// planted upward import are both reported.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { afterAll, describe, expect, it } from "vitest";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const eslint = new ESLint({ cwd: webRoot });
// The zone checks need no walk of the whole import graph.
const zonesOnly = new ESLint({ cwd: webRoot, overrideConfig: { rules: { "import-x/no-cycle": "off" } } });
const planted = mkdtempSync(join(webRoot, "shell/lib/planted-"));
afterAll(() => rmSync(planted, { recursive: true, force: true }));

const rulesOf = (results: ESLint.LintResult[]) => results.flatMap((r) => r.messages.map((m) => m.ruleId));

describe("layer lint", () => {
  it("reports a cycle between two modules", async () => {
    writeFileSync(join(planted, "a.ts"), 'import { b } from "./b";\nexport const a = (): number => b() + 1;\n');
    writeFileSync(
      join(planted, "b.ts"),
      'import { a } from "./a";\nexport const b = (): number => (a.length ? 0 : 1);\n',
    );
    const results = await eslint.lintFiles([join(planted, "a.ts"), join(planted, "b.ts")]);
    expect(rulesOf(results)).toEqual(["import-x/no-cycle", "import-x/no-cycle"]);
  }, 60_000);

  it.each([
    ["shell", "shell/lib/x.ts", "../../data/uploads/uploadsApi"],
    ["data", "data/x.ts", "../media/recorder/limits"],
    ["media", "media/x.ts", "../notes"],
    ["notes", "notes/x.ts", "../session"],
    ["library", "library/x.ts", "../recording"],
    ["library (past an entry)", "library/x.ts", "../session/words/words"],
  ])(
    "%s imports nothing above it",
    async (_, file, spec) => {
      const results = await zonesOnly.lintText(`import * as m from "${spec}";\nexport const x = m;\n`, {
        filePath: join(webRoot, file),
      });
      expect(rulesOf(results)).toContain("import-x/no-restricted-paths");
    },
    60_000,
  );

  it("lets a page area use the layers below and its one allowed neighbour's entry", async () => {
    const results = await zonesOnly.lintText(
      'import * as a from "../data/uploads/uploadsApi";\nimport * as b from "../media/recorder/limits";\nimport * as c from "../notes";\nimport * as d from "../session";\nexport const x = [a, b, c, d];\n',
      { filePath: join(webRoot, "live/x.ts") },
    );
    expect(rulesOf(results)).toEqual([]);
  }, 60_000);
});
