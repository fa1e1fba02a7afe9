// Formulas in notes: the two atom node types, typeset with KaTeX. Errors are
// drawn in place and untrusted commands (\href, \url, \includegraphics) refused,
// since formulas arrive from other users and from pasted HTML.
import Mathematics from "@tiptap/extension-mathematics";
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";

export type MathKind = "inline" | "block";

export interface MathEditRequest {
  latex: string;
  pos: number;
  kind: MathKind;
}

export const KATEX_OPTIONS = Object.freeze({ throwOnError: false, trust: false, strict: false as const });

export function configureMathematics(onEdit?: (request: MathEditRequest) => void) {
  const click = (kind: MathKind) => (node: PMNode, pos: number) =>
    onEdit?.({ latex: typeof node.attrs.latex === "string" ? node.attrs.latex : "", pos, kind });
  return Mathematics.configure({
    katexOptions: { ...KATEX_OPTIONS },
    inlineOptions: { onClick: click("inline") },
    blockOptions: { onClick: click("block") },
  });
}

/** Puts an inline formula in place of the selection; blank text does nothing. */
export function insertInlineMath(editor: Editor, text: string): boolean {
  const latex = text.trim();
  if (!latex) return false;
  return editor.chain().focus().insertContent({ type: "inlineMath", attrs: { latex } }).run();
}

/**
 * Sets the LaTeX of the formula at the request's position; blank text removes
 * it. Nothing happens when that position no longer holds a formula of the kind.
 */
export function applyMathEdit(editor: Editor, request: Pick<MathEditRequest, "pos" | "kind">, text: string): boolean {
  const type = request.kind === "block" ? "blockMath" : "inlineMath";
  const node =
    request.pos >= 0 && request.pos < editor.state.doc.content.size ? editor.state.doc.nodeAt(request.pos) : null;
  if (!node || node.type.name !== type) return false;
  const latex = text.trim();
  const tr = editor.state.tr;
  if (latex) tr.setNodeMarkup(request.pos, undefined, { ...node.attrs, latex });
  else tr.delete(request.pos, request.pos + node.nodeSize);
  editor.view.dispatch(tr);
  editor.commands.focus();
  return true;
}
