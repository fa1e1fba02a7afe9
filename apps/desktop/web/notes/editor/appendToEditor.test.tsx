import { describe, expect, it } from "vitest";
import { act, render } from "@testing-library/react";
import type { Editor } from "@tiptap/core";
import { NoteEditor } from "./NoteEditor";
import { appendToEditor, replaceEditorSelection } from "./appendToEditor";
import { quizCardNoteHtml } from "../quiz/quizNote";

function mounted(content: string) {
  let editor: Editor | null = null;
  const view = render(<NoteEditor content={content} onEditorReady={(e) => (editor = e)} />);
  return { editor: () => editor!, container: view.container, unmount: view.unmount };
}

describe("adding to notes", () => {
  it.each([
    ["an empty note: the lone empty paragraph is replaced", "", ["Definition: a word's meaning"]],
    [
      "a note ending in an empty paragraph: that paragraph is replaced",
      "<p>Mine</p><p></p>",
      ["Mine", "Definition: a word's meaning"],
    ],
    ["a note ending in text: appended after it", "<p>Mine</p>", ["Mine", "Definition: a word's meaning"]],
    [
      "an empty paragraph in the middle stays",
      "<p>a</p><p></p><p>b</p>",
      ["a", "", "b", "Definition: a word's meaning"],
    ],
  ])("%s", (_name, content, texts) => {
    const { editor, container, unmount } = mounted(content);
    act(() => void appendToEditor(editor(), "<p>Definition: a word's meaning</p>"));
    const blocks = editor().getJSON().content ?? [];
    expect(blocks.map((b) => (b.content ?? []).map((c) => (c as { text?: string }).text ?? "").join(""))).toEqual(
      texts,
    );
    // No placeholder is drawn over what was added.
    expect(container.querySelector("p.is-editor-empty")).toBeNull();
    expect(editor().state.selection.from).toBe(editor().state.doc.content.size - 1);
    unmount();
  });

  it("a quiz card into an empty note is its two paragraphs and nothing else", () => {
    const { editor, unmount } = mounted("");
    act(() => void appendToEditor(editor(), quizCardNoteHtml({ question: "Q?", answer: "A." } as never)));
    expect(editor().getHTML()).toBe("<p><strong>Q?</strong></p><p>A.</p>");
    unmount();
  });
});

describe("replacing the selection with a writing tool's text", () => {
  it("puts the text, markup characters and line breaks as they are, in place of the selection", () => {
    const { editor, unmount } = mounted("<p>Teh cat sat on teh mat.</p>");
    act(() => void editor().commands.setTextSelection({ from: 1, to: 24 }));
    act(() => void replaceEditorSelection(editor(), "The <b>cat</b> sat\non the mat."));
    expect(editor().getHTML()).toBe("<p>The &lt;b&gt;cat&lt;/b&gt; sat<br>on the mat.</p>");
    unmount();
  });

  it("refuses without an editable editor", () => {
    expect(replaceEditorSelection(null, "x")).toBe(false);
    let editor: Editor | null = null;
    const view = render(<NoteEditor content="<p>a</p>" editable={false} onEditorReady={(e) => (editor = e)} />);
    expect(replaceEditorSelection(editor, "x")).toBe(false);
    expect(editor!.getText()).toBe("a");
    view.unmount();
  });
});
