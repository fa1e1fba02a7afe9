// Adding to notes (a definition, a quiz card, a bookmark's sentence) goes at
// the end of the document with the caret moved there. An empty last paragraph
// (the lone paragraph of an empty note, or one left by a final Enter) is
// replaced rather than kept above the new text.
import type { Editor } from "@tiptap/core";

/** Appends the HTML and moves the caret after it; false without a usable editor. */
export function appendToEditor(editor: Editor | null, html: string): boolean {
  if (!editor || editor.isDestroyed) return false;
  const doc = editor.state.doc;
  const last = doc.lastChild;
  const end = doc.content.size;
  const emptyLast = !!last && last.type.name === "paragraph" && last.content.size === 0;
  const range = emptyLast ? { from: end - last.nodeSize, to: end } : end;
  return editor.chain().insertContentAt(range, html).focus("end").run();
}

/**
 * Puts plain text (a writing tool's result) in place of the editor's selection,
 * its line breaks kept; false without a usable editor.
 */
export function replaceEditorSelection(editor: Editor | null, text: string): boolean {
  if (!editor || editor.isDestroyed || !editor.isEditable) return false;
  const content = text
    .split(/\r?\n/)
    .flatMap((line, i) => [...(i > 0 ? [{ type: "hardBreak" }] : []), ...(line ? [{ type: "text", text: line }] : [])]);
  return editor.chain().focus().insertContent(content).run();
}
