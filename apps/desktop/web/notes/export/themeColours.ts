// The toolbar stores colours as theme references ("var(--color-editor-text-red)")
// so notes follow the reader's theme. A file has no theme: exports write the
// light theme's value of each reference, read from the stylesheets themselves.
import { formatHex, parse, toGamut } from "culori";
import tokensCss from "@shell/theme/tokens.css?raw";
import paletteCss from "@shell/theme/palette.css?raw";

const REFERENCE = /var\(\s*(--[A-Za-z0-9-]+)\s*(?:,[^()]*)?\)/g;

/** Declarations of the first block that opens with `opener` (nested blocks skipped). */
function declarations(css: string, opener: string, into: Map<string, string>): void {
  const start = css.indexOf(opener);
  if (start === -1) return;
  let depth = 0;
  let i = css.indexOf("{", start);
  const begin = i + 1;
  for (; i < css.length; i++) {
    if (css[i] === "{") depth++;
    else if (css[i] === "}" && --depth === 0) break;
  }
  const body = css
    .slice(begin, i)
    .replace(/\/\*[\s\S]*?\*\//g, "")
    .replace(/\{[^{}]*\}/g, "");
  for (const m of body.matchAll(/(--[A-Za-z0-9-]+)\s*:\s*([^;]+);/g)) into.set(m[1]!, m[2]!.trim());
}

let table: Map<string, string> | null = null;
function lightValues(): Map<string, string> {
  if (!table) {
    table = new Map();
    declarations(paletteCss, ":root", table);
    declarations(tokensCss, "@theme", table);
  }
  return table;
}

const inSrgb = toGamut("rgb", "oklch");

function resolveName(name: string, seen = new Set<string>()): string | null {
  const value = lightValues().get(name);
  if (value === undefined || seen.has(name)) return null;
  seen.add(name);
  const inner = /^var\(\s*(--[A-Za-z0-9-]+)\s*\)$/.exec(value);
  if (inner) return resolveName(inner[1]!, seen);
  const colour = parse(value);
  return colour ? formatHex(inSrgb(colour)) : null;
}

/** The CSS text with every theme colour reference replaced by its light-theme hex value. */
export function resolveThemeColours(value: string): string {
  if (!value.includes("var(")) return value;
  return value.replace(REFERENCE, (all, name: string) => resolveName(name) ?? all);
}

/** The HTML with theme colour references in style and data-color attributes resolved. */
export function resolveThemeColoursInHtml(html: string): string {
  if (!html.includes("var(")) return html;
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const el of Array.from(doc.body.querySelectorAll("[style], [data-color]"))) {
    for (const attr of ["style", "data-color"]) {
      const value = el.getAttribute(attr);
      if (value && value.includes("var(")) el.setAttribute(attr, resolveThemeColours(value));
    }
  }
  return doc.body.innerHTML;
}
