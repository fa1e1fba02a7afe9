// CSS colour text to the six hex digits a Word document takes. The writer
// rejects anything else, so every form is normalised here.

const NAMED: Record<string, string> = {
  red: "FF0000",
  blue: "0000FF",
  green: "008000",
  yellow: "FFFF00",
  black: "000000",
  white: "FFFFFF",
  gray: "808080",
  grey: "808080",
  orange: "FFA500",
  purple: "800080",
  pink: "FFC0CB",
  brown: "A52A2A",
};

const hex2 = (n: number) =>
  Math.round(Math.min(255, Math.max(0, n)))
    .toString(16)
    .toUpperCase()
    .padStart(2, "0");

export interface ParsedColour {
  readonly hex: string;
  /** True when the colour is fully transparent (an alpha of 0). */
  readonly clear: boolean;
}

/** Six upper-case hex digits of a CSS colour, or null for text that names no colour. */
export function parseCssColour(value: string): ParsedColour | null {
  const text = value.trim();
  if (text.startsWith("#")) {
    const digits = text.slice(1);
    if (!/^[0-9a-f]+$/i.test(digits)) return null;
    const up = digits.toUpperCase();
    switch (up.length) {
      case 3:
      case 4:
        return {
          hex: up
            .slice(0, 3)
            .split("")
            .map((d) => d + d)
            .join(""),
          clear: up.length === 4 && up[3] === "0",
        };
      case 6:
        return { hex: up, clear: false };
      case 8:
        return { hex: up.slice(0, 6), clear: up.slice(6) === "00" };
      default:
        return null;
    }
  }
  const rgb = /^rgba?\(\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*(?:,\s*(-?[\d.]+%?)\s*)?\)$/i.exec(text);
  if (rgb) {
    const [r = NaN, g = NaN, b = NaN] = [rgb[1], rgb[2], rgb[3]].map(Number);
    if ([r, g, b].some((n) => !Number.isFinite(n))) return null;
    const alphaText = rgb[4];
    const alpha = alphaText === undefined ? 1 : parseFloat(alphaText);
    return { hex: hex2(r) + hex2(g) + hex2(b), clear: alpha === 0 };
  }
  const named = NAMED[text.toLowerCase()];
  return named ? { hex: named, clear: false } : null;
}

/** A run's text colour: unparsable text, CSS variables and keywords read black. */
export function textColour(value: string): string {
  return parseCssColour(value)?.hex ?? "000000";
}

/** A run's shading: transparent, keyword, variable or unparsable backgrounds set none. */
export function shadingColour(value: string): string | null {
  const parsed = parseCssColour(value);
  return parsed && !parsed.clear ? parsed.hex : null;
}
