// A keystroke's and a remote update's cost in a 2,000-paragraph shared note,
// beside the same editor without collaboration (the floor), and how often the
// panel around the editor renders per 100 transactions.
import { Profiler, createElement } from "react";
import { act, render } from "@testing-library/react";
import { bench, describe } from "vitest";
import { Editor } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import * as Y from "yjs";
import { noteSchemaExtensions } from "../notes/editor/schema";
import { NoteEditor } from "../notes/editor/NoteEditor";

const PARAGRAPHS = 2000;
const html = Array.from(
  { length: PARAGRAPHS },
  (_, i) => `<p>Paragraph ${i} of the lecture notes, with a few words.</p>`,
).join("");

const plain = new Editor({ extensions: noteSchemaExtensions(), content: html });
const ydoc = new Y.Doc();
const shared = new Editor({
  extensions: [
    ...noteSchemaExtensions({ ownHistory: false }),
    Collaboration.configure({ document: ydoc, field: "default" }),
  ],
});
shared.commands.setContent(html);
const remote = new Y.Doc();
Y.applyUpdate(remote, Y.encodeStateAsUpdate(ydoc));
ydoc.on("update", (u: Uint8Array, origin: unknown) => origin !== "remote" && Y.applyUpdate(remote, u, "local"));
const remoteText = () => (remote.getXmlFragment("default").get(PARAGRAPHS - 1) as Y.XmlElement).get(0) as Y.XmlText;

function panelRendersPer100Transactions(): number {
  let renders = 0;
  let editor: Editor | null = null;
  render(
    createElement(
      Profiler,
      { id: "panel", onRender: () => void renders++ },
      createElement(NoteEditor, { content: "<p>x</p>", onEditorReady: (e) => (editor = e) }),
    ),
  );
  const before = renders;
  act(() => {
    for (let i = 0; i < 100; i++) editor!.commands.insertContent("a");
  });
  return renders - before;
}
console.log(`notes panel renders per 100 transactions: ${panelRendersPer100Transactions()}`);

describe(`one keystroke at the end of ${PARAGRAPHS} paragraphs`, () => {
  bench("without collaboration (floor)", () => {
    plain.commands.insertContentAt(plain.state.doc.content.size - 1, "a");
  });
  bench("collaborative document", () => {
    shared.commands.insertContentAt(shared.state.doc.content.size - 1, "a");
  });
});

describe(`one remote update in ${PARAGRAPHS} paragraphs`, () => {
  bench("a collaborator's keystroke applied to the editor", () => {
    const t = remoteText();
    const before = Y.encodeStateVector(ydoc);
    t.insert(t.length, "b");
    Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(remote, before), "remote");
  });
});

// Very long notes stay editable: the cost of a keystroke grows with the document, not beyond.
const huge = new Editor({
  extensions: noteSchemaExtensions(),
  content: Array.from({ length: 10_000 }, (_, i) => `<p>line ${i}</p>`).join(""),
});
describe("one keystroke at the end of 10,000 paragraphs", () => {
  bench("without collaboration", () => {
    huge.commands.insertContentAt(huge.state.doc.content.size - 1, "a");
  });
});
