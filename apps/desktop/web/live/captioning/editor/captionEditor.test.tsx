import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { act, render, renderHook, screen } from "@testing-library/react";
import { Editor } from "@tiptap/core";
import { NodeSelection, TextSelection } from "@tiptap/pm/state";
import * as Y from "yjs";
import { captionDocHasContent, captionFragmentOf, isCaptionDocEmpty } from "../captionDoc";
import { CaptionEditor, type CaptionEditorHandle } from "./CaptionEditor";
import { captionEditorExtensions } from "./captionEditorExtensions";
import { appendCaptionText } from "./appendText";
import { useCaptionDisplayPrefs } from "./useCaptionDisplayPrefs";

const REMOTE = "remote-peer";

/** A document with a peer whose changes arrive as remote ones. */
function linkedDocs() {
  const mine = new Y.Doc();
  const peer = new Y.Doc();
  peer.on("update", (u: Uint8Array, origin: unknown) => {
    if (origin !== REMOTE) Y.applyUpdate(mine, u, REMOTE);
  });
  mine.on("update", (u: Uint8Array, origin: unknown) => {
    if (origin !== REMOTE) Y.applyUpdate(peer, u, REMOTE);
  });
  return { mine, peer };
}

function makeEditor(ydoc: Y.Doc, editable = true) {
  return new Editor({ extensions: captionEditorExtensions(ydoc), editable });
}

function element(name: string, children: (Y.XmlElement | Y.XmlText)[]) {
  const el = new Y.XmlElement(name);
  el.insert(0, children);
  return el;
}
const paragraph = (text: string) => element("paragraph", [new Y.XmlText(text)]);
/** A node of a richer editor than this one. */
const table = (cell: string) => element("table", [element("tableRow", [element("tableCell", [paragraph(cell)])])]);
const names = (fragment: Y.XmlFragment) => fragment.toArray().map((n) => (n as Y.XmlElement).nodeName);

/** Lets the binding's first render (a zero-delay timer) run. */
const settle = () => act(() => new Promise((r) => setTimeout(r, 5)));

const paragraphs = (editor: Editor) => {
  const out: string[] = [];
  editor.state.doc.forEach((n) => out.push(`${n.type.name}:${n.textContent}`));
  return out;
};

describe("appending caption lines", () => {
  it("fills the empty paragraph first, then adds one paragraph per line; empty text adds nothing", async () => {
    const editor = makeEditor(new Y.Doc());
    await settle();
    appendCaptionText(editor, "");
    expect(isCaptionDocEmpty(editor)).toBe(true);
    appendCaptionText(editor, "first line");
    expect(paragraphs(editor)).toEqual(["paragraph:first line"]);
    expect(editor.state.selection.from).toBe(1 + "first line".length);
    appendCaptionText(editor, "second");
    expect(paragraphs(editor)).toEqual(["paragraph:first line", "paragraph:second"]);
    appendCaptionText(null, "ignored");
    editor.destroy();
  });

  it.each([
    ["empty document", [] as string[]],
    ["non-empty document", ["before"]],
  ])("markup and entities stay literal text (%s)", async (_name, before) => {
    const editor = makeEditor(new Y.Doc());
    await settle();
    for (const line of before) appendCaptionText(editor, line);
    appendCaptionText(editor, "<b>x</b> &amp;");
    const last = editor.state.doc.lastChild!;
    expect(last.textContent).toBe("<b>x</b> &amp;");
    expect(last.firstChild!.marks).toEqual([]);
    expect(editor.getHTML()).toContain("&lt;b&gt;x&lt;/b&gt; &amp;amp;");
    editor.destroy();
  });

  it.each<[string, (e: Editor) => void, "follows" | "stays"]>([
    ["a caret at the end follows", (e) => e.commands.setTextSelection(e.state.doc.content.size - 1), "follows"],
    ["a caret higher up stays", (e) => e.commands.setTextSelection(2), "stays"],
    ["a range higher up stays", (e) => e.commands.setTextSelection({ from: 2, to: 5 }), "stays"],
    [
      "a selected formula higher up stays selected",
      (e) => {
        e.commands.setTextSelection(1);
        e.commands.insertContent({ type: "inlineMath", attrs: { latex: "x^2" } });
        e.view.dispatch(e.state.tr.setSelection(NodeSelection.create(e.state.doc, 1)));
      },
      "stays",
    ],
  ])("%s", async (_name, place, expected) => {
    const editor = makeEditor(new Y.Doc());
    await settle();
    appendCaptionText(editor, "alpha beta");
    appendCaptionText(editor, "gamma");
    place(editor);
    const before = editor.state.selection;
    appendCaptionText(editor, "delta");
    const after = editor.state.selection;
    if (expected === "follows") {
      expect(after.from).toBe(editor.state.doc.content.size - 1);
      expect(after).toBeInstanceOf(TextSelection);
    } else {
      expect([after.from, after.to]).toEqual([before.from, before.to]);
      expect(after.constructor).toBe(before.constructor);
    }
    editor.destroy();
  });

  it("undo takes back this editor's own line, never a peer's", async () => {
    const { mine, peer } = linkedDocs();
    const editor = makeEditor(mine);
    await settle();
    appendCaptionText(editor, "mine");
    // A peer's line arrives after ours.
    const peerFragment = captionFragmentOf(peer);
    peer.transact(() => {
      const p = new Y.XmlElement("paragraph");
      p.insert(0, [new Y.XmlText("theirs")]);
      peerFragment.push([p]);
    });
    expect(paragraphs(editor)).toEqual(["paragraph:mine", "paragraph:theirs"]);
    editor.commands.undo();
    expect(editor.getText()).not.toContain("mine");
    expect(editor.getText()).toContain("theirs");
    editor.commands.undo();
    expect(editor.getText()).toContain("theirs");
    editor.destroy();
  });
});

describe("read-only surfaces", () => {
  it.each<[string, (doc: Y.Doc) => void]>([
    ["an empty document", () => {}],
    [
      "a document ending in a heading",
      (doc) => {
        const h = new Y.XmlElement("heading");
        h.setAttribute("level", 2 as unknown as string);
        h.insert(0, [new Y.XmlText("Title")]);
        captionFragmentOf(doc).push([h]);
      },
    ],
  ])("send no update on %s, also when a peer changes it", async (_name, seed) => {
    const { mine, peer } = linkedDocs();
    seed(peer);
    const updates: unknown[] = [];
    mine.on("update", (_u: Uint8Array, origin: unknown) => {
      if (origin !== REMOTE) updates.push(origin);
    });
    const editor = makeEditor(mine, false);
    await settle();
    const h = new Y.XmlElement("heading");
    h.insert(0, [new Y.XmlText("More")]);
    captionFragmentOf(peer).push([h]);
    await settle();
    // A reader clicking into the text moves the selection only.
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1)));
    await settle();
    expect(editor.getText()).toContain("More");
    expect(updates).toHaveLength(0);
    editor.destroy();
  });

  it("a viewer that meets nodes its schema lacks keeps them and writes nothing", async () => {
    const { mine, peer } = linkedDocs();
    captionFragmentOf(peer).push([paragraph("before"), table("cell one"), paragraph("after")]);
    const updates: unknown[] = [];
    mine.on("update", (_u: Uint8Array, origin: unknown) => {
      if (origin !== REMOTE) updates.push(origin);
    });
    const editor = makeEditor(mine, false);
    await settle();
    expect(editor.getText()).toContain("after");
    // A second unknown node while the viewer is open, then a line after it.
    captionFragmentOf(peer).push([table("cell two"), paragraph("marker")]);
    await settle();
    expect(editor.getText()).toContain("marker");
    expect(updates).toHaveLength(0);
    expect(names(captionFragmentOf(peer))).toEqual(["paragraph", "table", "paragraph", "table", "paragraph"]);
    expect(captionFragmentOf(peer).toString()).toContain("cell two");
    editor.destroy();
  });

  it("an editable editor does add the trailing paragraph after a heading", async () => {
    const doc = new Y.Doc();
    const h = new Y.XmlElement("heading");
    h.insert(0, [new Y.XmlText("Title")]);
    captionFragmentOf(doc).push([h]);
    const editor = makeEditor(doc, true);
    await settle();
    expect(editor.state.doc.lastChild!.type.name).toBe("paragraph");
    editor.destroy();
  });
});

describe("the captioner's editor and content its schema lacks", () => {
  it("keeps it, pauses editing with a notice, and still adds each caption line after it", async () => {
    const { mine, peer } = linkedDocs();
    captionFragmentOf(peer).push([paragraph("before"), table("cell"), paragraph("after")]);
    const handle = createRef<CaptionEditorHandle>();
    render(<CaptionEditor ref={handle} ydoc={mine} />);
    await settle();
    expect(screen.getByTestId("unknown-content")).toHaveTextContent("Editing is paused");
    act(() => handle.current!.appendText("a new line"));
    act(() => handle.current!.appendText("and one more"));
    await settle();
    expect(names(captionFragmentOf(peer))).toEqual(["paragraph", "table", "paragraph", "paragraph", "paragraph"]);
    expect(captionFragmentOf(peer).toString()).toContain("cell");
    expect(handle.current!.getText()).toContain("and one more");
    // Once the writer removes it, editing resumes.
    act(() => captionFragmentOf(peer).delete(1, 1));
    await settle();
    expect(screen.queryByTestId("unknown-content")).toBeNull();
  });
});

describe("emptiness", () => {
  it.each<[string, (e: Editor) => void, boolean, boolean]>([
    ["a fresh document", () => {}, true, false],
    ["one line", (e) => appendCaptionText(e, "hello"), false, true],
    ["blanks only", (e) => e.commands.insertContent("   "), false, false],
    ["a heading", (e) => e.commands.setHeading({ level: 2 }), false, true],
  ])("%s: empty %s, content %s", async (_name, act_, empty, content) => {
    const doc = new Y.Doc();
    const editor = makeEditor(doc);
    await settle();
    act_(editor);
    expect(isCaptionDocEmpty(editor)).toBe(empty);
    expect(captionDocHasContent(captionFragmentOf(doc))).toBe(content);
    editor.destroy();
  });
});

describe("CaptionEditor", () => {
  it("binds its handle; the partial line is outside the document; read-only hides the toolbar", async () => {
    const doc = new Y.Doc();
    const ref = createRef<CaptionEditorHandle>();
    const onUpdate = vi.fn();
    const { rerender } = render(<CaptionEditor ydoc={doc} ref={ref} onUpdate={onUpdate} partialText="hello wor" />);
    await settle();
    expect(screen.getByRole("toolbar", { name: "Formatting toolbar" })).toBeInTheDocument();
    expect(screen.getByLabelText("Caption transcript — editable")).toHaveAttribute("spellcheck", "true");
    act(() => ref.current!.appendText("one"));
    expect(onUpdate).toHaveBeenCalled();
    expect(ref.current!.getText()).toBe("one");
    expect(ref.current!.getHTML()).toBe("<p>one</p>");
    expect(screen.getByText("hello wor")).toHaveAttribute("aria-hidden", "true");
    rerender(<CaptionEditor ydoc={doc} ref={ref} editable={false} fontSize="text-5xl" />);
    expect(screen.queryByRole("toolbar")).toBeNull();
    expect(screen.queryByText("hello wor")).toBeNull();
    expect(screen.getByLabelText("Caption transcript")).toHaveAttribute("spellcheck", "false");
    expect(ref.current!.getText()).toBe("one");
    const surface = document.querySelector<HTMLElement>(".caption-surface")!;
    expect(surface.style.getPropertyValue("--caption-size")).toBe("3rem");
  });
});

describe("display preferences", () => {
  it.each<[string | null, string]>([
    ["text-2xl", "text-2xl"],
    ["text-3xl", "text-3xl"],
    ["text-5xl", "text-xl"],
    ["TEXT-XL", "text-xl"],
    ["", "text-xl"],
    [null, "text-xl"],
  ])("stored size %j reads as %s", (stored, want) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem("k-size", stored);
    const { result } = renderHook(() => useCaptionDisplayPrefs("k-size", "k-scroll"));
    expect(result.current.fontSize).toBe(want);
  });

  it.each<[string | null, boolean]>([
    ["false", false],
    ["FALSE", true],
    ["0", true],
    ["true", true],
    [null, true],
  ])("stored auto-scroll %j reads as %s", (stored, want) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem("k-scroll", stored);
    const { result } = renderHook(() => useCaptionDisplayPrefs("k-size", "k-scroll"));
    expect(result.current.autoScroll).toBe(want);
  });

  it("writes choices under the caller's keys and keeps them in memory when storage fails", () => {
    localStorage.clear();
    const { result } = renderHook(() => useCaptionDisplayPrefs("k-size", "k-scroll"));
    act(() => result.current.setFontSize("text-3xl"));
    act(() => result.current.toggleAutoScroll());
    expect(localStorage.getItem("k-size")).toBe("text-3xl");
    expect(localStorage.getItem("k-scroll")).toBe("false");
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    act(() => result.current.toggleAutoScroll());
    expect(result.current.autoScroll).toBe(true);
    spy.mockRestore();
  });
});
