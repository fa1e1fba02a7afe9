// Text that becomes part of an HTML fragment (notes, printouts). "&" goes first so the
// entities written by the later replacements are not escaped twice.
export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}
