// Appending a committed caption line: one new paragraph after the last
// block, built as nodes so markup in the text is never interpreted.
import type { Editor } from "@tiptap/core";
import { NodeSelection, TextSelection } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import * as Y from "yjs";
import { holdsUnknownContent } from "../../../notes";
import { isCaptionDocEmpty } from "../captionDoc";

/** The shared fragment the editor is bound to. */
const boundFragment = (editor: Editor): Y.XmlFragment | null =>
  (ySyncPluginKey.getState(editor.state) as { type?: Y.XmlFragment } | undefined)?.type ?? null;

export function appendCaptionText(editor: Editor | null | undefined, text: string): void {
  if (!editor || editor.isDestroyed || text === "") return;
  // While the captions hold content this editor cannot show, editing is
  // paused so that none of it is lost; live captions still go on, written
  // straight into the shared fragment after everything it holds.
  const fragment = holdsUnknownContent(editor) ? boundFragment(editor) : null;
  if (fragment) {
    const paragraph = new Y.XmlElement("paragraph");
    paragraph.insert(0, [new Y.XmlText(text)]);
    fragment.insert(fragment.length, [paragraph]);
    return;
  }
  const { state } = editor;
  const schema = state.schema;
  if (isCaptionDocEmpty(editor)) {
    const tr = state.tr.insertText(text, 1);
    tr.setSelection(TextSelection.create(tr.doc, 1 + text.length));
    editor.view.dispatch(tr);
    return;
  }
  const { from, to } = state.selection;
  const end = state.doc.content.size;
  const followsEnd = from >= end - 1;
  const wasNode = state.selection instanceof NodeSelection;
  const paragraph = schema.nodes.paragraph!.create(null, schema.text(text));
  const tr = state.tr.insert(end, paragraph);
  if (followsEnd) {
    // The caret follows the captions: the end of the new paragraph.
    tr.setSelection(TextSelection.create(tr.doc, end + 1 + text.length));
  } else if (wasNode) {
    tr.setSelection(NodeSelection.create(tr.doc, from));
  } else {
    tr.setSelection(TextSelection.create(tr.doc, from, to));
  }
  editor.view.dispatch(tr);
}
