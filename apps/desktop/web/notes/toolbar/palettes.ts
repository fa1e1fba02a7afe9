// The bar's fixed lists. Colours are token references, resolved by the
// stylesheet where the note is shown.
import { colorTokens } from "@shell/theme/tokens";

export interface PaletteEntry {
  labelKey: string;
  value: string;
}

export const editorFontSizes = [8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72, 96] as const;
export const editorZoomSteps = [50, 75, 100, 125, 150, 175, 200] as const;

const hl = colorTokens.color.highlight;
export const editorHighlightColours: readonly PaletteEntry[] = [
  { labelKey: "colour.yellow", value: hl.yellow },
  { labelKey: "colour.blue", value: hl.blue },
  { labelKey: "colour.green", value: hl.green },
  { labelKey: "colour.pink", value: hl.pink },
  { labelKey: "colour.purple", value: hl.purple },
  { labelKey: "colour.orange", value: hl.orange },
  { labelKey: "colour.teal", value: hl.teal },
  { labelKey: "colour.lavender", value: hl.lavender },
  { labelKey: "colour.coral", value: hl.coral },
  { labelKey: "colour.mint", value: hl.mint },
  { labelKey: "colour.cream", value: hl.cream },
  { labelKey: "colour.lime", value: hl.lime },
];

const tx = colorTokens.color.editor.text;
export const editorTextColours: readonly PaletteEntry[] = [
  { labelKey: "colour.white", value: tx.white },
  { labelKey: "colour.lightGrey", value: tx["light-grey"] },
  { labelKey: "colour.grey", value: tx.grey },
  { labelKey: "colour.darkGrey", value: tx["dark-grey"] },
  { labelKey: "colour.charcoal", value: tx.charcoal },
  { labelKey: "colour.black", value: tx.black },
  { labelKey: "colour.red", value: tx.red },
  { labelKey: "colour.orange", value: tx.orange },
  { labelKey: "colour.yellow", value: tx.yellow },
  { labelKey: "colour.green", value: tx.green },
  { labelKey: "colour.blue", value: tx.blue },
  { labelKey: "colour.violet", value: tx.violet },
  { labelKey: "colour.pink", value: tx.pink },
  { labelKey: "colour.burntOrange", value: tx["burnt-orange"] },
  { labelKey: "colour.gold", value: tx.gold },
  { labelKey: "colour.forest", value: tx.forest },
  { labelKey: "colour.navy", value: tx.navy },
  { labelKey: "colour.deepPurple", value: tx["deep-purple"] },
];

/** The size shown for a stored `fontSize`: its first "pt" removed, "11" when none. */
export function shownFontSize(fontSize: unknown): string {
  return typeof fontSize === "string" && fontSize !== "" ? fontSize.replace("pt", "") : "11";
}

/** "H1".."H3" in a heading of that level, "Normal" elsewhere (also H4-H6). */
export function shownHeading(level: number | null): string {
  return level === 1 || level === 2 || level === 3 ? `H${level}` : "Normal";
}
