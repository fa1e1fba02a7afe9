// Build step: the fallback set's texts the welcome page draws, as a module of
// their own, so the first page does not carry the whole set.
import { readFileSync } from "node:fs";
import type { Plugin } from "vite";

export const FIRST_PAGE_MODULE = "virtual:first-page-strings";
/** Whole groups, or single texts as "group.key". */
export const FIRST_PAGE_TEXTS = ["titleBar", "common", "nav", "auth.logIn", "auth.signUp"] as const;

type Set = { [key: string]: string | Set };

/** The named groups and texts of a set, in its own shape. */
export function pickTexts(set: Set, names: readonly string[]): Set {
  const picked: Set = {};
  for (const name of names) {
    const [group = "", key] = name.split(".", 2);
    const value = set[group];
    if (value === undefined) continue;
    if (key === undefined || typeof value === "string") picked[group] = value;
    else if (value[key] !== undefined) picked[group] = { ...((picked[group] as Set) ?? {}), [key]: value[key] };
  }
  return picked;
}

export function firstPageStrings(fallbackFile: string): Plugin {
  const resolved = `\0${FIRST_PAGE_MODULE}`;
  return {
    name: "corvane-first-page-strings",
    resolveId: (id) => (id === FIRST_PAGE_MODULE ? resolved : undefined),
    load(id) {
      if (id !== resolved) return undefined;
      this.addWatchFile(fallbackFile);
      const set = JSON.parse(readFileSync(fallbackFile, "utf8")) as Set;
      return `export default ${JSON.stringify(pickTexts(set, FIRST_PAGE_TEXTS))};`;
    },
  };
}
