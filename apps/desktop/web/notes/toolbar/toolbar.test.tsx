import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Editor } from "@tiptap/core";
import { noteSchemaExtensions } from "../editor/schema";
import { EditorToolbar, insertPictureFile } from "./EditorToolbar";
import { setHeicConverterLoaderForTests } from "@shell/lib/heic";
import { toast } from "@shell/feedback/Toaster";

const editors: Editor[] = [];
function makeEditor(html: string) {
  const editor = new Editor({ extensions: noteSchemaExtensions(), content: html });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
  setHeicConverterLoaderForTests(null);
  vi.restoreAllMocks();
});
beforeEach(() => {
  window.HTMLElement.prototype.scrollIntoView = vi.fn();
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

function bar(editor: Editor, props: Partial<Parameters<typeof EditorToolbar>[0]> = {}) {
  return render(
    <EditorToolbar
      editor={editor}
      zoom={100}
      onZoomChange={() => undefined}
      onInsertMath={() => undefined}
      {...props}
    />,
  );
}
const select = (editor: Editor, from: number, to = from) =>
  act(() => void editor.commands.setTextSelection({ from, to }));
const advanced = async () => userEvent.click(screen.getByRole("button", { name: "Advanced toolbar, off" }));

describe("shown values", () => {
  it.each([
    ["<p>plain</p>", "11", true],
    ['<p><span style="font-size: 16px">big</span></p>', "16px", false],
    ['<p><span style="font-size: 14pt">pt</span></p>', "14", true],
  ])("%s shows %s", async (html, shown, optionSelected) => {
    const editor = makeEditor(html);
    bar(editor);
    select(editor, 2);
    const trigger = document.getElementById("toolbar-font-size")!;
    expect(trigger).toHaveTextContent(shown);
    await userEvent.click(trigger);
    const list = await screen.findByRole("listbox", { name: "Font size" });
    const chosen = list.querySelector('[aria-selected="true"]');
    expect(!!chosen).toBe(optionSelected);
    // With no option selected the focus goes to the first one, 8.
    await waitFor(() => expect(document.activeElement).toHaveTextContent(optionSelected ? shown : "8"));
  });

  it('shows "Offline" until the provider reports connecting, and no status without collaboration', () => {
    const editor = makeEditor("<p>a</p>");
    const { rerender } = bar(editor, { collabStatus: "disconnected" });
    expect(screen.getByTestId("collab-status")).toHaveTextContent("Offline");
    rerender(
      <EditorToolbar
        editor={editor}
        zoom={100}
        onZoomChange={() => undefined}
        onInsertMath={() => undefined}
        collabStatus="connecting"
      />,
    );
    expect(screen.getByTestId("collab-status")).toHaveTextContent("Connecting...");
    rerender(
      <EditorToolbar editor={editor} zoom={100} onZoomChange={() => undefined} onInsertMath={() => undefined} />,
    );
    expect(screen.queryByTestId("collab-status")).toBeNull();
  });
});

describe("headings", () => {
  it.each([
    ["<h4>t</h4>", "Normal", "H2", "<h2>t</h2>"],
    ["<h2>t</h2>", "H2", "H2", "<p>t</p>"],
    ["<h1>t</h1>", "H1", "Normal", "<p>t</p>"],
  ])("%s shows %s; choosing %s gives %s", async (html, shown, choice, out) => {
    const editor = makeEditor(html);
    bar(editor);
    select(editor, 2);
    await advanced();
    const trigger = document.getElementById("toolbar-heading")!;
    expect(trigger).toHaveTextContent(shown);
    await userEvent.click(trigger);
    await userEvent.click(await screen.findByRole("option", { name: choice }));
    // The trailing empty paragraph follows any document's last block.
    expect(editor.getHTML().replace(/<p><\/p>$/, "")).toBe(out);
  });
});

describe("dropdown keys", () => {
  it("wraps with the arrows, Escape returns to the trigger", async () => {
    const editor = makeEditor("<p>a</p>");
    bar(editor);
    const trigger = document.getElementById("toolbar-zoom")!;
    await userEvent.click(trigger);
    await waitFor(() => expect(document.activeElement).toHaveTextContent("100%"));
    await userEvent.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(document.activeElement).toHaveTextContent("200%");
    await userEvent.keyboard("{ArrowDown}");
    expect(document.activeElement).toHaveTextContent("50%");
    await userEvent.keyboard("{ArrowUp}");
    expect(document.activeElement).toHaveTextContent("200%");
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });
});

describe("highlight", () => {
  it("its own colour removes it, another replaces it; the button is active for any colour", async () => {
    const editor = makeEditor('<p><mark data-color="var(--color-highlight-yellow)">hi</mark></p>');
    bar(editor);
    select(editor, 1, 3);
    await advanced();
    expect(screen.getByRole("button", { name: "Highlight, on" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Highlight, on" }));
    await userEvent.click(await screen.findByRole("button", { name: "Highlight: Blue" }));
    expect(editor.getHTML()).toContain('data-color="var(--color-highlight-blue)"');
    select(editor, 1, 3);
    await userEvent.click(screen.getByRole("button", { name: "Highlight, on" }));
    await userEvent.click(await screen.findByRole("button", { name: "Highlight: Blue" }));
    expect(editor.getHTML()).toBe("<p>hi</p>");
  });
});

describe("links", () => {
  const openLinkInput = async () => {
    await userEvent.click(screen.getByRole("button", { name: "Insert link, off" }));
    return screen.findByPlaceholderText("https://...");
  };

  it("the link button inside a link removes the whole link", async () => {
    const editor = makeEditor('<p>see <a href="https://a.test">the site</a> now</p>');
    bar(editor);
    select(editor, 8);
    await userEvent.click(screen.getByRole("button", { name: "Insert link, on" }));
    expect(editor.getHTML()).toBe("<p>see the site now</p>");
  });

  it.each([
    ["", "<p>word</p>"],
    ["file:///etc/passwd", "<p>word</p>"],
    [
      "example.com",
      '<p><a target="_blank" rel="noopener noreferrer nofollow" class="text-primary underline cursor-pointer" href="example.com">word</a></p>',
    ],
  ])("submitting %j gives %s", async (typed, out) => {
    const editor = makeEditor("<p>word</p>");
    bar(editor);
    select(editor, 1, 5);
    const field = await openLinkInput();
    if (typed) await userEvent.type(field, typed);
    await userEvent.keyboard("{Enter}");
    expect(editor.getHTML()).toBe(out);
    await waitFor(() => expect(screen.queryByPlaceholderText("https://...")).toBeNull());
  });

  it("Escape keeps the typed text for the next opening", async () => {
    const editor = makeEditor("<p>word</p>");
    bar(editor);
    await userEvent.type(await openLinkInput(), "https://half");
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByPlaceholderText("https://...")).toBeNull());
    expect(await openLinkInput()).toHaveValue("https://half");
    expect(editor.getHTML()).toBe("<p>word</p>");
  });
});

describe("pictures", () => {
  const heic = (name: string, type: string) => new File([new Uint8Array([0, 1, 2])], name, { type });

  it('"IMG.HEIC" with an empty type is converted, then inserted as a JPEG data URL', async () => {
    const editor = makeEditor("<p>a</p>");
    const convert = vi.fn(async () => new Blob([new Uint8Array([255, 216, 255])], { type: "image/jpeg" }));
    setHeicConverterLoaderForTests(async () => convert);
    const loading = vi.spyOn(toast, "loading").mockReturnValue(7);
    const dismiss = vi.spyOn(toast, "dismiss").mockImplementation(() => 7);
    expect(await insertPictureFile(editor, heic("IMG.HEIC", ""), (k) => k)).toBe(true);
    expect(convert).toHaveBeenCalledWith(expect.objectContaining({ type: "image/jpeg", quality: 0.92 }));
    expect(loading).toHaveBeenCalledWith("toast.convertingPhoto");
    expect(dismiss).toHaveBeenCalledWith(7);
    expect(editor.getJSON().content).toContainEqual(
      expect.objectContaining({
        type: "image",
        attrs: expect.objectContaining({ alt: "", src: expect.stringMatching(/^data:image\/jpeg;base64,/) }),
      }),
    );
  });

  it("a failed conversion shows the toast and inserts nothing; a PNG goes in unconverted", async () => {
    const editor = makeEditor("<p>a</p>");
    const load = vi.fn(async () => async () => {
      throw new Error("truncated");
    });
    setHeicConverterLoaderForTests(load);
    const error = vi.spyOn(toast, "error").mockImplementation(() => 1);
    vi.spyOn(toast, "loading").mockReturnValue(1);
    expect(await insertPictureFile(editor, heic("x.heic", "image/heic"), (k) => k)).toBe(false);
    expect(error).toHaveBeenCalledWith("toast.heicConversionFailed");
    expect(editor.getHTML()).toBe("<p>a</p>");
    load.mockClear();
    expect(
      await insertPictureFile(editor, new File([new Uint8Array([137, 80])], "a.png", { type: "image/png" }), (k) => k),
    ).toBe(true);
    expect(load).not.toHaveBeenCalled();
    expect(editor.getHTML()).toContain('src="data:image/png;base64,');
  });
});
