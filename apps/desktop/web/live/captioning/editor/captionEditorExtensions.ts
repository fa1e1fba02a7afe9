// The one extension list of every caption surface: the captioner's editor,
// its presentation view, the guests' viewer and the review. They all bind the
// fragment "default" of the caption document, so they must agree on its
// vocabulary and on what a read-only surface may write (nothing).
import { Extension, type Editor, type Extensions } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import type * as Y from "yjs";
import { collaborationKeepingUnknown, configureMathematics, type MathEditRequest } from "../../../notes";
import { CAPTION_FRAGMENT } from "../captionDoc";

export const readOnlyGuardKey = new PluginKey("captionReadOnlyGuard");

/** Whether a transaction carries a change that came out of the shared document. */
function fromSharedDocument(tr: { getMeta(key: PluginKey): unknown }): boolean {
  const meta = tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined;
  return meta?.isChangeOrigin === true;
}

/**
 * A read-only surface shows the shared captions and never writes to them:
 * while the editor is not editable, every change of the document that did
 * not come from the shared document is dropped. Without this, plugins that
 * append transactions (the trailing paragraph after a heading, for one)
 * would send a document update from each guest that opens the page.
 */
export const CaptionReadOnlyGuard = Extension.create({
  name: "captionReadOnlyGuard",
  addProseMirrorPlugins() {
    const editor = this.editor as Editor;
    return [
      new Plugin({
        key: readOnlyGuardKey,
        filterTransaction: (tr) => !tr.docChanged || editor.isEditable || fromSharedDocument(tr),
      }),
    ];
  },
});

/**
 * Builds the list for one document: a new document needs a new list (and
 * so a new editor), since the binding holds the document it was made with.
 */
export function captionEditorExtensions(ydoc: Y.Doc, onEditMath?: (request: MathEditRequest) => void): Extensions {
  return [
    StarterKit.configure({
      heading: { levels: [1, 2, 3, 4, 5, 6] },
      // The shared document's binding keeps the history: only this editor's changes.
      undoRedo: false,
      dropcursor: false,
      link: { openOnClick: false, autolink: false, linkOnPaste: true },
    }),
    configureMathematics(onEditMath),
    // Content another writer made with nodes this schema lacks stays in the
    // shared captions; this surface shows the rest.
    collaborationKeepingUnknown({ document: ydoc, field: CAPTION_FRAGMENT, label: "captions" }),
    CaptionReadOnlyGuard,
  ];
}
