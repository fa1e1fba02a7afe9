// Build step: the fallback set's groups the welcome page draws, as a module of
// their own, so the first page does not carry the whole set.
import { readFileSync } from "node:fs";
import type { Plugin } from "vite";

export const FIRST_PAGE_MODULE = "virtual:first-page-strings";
export const FIRST_PAGE_GROUPS = ["routeTitle", "titleBar", "common", "nav", "auth"] as const;

export function firstPageStrings(fallbackFile: string): Plugin {
  const resolved = `\0${FIRST_PAGE_MODULE}`;
  return {
    name: "corvane-first-page-strings",
    resolveId: (id) => (id === FIRST_PAGE_MODULE ? resolved : undefined),
    load(id) {
      if (id !== resolved) return undefined;
      this.addWatchFile(fallbackFile);
      const set = JSON.parse(readFileSync(fallbackFile, "utf8")) as Record<string, unknown>;
      const picked = Object.fromEntries(FIRST_PAGE_GROUPS.map((group) => [group, set[group]]));
      return `export default ${JSON.stringify(picked)};`;
    },
  };
}
