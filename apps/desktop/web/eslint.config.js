// Lint of the web code: typescript-eslint's recommended rules and the import
// boundaries between the shell, the areas and the app root.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { importX } from "eslint-plugin-import-x";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";

const AREAS = ["recording", "session", "notes", "library", "live"];

/** The shell imports no area; an area imports another only through its entry file. */
const boundaryZones = [
  ...AREAS.map((area) => ({
    target: "./shell",
    from: `./${area}`,
    message: "The shell imports no area: declare what it needs in the area's registration (shell/areas/contract.ts).",
  })),
  { target: "./shell", from: "./app", message: "The shell does not import the app root." },
  ...AREAS.flatMap((area) =>
    AREAS.filter((other) => other !== area).map((other) => ({
      target: `./${area}`,
      from: `./${other}`,
      except: ["./index.ts"],
      message: `Import another area only through its entry file (${other}/index.ts).`,
    })),
  ),
  ...AREAS.map((area) => ({ target: `./${area}`, from: "./app", message: "Areas do not import the app root." })),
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
    plugins: { "import-x": importX },
    settings: {
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: "./tsconfig.json" })],
    },
    rules: {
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
