// Editor document JSON to the shared document's XML fragment, by the mapping
// of the editor's Yjs binding: an element per node named by its type with its
// non-null attributes; runs of text as one XML text whose formatting
// attributes are its marks (mark type -> mark attributes).
import * as Y from "yjs";

function marksToAttributes(marks) {
  const out = {};
  for (const m of Array.isArray(marks) ? marks : []) {
    if (m && typeof m.type === "string") out[m.type] = m.attrs && typeof m.attrs === "object" ? m.attrs : {};
  }
  return out;
}

export function toXmlNodes(nodes) {
  if (!Array.isArray(nodes)) throw new TypeError("content must be an array of nodes");
  const out = [];
  let run = null;
  const flush = () => {
    if (!run) return;
    const text = new Y.XmlText();
    text.applyDelta(run);
    out.push(text);
    run = null;
  };
  for (const node of nodes) {
    if (!node || typeof node !== "object" || typeof node.type !== "string")
      throw new TypeError("every node needs a type");
    if (node.type === "text") {
      if (typeof node.text !== "string" || node.text === "") throw new TypeError("a text node needs non-empty text");
      (run ??= []).push({ insert: node.text, attributes: marksToAttributes(node.marks) });
      continue;
    }
    flush();
    const el = new Y.XmlElement(node.type);
    for (const [k, v] of Object.entries(node.attrs ?? {})) if (v !== null && v !== undefined) el.setAttribute(k, v);
    if (node.content !== undefined) el.insert(0, toXmlNodes(node.content));
    out.push(el);
  }
  flush();
  return out;
}

/** Replaces the fragment "default" with the document and sets or clears the seed flag. */
export function writeDocumentJson(ydoc, json, seeded) {
  if (!json || typeof json !== "object" || json.type !== "doc") throw new TypeError('the document needs type "doc"');
  const nodes = toXmlNodes(json.content ?? []);
  ydoc.transact(() => {
    const fragment = ydoc.getXmlFragment("default");
    fragment.delete(0, fragment.length);
    fragment.insert(0, nodes);
    if (seeded === true) ydoc.getMap("cv-seed").set("seeded", true);
    else if (seeded === false) ydoc.getMap("cv-seed").delete("seeded");
  });
}

export function dumpDocument(ydoc) {
  return { default: ydoc.getXmlFragment("default").toString(), "cv-seed": ydoc.getMap("cv-seed").toJSON() };
}
