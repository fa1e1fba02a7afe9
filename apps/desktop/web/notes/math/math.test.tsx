import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render, renderHook, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Editor } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import katex from "katex";
import { noteSchemaExtensions } from "../editor/schema";
import { useMathDialog } from "./useMathDialog";
import { MathInputDialog } from "./MathInputDialog";
import { KATEX_OPTIONS, applyMathEdit } from "./mathematics";

const editors: Editor[] = [];
function makeEditor(html: string, editable = true) {
  const editor = new Editor({ extensions: noteSchemaExtensions(), content: html, editable });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
  vi.useRealTimers();
});
const dialogFor = (editor: Editor) => renderHook(() => useMathDialog({ current: editor }));

describe("math dialog state", () => {
  it('with "x^2" selected it inserts an inline formula in place of the selection', () => {
    const editor = makeEditor("<p>a x^2 b</p>");
    editor.commands.setTextSelection({ from: 3, to: 6 });
    const { result } = dialogFor(editor);
    act(() => result.current.handleInsertMath());
    expect(result.current.mathDialog).toEqual({ mode: "insert", initialLatex: "x^2" });
    act(() => result.current.handleMathSubmit("  x^2 "));
    expect(editor.getHTML()).toBe('<p>a <span data-latex="x^2" data-type="inline-math"></span> b</p>');
    expect(result.current.mathDialog).toBeNull();
  });

  it("a selected block formula opens in edit mode and stays a block formula", () => {
    const editor = makeEditor('<div data-type="block-math" data-latex="a+b"></div><p>x</p>');
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, 0)));
    const { result } = dialogFor(editor);
    act(() => result.current.handleInsertMath());
    expect(result.current.mathDialog).toMatchObject({
      mode: "edit",
      initialLatex: "a+b",
      request: { pos: 0, kind: "block" },
    });
    act(() => result.current.handleMathSubmit("a-b"));
    expect(editor.getJSON().content?.[0]).toEqual({ type: "blockMath", attrs: { latex: "a-b" } });
  });

  it("a collaborator's text before the formula while its dialog is open does not make the save miss", () => {
    const editor = makeEditor('<p>ab<span data-type="inline-math" data-latex="y"></span></p>');
    const { result } = dialogFor(editor);
    act(() => result.current.handleEditMath({ latex: "y", pos: 3, kind: "inline" }));
    act(() => void editor.view.dispatch(editor.state.tr.insertText("remote ", 1)));
    act(() => result.current.handleMathSubmit("z"));
    expect(editor.getHTML()).toBe('<p>remote ab<span data-latex="z" data-type="inline-math"></span></p>');
  });

  it("an edit whose formula was deleted meanwhile changes nothing; a read-only click opens nothing", () => {
    const editor = makeEditor('<p>ab<span data-type="inline-math" data-latex="y"></span></p>');
    const { result } = dialogFor(editor);
    act(() => result.current.handleEditMath({ latex: "y", pos: 3, kind: "inline" }));
    act(() => void editor.view.dispatch(editor.state.tr.delete(3, 4)));
    act(() => result.current.handleMathSubmit("z"));
    expect(editor.getHTML()).toBe("<p>ab</p>");
    const ro = makeEditor('<p><span data-type="inline-math" data-latex="y"></span></p>', false);
    const other = dialogFor(ro);
    act(() => other.result.current.handleEditMath({ latex: "y", pos: 1, kind: "inline" }));
    expect(other.result.current.mathDialog).toBeNull();
  });

  it("a blank edit removes the formula", () => {
    const editor = makeEditor('<p>a<span data-type="inline-math" data-latex="y"></span></p>');
    expect(applyMathEdit(editor, { pos: 2, kind: "inline" }, "  ")).toBe(true);
    expect(editor.getHTML()).toBe("<p>a</p>");
  });
});

describe("typing rules", () => {
  it.each([
    ["$$x$$", '<p><span data-latex="x" data-type="inline-math"></span></p>'],
    ["$$$a+b$$$", '<div data-latex="a+b" data-type="block-math"></div>'],
  ])("%s", (typed, out) => {
    const editor = makeEditor("<p></p>");
    editor.commands.focus();
    for (const ch of typed) {
      const { from, to } = editor.state.selection;
      const handled = editor.view.someProp("handleTextInput", (f) =>
        f(editor.view, from, to, ch, () => editor.state.tr.insertText(ch, from, to)),
      );
      if (!handled) editor.view.dispatch(editor.state.tr.insertText(ch, from, to));
    }
    expect(editor.getHTML().replace(/<p><\/p>$/, "")).toBe(out);
  });
});

describe("typesetting", () => {
  it("refuses \\href with javascript: and renders errors in place", () => {
    const html = katex.renderToString("\\href{javascript:alert(1)}{x}", { ...KATEX_OPTIONS });
    // Refused: no link, only the command drawn in the error colour (the source stays as text).
    expect(html).not.toMatch(/<a\b|href=/);
    expect(html).toContain('mathcolor="#cc0000"');
    expect(() => katex.renderToString("\\frac{", { ...KATEX_OPTIONS })).not.toThrow();
  });

  it("the dialog previews after 200 ms, shows nothing for blank text and cannot submit spaces", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const onSubmit = vi.fn();
    render(
      <MathInputDialog
        open
        mode="insert"
        kind="inline"
        initialLatex=""
        onOpenChange={() => undefined}
        onSubmit={onSubmit}
      />,
    );
    const field = screen.getByLabelText("Formula (LaTeX)");
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    await user.type(field, "   ");
    await user.keyboard("{Control>}{Enter}{/Control}");
    await user.click(screen.getByRole("button", { name: "Insert math" }));
    expect(onSubmit).not.toHaveBeenCalled();
    await user.clear(field);
    await user.type(field, " x^2 ");
    const preview = screen.getByTestId("math-preview");
    await act(async () => vi.advanceTimersByTime(150));
    expect(preview.querySelector(".katex")).toBeNull();
    await act(async () => vi.advanceTimersByTime(60));
    expect(preview.querySelector(".katex")).not.toBeNull();
    await user.keyboard("{Control>}{Enter}{/Control}");
    expect(onSubmit).toHaveBeenCalledWith("x^2");
  });
});
