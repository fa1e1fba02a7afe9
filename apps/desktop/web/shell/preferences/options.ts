// The option lists the settings dialog offers.

export const TEXT_SIZES = [
  { value: "small", scale: 0.875 },
  { value: "medium", scale: 1 },
  { value: "large", scale: 1.25 },
  { value: "x-large", scale: 1.5 },
] as const;

export const BULLET_STYLES = [
  { value: "disc", glyph: "\u25CF", listStyle: "disc", content: "none" },
  { value: "circle", glyph: "\u25CB", listStyle: "circle", content: "none" },
  { value: "square", glyph: "\u25AA", listStyle: "square", content: "none" },
  { value: "dash", glyph: "\u2013", listStyle: "none", content: '"\u2013  "' },
] as const;

export const DISPLAY_LANGUAGES = [
  { label: "English (US)", code: "en-US" },
  { label: "English (UK)", code: "en-GB" },
  { label: "English (Canada)", code: "en-CA" },
  { label: "French", code: "fr-FR" },
  { label: "French (Canada)", code: "fr-CA" },
  { label: "Spanish", code: "es-ES" },
  { label: "Spanish (US)", code: "es-US" },
  { label: "Norwegian", code: "nb-NO" },
] as const;

/** Sets the custom properties the reading surfaces scale and mark their lists by. */
export function applyReadingPreferences(scale: number, listStyle: string, glyphContent: string): void {
  if (typeof document === "undefined") return;
  const root = document.documentElement.style;
  root.setProperty("--reading-scale", String(scale));
  root.setProperty("--bullet-marker", listStyle);
  root.setProperty("--bullet-glyph", glyphContent);
}
