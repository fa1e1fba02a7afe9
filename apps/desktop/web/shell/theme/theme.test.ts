import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { colorTokens, speakerTextClass, BOOKMARK_COLOUR_OPTIONS, SPEAKER_COLOUR_OPTIONS } from "@shell/theme/tokens";

const html = readFileSync(resolve(process.cwd(), "index.html"), "utf8");
const inlineScripts = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1] ?? "");

function runThemeScript(stored: string | null | "throws", prefersDark: boolean, startDark = false) {
  const root = document.documentElement;
  root.classList.toggle("dark", startDark);
  const storage = {
    getItem: () => {
      if (stored === "throws") throw new Error("denied");
      return stored;
    },
  };
  const matchMedia = (query: string) => ({ matches: query === "(prefers-color-scheme: dark)" && prefersDark });
  // Runs the page's own script text with the storage and media query it sees.
  new Function("localStorage", "window", "document", inlineScripts[0]!)(storage, { matchMedia }, document);
  return root.classList.contains("dark");
}

describe("the pre-paint theme script", () => {
  afterEach(() => document.documentElement.classList.remove("dark"));

  it("is the page's only inline script", () => {
    expect(inlineScripts).toHaveLength(1);
    expect(html).toMatch(/<script type="module" src="\/app\/main.tsx"><\/script>/);
  });

  it.each([
    [null, true, false, true],
    [null, false, false, false],
    ["light", true, true, false],
    ["dark", false, false, true],
    ["system", true, false, true],
    ["system", false, false, false],
    ["sepia", true, false, true],
    ["sepia", false, false, false],
    ["throws", true, false, false],
  ] as const)(
    "cv-theme %j with a dark system preference %s (dark before: %s) gives dark %s",
    (stored, prefersDark, before, dark) => {
      expect(runThemeScript(stored, prefersDark, before)).toBe(dark);
    },
  );
});

describe("colour tokens in code", () => {
  it("mirror the semantic tokens as style references, grouped where the tokens are", () => {
    expect(colorTokens.color.accent).toBe("var(--color-accent)");
    expect(colorTokens.color["status-error-subtle"]).toBe("var(--color-status-error-subtle)");
    expect(colorTokens.color.bookmark.purple).toBe("var(--color-bookmark-purple)");
    expect(colorTokens.color.editor.text["burnt-orange"]).toBe("var(--color-editor-text-burnt-orange)");
    expect(Object.keys(colorTokens.color.editor.text)).toHaveLength(18);
    expect(Object.keys(colorTokens.color.highlight)).toHaveLength(12);
    expect(colorTokens.color.speaker[10]).toBe("var(--color-speaker-10)");
  });

  it("every token in code is declared by the style sheet", () => {
    const css = readFileSync(resolve(process.cwd(), "shell/theme/tokens.css"), "utf8");
    const declared = new Set([...css.matchAll(/--color-([a-z0-9-]+):/g)].map((m) => m[1]));
    const refs: string[] = [];
    const walk = (value: unknown) => {
      if (typeof value === "string") refs.push(value.slice("var(--color-".length, -1));
      else if (value && typeof value === "object") Object.values(value).forEach(walk);
    };
    walk(colorTokens);
    expect(refs.filter((name) => !declared.has(name))).toEqual([]);
  });

  it("offers the bookmark and speaker colours in order", () => {
    expect(BOOKMARK_COLOUR_OPTIONS.map((o) => o.label)).toEqual(["Red", "Orange", "Yellow", "Green", "Blue", "Purple"]);
    expect(SPEAKER_COLOUR_OPTIONS).toHaveLength(11);
    expect(SPEAKER_COLOUR_OPTIONS[0]).toBe("var(--color-surface-white)");
    expect(speakerTextClass(11)).toBe(speakerTextClass(1));
    expect(speakerTextClass(20)).toContain("speaker-10");
  });
});
