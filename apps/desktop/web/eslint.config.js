// Lint of the web code: typescript-eslint's recommended rules and the import
// boundaries between the shell, the areas and the app root.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";

// The layers, bottom first: the shell; data and media, which import only the shell;
// notes; then the page areas. A layer imports only the layers below it.
const LOWER = ["data", "media"];
const PAGE_AREAS = ["recording", "session", "library", "live"];
const AREAS = ["notes", ...PAGE_AREAS];
/** The few places one page area uses another, each through the other's entry file. */
const PAGE_AREA_EDGES = new Set(["live>session"]);

const above = (layer, layers, message) => layers.map((from) => ({ target: `./${layer}`, from: `./${from}`, message }));

const boundaryZones = [
  ...above(
    "shell",
    [...LOWER, ...AREAS],
    "The shell imports no area: declare what it needs in the area's registration (shell/areas/contract.ts).",
  ),
  { target: "./shell", from: "./app", message: "The shell does not import the app root." },
  ...LOWER.flatMap((layer) => [
    ...above(layer, [...LOWER.filter((l) => l !== layer), ...AREAS, "app"], `${layer}/ imports only the shell.`),
  ]),
  ...above("notes", [...PAGE_AREAS, "app"], "Notes import only the shell, data/ and media/."),
  ...AREAS.flatMap((area) =>
    AREAS.filter((other) => other !== area && other !== "notes").map((other) =>
      PAGE_AREA_EDGES.has(`${area}>${other}`)
        ? {
            target: `./${area}`,
            from: `./${other}`,
            except: ["./index.ts"],
            message: `Import ${other} only through its entry file (${other}/index.ts).`,
          }
        : {
            target: `./${area}`,
            from: `./${other}`,
            message: `${area} does not import ${other}: move the shared piece down to shell/, data/ or media/, or contribute it through the area declaration.`,
          },
    ),
  ),
  ...PAGE_AREAS.map((area) => ({
    target: `./${area}`,
    from: "./notes",
    except: ["./index.ts", "./lazy.ts"],
    message: "Import notes only through its entry files (notes/index.ts, or notes/lazy.ts for what loads when drawn).",
  })),
  ...[...LOWER, ...AREAS].map((area) => ({
    target: `./${area}`,
    from: "./app",
    message: "Areas do not import the app root.",
  })),
];

export default tseslint.config(
  {
    ignores: [
      // Build output of the release and of every test mode.
      "dist/**",
      "dist-*/**",
      "node_modules/**",
      "e2e/**",
      "bench/**",
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "import-x": importX, "react-hooks": reactHooks },
    settings: {
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: "./tsconfig.json" })],
    },
    rules: {
      "import-x/no-cycle": "error",
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "import-x/no-restricted-paths": ["error", { basePath: import.meta.dirname, zones: boundaryZones }],
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" },
      ],
    },
  },
  // Node scripts beside the code (asset generators) run outside the web view.
  {
    files: ["**/*.mjs"],
    languageOptions: { globals: { console: "readonly", process: "readonly" } },
  },
);
