// Descriptions of the pictures in a note: which lack one, and writing the
// gallery's entries back by order and source.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";

export const ALT_TEXT_MAX = 250;
export const ALT_CAPTION_LIMIT = 150;

export interface AltTextEntry {
  src: string;
  alt: string;
  pos: number;
}

export const isAltMissing = (alt: unknown) => typeof alt !== "string" || alt.trim() === "";

export function collectImageEntries(doc: PMNode): AltTextEntry[] {
  const out: AltTextEntry[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "image") {
      out.push({
        src: String(node.attrs.src ?? ""),
        alt: typeof node.attrs.alt === "string" ? node.attrs.alt : "",
        pos,
      });
    }
  });
  return out;
}

export const countMissingAltText = (doc: PMNode) => collectImageEntries(doc).filter((e) => isAltMissing(e.alt)).length;

/** The gallery's start: the requested picture, else the first undescribed, else the first. */
export function galleryStart(entries: AltTextEntry[], pos: number): number {
  const at = entries.findIndex((e) => e.pos === pos);
  if (at >= 0) return at;
  const missing = entries.findIndex((e) => isAltMissing(e.alt));
  return missing >= 0 ? missing : 0;
}

/** One transaction: the n-th picture takes the n-th entry's text when their sources match. */
export function applyAltTextEntries(editor: Editor, entries: AltTextEntry[]): void {
  const tr = editor.state.tr;
  let n = 0;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name !== "image") return;
    const entry = entries[n++];
    if (entry && entry.src === String(node.attrs.src ?? "") && entry.alt !== node.attrs.alt) {
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, alt: entry.alt });
    }
  });
  if (tr.docChanged) editor.view.dispatch(tr);
}
