// Pasted text takes the editor's text colour: every `color` declaration goes,
// longer properties (background-color, border-color) stay.
const STYLE_ATTR = /(\sstyle\s*=\s*)(?:"([^"]*)"|'([^']*)')/gi;
const COLOR_DECL = /(?<![-A-Za-z0-9_])color\s*:[^;]*;?/gi;

export function stripPastedColour(html: string): string {
  return html.replace(STYLE_ATTR, (_all, head: string, dq: string | undefined, sq: string | undefined) => {
    const quote = dq !== undefined ? '"' : "'";
    const value = (dq ?? sq ?? "").replace(COLOR_DECL, "").trim();
    return `${head}${quote}${value}${quote}`;
  });
}
