import { defineConfig, mergeConfig } from "vitest/config";
import viteConfig from "./vite.config";
import { barrelImports } from "./shell/test/barrelImports";

export default defineConfig((env) =>
  mergeConfig(viteConfig(env), {
    plugins: [barrelImports()],
    test: {
      environment: "jsdom",
      // Generous limits: CI machines may have two cores and run the native suite alongside.
      testTimeout: 30_000,
      hookTimeout: 30_000,
      include: ["{app,shell,data,media,recording,session,notes,library,live}/**/*.test.{ts,tsx}"],
      setupFiles: ["./shell/test/setup.ts"],
      // Transformed like our own code, so its lodash-es imports take single modules (barrelImports).
      server: { deps: { inline: ["react-mosaic-component"] } },
      // Exports read the theme colours from these sheets as text.
      css: { include: [/shell\/theme\/(tokens|palette)\.css/] },
      benchmark: { include: ["bench/**/*.bench.ts"] },
      env: { VITE_API_BASE_URL: "http://127.0.0.1:8787/api" },
    },
  }),
);
