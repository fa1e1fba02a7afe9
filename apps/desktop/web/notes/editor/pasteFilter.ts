// Pasted text takes the editor's text colour: every `color` declaration goes,
// longer properties (background-color, border-color) stay. Only real style
// attributes are touched, so text that merely reads like one is pasted as it is.
const COLOR_DECL = /(?<![-A-Za-z0-9_])color\s*:[^;]*;?/gi;

export function stripPastedColour(html: string): string {
  // A template parses table rows and cells at the top level as the editor's own clipboard reader does.
  const template = document.createElement("template");
  template.innerHTML = html;
  let changed = false;
  for (const el of template.content.querySelectorAll("[style]")) {
    const style = el.getAttribute("style") ?? "";
    const kept = style.replace(COLOR_DECL, "").trim();
    if (kept !== style) {
      el.setAttribute("style", kept);
      changed = true;
    }
  }
  return changed ? template.innerHTML : html;
}
