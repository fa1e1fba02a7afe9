import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import * as Y from "yjs";
import { HocuspocusProvider } from "@hocuspocus/provider";
import type { Editor } from "@tiptap/core";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import { startTestStandin, demoUserId, type Standin } from "@shell/test/standin";
import { NoteEditor } from "../editor/NoteEditor";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(async () => {
  await standin.close();
});

const url = () => `ws://127.0.0.1:${standin.port}/collaboration`;
const token = () => standin.tokensFor(demoUserId(standin, "student")).accessToken;

function element(name: string, children: (Y.XmlElement | Y.XmlText)[]) {
  const el = new Y.XmlElement(name);
  el.insert(0, children);
  return el;
}
const text = (s: string) => {
  const t = new Y.XmlText();
  t.insert(0, s);
  return t;
};
const paragraph = (s: string) => element("paragraph", [text(s)]);
const table = (cell: string) => element("table", [element("tableRow", [element("tableCell", [paragraph(cell)])])]);

async function collaborator(room: string) {
  const doc = new Y.Doc();
  let synced = false;
  const provider = new HocuspocusProvider({
    url: url(),
    name: room,
    document: doc,
    token: token(),
    onSynced: () => (synced = true),
  });
  await waitFor(() => expect(synced).toBe(true), { timeout: 10_000 });
  return { doc, fragment: doc.getXmlFragment("default"), close: () => provider.destroy() };
}

const names = (fragment: Y.XmlFragment) => fragment.toArray().map((n) => (n as Y.XmlElement).nodeName);
const editorFragment = (editor: Editor) => (ySyncPluginKey.getState(editor.state) as { type: Y.XmlFragment }).type;

describe("shared content the schema does not know", () => {
  it("is shown around, never deleted, pauses editing while present, and editing resumes once it is gone", async () => {
    const room = "room-unknown-table";
    const other = await collaborator(room);
    other.fragment.push([paragraph("before"), table("cell one"), paragraph("after")]);

    let editor: Editor | null = null;
    render(
      <NoteEditor
        collaboration={{ serverUrl: url(), roomName: room, token: token() }}
        onEditorReady={(e) => (editor = e)}
      />,
    );
    await waitFor(() => expect(editor?.getText()).toContain("after"), { timeout: 10_000 });
    expect(editor!.getText()).toContain("before");
    expect(await screen.findByTestId("unknown-content")).toHaveTextContent("Editing is paused");
    expect(editor!.isEditable).toBe(false);

    // A second table while the note is open, then a marker written after it: once the
    // marker shows, the editor has met the table and would have deleted it by now.
    other.fragment.push([table("cell two"), paragraph("marker")]);
    await waitFor(() => expect(editor?.getText()).toContain("marker"), { timeout: 10_000 });
    const own = editorFragment(editor!);
    expect(names(own)).toEqual(["paragraph", "table", "paragraph", "table", "paragraph"]);
    expect(own.toString()).toContain("cell one");
    expect(own.toString()).toContain("cell two");

    // Local inserts are refused rather than rewriting the fragment without the tables.
    act(() => void editor!.commands.insertContent("typed while paused"));
    expect(names(own)).toEqual(["paragraph", "table", "paragraph", "table", "paragraph"]);

    // The writer takes its tables away: the editor is editable again and its edits travel.
    other.doc.transact(() => {
      other.fragment.delete(3, 1);
      other.fragment.delete(1, 1);
    });
    await waitFor(() => expect(screen.queryByTestId("unknown-content")).toBeNull(), { timeout: 10_000 });
    expect(editor!.isEditable).toBe(true);
    act(() => void editor!.commands.insertContentAt(editor!.state.doc.content.size, "<p>from the app</p>"));
    await waitFor(() => expect(other.fragment.toString()).toContain("from the app"), { timeout: 10_000 });
    expect(other.fragment.toString()).not.toContain("typed while paused");

    cleanup();
    other.close();
  });
});
