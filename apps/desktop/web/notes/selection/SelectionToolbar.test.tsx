import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "@shell/feedback/Toaster";
import type { DefineResult, TextChunkHandler } from "../ai/aiTextApi";
import { SelectionToolbar, type SelectionToolbarProps } from "./SelectionToolbar";
import { selectionActionsFor, selectionKind, selectionSurfaces, tryAddToNotes } from "./selection";

const t = (key: string) => key;

function Host({ withBar = true, ...props }: Partial<SelectionToolbarProps> & { withBar?: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  return (
    <div ref={ref} data-testid="container" style={{ position: "relative" }}>
      <div data-surface="transcript">
        <p>Forces act on bodies</p>
      </div>
      <div data-surface="personal-notes">
        <p>My own notes</p>
      </div>
      <div data-surface="pro-notes">
        <p>Professional notes</p>
      </div>
      <div data-surface="document">
        <p>Document text</p>
      </div>
      <div data-surface="elsewhere">
        <p>Not a surface</p>
      </div>
      <p>Unmarked text</p>
      {withBar && <SelectionToolbar containerRef={ref} {...props} />}
    </div>
  );
}

/** Selects characters [from, to) of the paragraph holding `text`, as the user would. */
function select(text: string, from = 0, to?: number) {
  const node = screen.getByText(text).firstChild!;
  const range = document.createRange();
  range.setStart(node, from);
  range.setEnd(node, to ?? node.textContent!.length);
  const selection = document.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
  act(() => {
    document.dispatchEvent(new Event("selectionchange"));
  });
}

function collapse() {
  document.getSelection()!.removeAllRanges();
  act(() => {
    document.dispatchEvent(new Event("selectionchange"));
  });
}

const bar = () => screen.queryByRole("toolbar", { name: "Text selection toolbar" });
/** The bar's buttons by accessible name, the divider as "|". */
const layout = () =>
  [...bar()!.children].map((el) =>
    el.getAttribute("role") === "separator" ? "|" : (el.getAttribute("aria-label") ?? el.textContent ?? "").trim(),
  );

const ai = () => ({
  onDefine: vi.fn<(text: string, signal: AbortSignal) => Promise<DefineResult>>(),
  onSimplify:
    vi.fn<(text: string, onChunk: TextChunkHandler, signal: AbortSignal) => Promise<{ simplifiedText: string }>>(),
  onRewrite: vi.fn(),
  onProofread: vi.fn(),
});

let success: ReturnType<typeof vi.spyOn>;
let failure: ReturnType<typeof vi.spyOn>;
let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  Range.prototype.getBoundingClientRect = () => new DOMRect(100, 200, 80, 18);
  success = vi.spyOn(toast, "success").mockImplementation(() => 1);
  failure = vi.spyOn(toast, "error").mockImplementation(() => 1);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  writeText = vi.fn(async () => undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.getSelection()?.removeAllRanges();
});

describe("what a selection allows", () => {
  it.each([
    ["well-known,", "word"],
    ["  padded  ", "word"],
    ["two words", "phrase"],
    ["two\u00a0words", "phrase"],
    ["line\nbreak", "phrase"],
    ["", "phrase"],
  ])("selectionKind(%j) is %s", (text, kind) => {
    expect(selectionKind(text)).toBe(kind);
  });

  it("selectionActionsFor gives the matrix of surfaces and kinds", () => {
    const rows = selectionSurfaces.flatMap((surface) =>
      (["word", "phrase"] as const).map((kind) => {
        const a = selectionActionsFor(surface, kind);
        return `${surface}/${kind}: ${Object.entries(a)
          .filter(([, on]) => on)
          .map(([name]) => name)
          .join(" ")}`;
      }),
    );
    expect(rows).toEqual([
      "transcript/word: define simplify readAloud addToNotes bookmark",
      "transcript/phrase: simplify readAloud addToNotes bookmark",
      "personal-notes/word: define simplify writingTools readAloud bookmark",
      "personal-notes/phrase: simplify writingTools readAloud bookmark",
      "pro-notes/word: define simplify readAloud addToNotes bookmark",
      "pro-notes/phrase: simplify readAloud addToNotes bookmark",
      "document/word: define simplify writingTools readAloud addToNotes bookmark",
      "document/phrase: simplify writingTools readAloud addToNotes bookmark",
    ]);
  });

  const viewer = () => ({ ...ai(), onAddToNotes: vi.fn(() => true), onBookmark: vi.fn(), handleReadAloud: vi.fn() });
  it.each<[string, () => Partial<SelectionToolbarProps>, string, string[]]>([
    [
      "viewer, transcript",
      viewer,
      "Forces act on bodies",
      ["Define", "Simplify", "Read", "|", "Copy", "Add to Notes", "Add bookmark"],
    ],
    [
      "viewer, personal notes",
      viewer,
      "My own notes",
      ["Define", "Simplify", "Writing tools", "Read", "|", "Copy", "Add bookmark"],
    ],
    [
      "viewer, professional notes",
      viewer,
      "Professional notes",
      ["Define", "Simplify", "Read", "|", "Copy", "Add to Notes", "Add bookmark"],
    ],
    [
      "viewer, document (PDF session)",
      () => ({ ...viewer(), onBookmark: undefined }),
      "Document text",
      ["Define", "Simplify", "Writing tools", "Read", "|", "Copy", "Add to Notes"],
    ],
    [
      "viewer in note-taker mode",
      () => ({ onBookmark: vi.fn(), handleReadAloud: vi.fn() }),
      "Forces act on bodies",
      ["Read", "|", "Copy", "Add bookmark"],
    ],
    ["recording view, notes", ai, "My own notes", ["Define", "Simplify", "Writing tools", "|", "Copy"]],
  ])("%s", (_name, props, paragraph, expected) => {
    render(<Host {...props()} />);
    select(paragraph, 0, paragraph.indexOf(" "));
    expect(layout()).toEqual(expected);
    select(paragraph);
    expect(layout()).toEqual(expected.filter((b) => b !== "Define"));
  });

  it.each<[string, () => void]>([
    [
      "a selection across two surfaces",
      () => {
        const range = document.createRange();
        range.setStart(screen.getByText("Forces act on bodies").firstChild!, 2);
        range.setEnd(screen.getByText("My own notes").firstChild!, 3);
        document.getSelection()!.removeAllRanges();
        document.getSelection()!.addRange(range);
        act(() => void document.dispatchEvent(new Event("selectionchange")));
      },
    ],
    ["a surface name outside the four", () => select("Not a surface")],
    ["unmarked text", () => select("Unmarked text")],
    [
      "only white space, non-breaking included",
      () => {
        const p = screen.getByText("Unmarked text");
        p.closest("div")!.querySelector("[data-surface=transcript] p")!.append(" \u00a0 ");
        const node = p.closest("div")!.querySelector("[data-surface=transcript] p")!.lastChild!;
        const range = document.createRange();
        range.selectNodeContents(node);
        document.getSelection()!.removeAllRanges();
        document.getSelection()!.addRange(range);
        act(() => void document.dispatchEvent(new Event("selectionchange")));
      },
    ],
  ])("%s hides the bar at once", (_name, act2) => {
    render(<Host onSimplify={vi.fn()} />);
    select("Forces act on bodies");
    expect(bar()).not.toBeNull();
    act2();
    expect(bar()).toBeNull();
  });

  it("a selection made before the bar came (it loads on its own) shows once it is there", () => {
    const { rerender } = render(<Host withBar={false} onSimplify={vi.fn()} />);
    select("My own notes");
    rerender(<Host onSimplify={vi.fn()} />);
    expect(within(bar()!).getByRole("button", { name: "Simplify" })).toBeInTheDocument();
  });

  it("a collapsed selection hides the bar 200 ms later; a new one within that time keeps it", () => {
    vi.useFakeTimers();
    render(<Host onSimplify={vi.fn()} />);
    select("Forces act on bodies");
    collapse();
    act(() => void vi.advanceTimersByTime(150));
    select("My own notes");
    act(() => void vi.advanceTimersByTime(500));
    expect(bar()).not.toBeNull();
    collapse();
    act(() => void vi.advanceTimersByTime(199));
    expect(bar()).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(bar()).toBeNull();
  });
});

describe("placement", () => {
  it("a bar that narrows after it shows is clamped again to its new width at the left edge", () => {
    let width = 378;
    const resized: (() => void)[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private readonly fn: () => void) {}
        observe() {
          resized.push(this.fn);
        }
        disconnect() {}
      },
    );
    vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockImplementation(() => width);
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => 1000);
    try {
      render(<Host onSimplify={vi.fn()} />);
      // The selection's middle (140 px) is nearer the left edge than half the bar.
      select("Forces act on bodies");
      const left = () => bar()!.closest<HTMLElement>("[style]")!.style.left;
      expect(left()).toBe(`${378 / 2 + 8}px`);
      width = 370;
      act(() => resized.forEach((fn) => fn()));
      expect(left()).toBe(`${370 / 2 + 8}px`);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("adding to notes", () => {
  it.each<[string, Parameters<typeof tryAddToNotes>[1], boolean, string | null, string | null]>([
    ["no handler: silent", {}, false, null, null],
    ["notes closed", { onAddToNotes: () => true, addToNotesDisabled: true }, false, null, "session.openNotesFirst"],
    ["added", { onAddToNotes: () => true }, true, "session.addedToNotes", null],
    ["notes still loading", { onAddToNotes: () => false }, false, null, "session.notesNotReady"],
  ])("tryAddToNotes, %s", (_name, target, result, ok, error) => {
    expect(tryAddToNotes("<p>x</p>", target, t)).toBe(result);
    expect(success.mock.calls).toEqual(ok ? [[ok]] : []);
    expect(failure.mock.calls).toEqual(error ? [[error]] : []);
  });

  it("the bar adds the escaped selection and hides; with the notes closed it is dimmed and stays", async () => {
    const onAddToNotes = vi.fn(() => true);
    const { rerender } = render(<Host onAddToNotes={onAddToNotes} addToNotesDisabled />);
    select("Forces act on bodies");
    const dimmed = within(bar()!).getByRole("button", { name: "Open the Notes panel first" });
    expect(dimmed.className).toContain("opacity-40");
    await userEvent.click(dimmed);
    expect(failure).toHaveBeenCalledWith("Open the Notes panel first");
    expect(onAddToNotes).not.toHaveBeenCalled();
    expect(bar()).not.toBeNull();

    rerender(<Host onAddToNotes={onAddToNotes} />);
    screen.getByText("Forces act on bodies").firstChild!.textContent = "a <b>&</b> c";
    select("a <b>&</b> c");
    await userEvent.click(within(bar()!).getByRole("button", { name: "Add to Notes" }));
    expect(onAddToNotes).toHaveBeenCalledWith("<p>a &lt;b&gt;&amp;&lt;/b&gt; c</p>");
    expect(bar()).toBeNull();
    expect(document.getSelection()!.rangeCount).toBe(0);
  });

  it("Copy writes the selection, says so and hides", async () => {
    render(<Host />);
    select("Forces act on bodies", 0, 6);
    await userEvent.click(within(bar()!).getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("Forces");
    expect(success).toHaveBeenCalledWith("Copied to clipboard");
    expect(bar()).toBeNull();
  });
});

describe("the define and simplify dialog", () => {
  const dialog = () => screen.getByTestId("selection-ai-dialog");

  it("a definition with an empty second sense shows two items; copy and add leave out word and phonetics", async () => {
    const props = ai();
    const onAddToNotes = vi.fn(() => true);
    props.onDefine.mockResolvedValue({
      input: "force",
      phonetics: "/fɔːs/",
      type: "noun <n>",
      definitions: { 1: "strength", 2: "", 3: "a push & pull" },
    });
    render(<Host {...props} onAddToNotes={onAddToNotes} />);
    select("Forces act on bodies", 0, 6);
    await userEvent.click(within(bar()!).getByRole("button", { name: "Define" }));
    expect(props.onDefine).toHaveBeenCalledWith("Forces", expect.any(AbortSignal));
    await waitFor(() => expect(dialog()).toHaveAttribute("data-view", "define"));
    expect(
      within(dialog())
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["strength", "a push & pull"]);
    expect(within(dialog()).getByText("/fɔːs/")).toBeVisible();
    await userEvent.click(within(dialog()).getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("noun <n>\n\n1. strength\n2. a push & pull");
    await userEvent.click(within(dialog()).getByRole("button", { name: "Add to Notes" }));
    expect(onAddToNotes).toHaveBeenCalledWith(
      "<p><strong>noun &lt;n&gt;</strong></p><ol><li>strength</li><li>a push &amp; pull</li></ol>",
    );
    expect(dialog()).toBeVisible();
  });

  it("members that are not texts are left out; a definition that is not an object is a failure", async () => {
    const props = ai();
    props.onDefine
      .mockResolvedValueOnce({ input: 42, type: 7, phonetics: { x: 1 }, definitions: { 1: ["x"], 2: "kept" } })
      .mockResolvedValueOnce("a string" as unknown as DefineResult);
    render(<Host {...props} />);
    select("Forces act on bodies", 0, 6);
    await userEvent.click(within(bar()!).getByRole("button", { name: "Define" }));
    await waitFor(() => expect(dialog()).toHaveAttribute("data-view", "define"));
    expect(
      within(dialog())
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["kept"]);
    expect(dialog().textContent).not.toMatch(/42|7|\[object/);
    await userEvent.click(within(dialog()).getByRole("button", { name: "Regenerate" }));
    await waitFor(() => expect(screen.queryByTestId("selection-ai-dialog")).toBeNull());
    expect(failure).toHaveBeenCalledWith("AI request failed. Please try again.");
  });

  it.each<[string, string, "replace" | "add"]>([
    ["on personal notes Accept replaces the selection", "My own notes", "replace"],
    ["on the transcript Accept adds one paragraph", "Forces act on bodies", "add"],
  ])("simplify %s", async (_name, paragraph, outcome) => {
    const props = ai();
    const onReplaceSelection = vi.fn();
    const onAddToNotes = vi.fn(() => true);
    let finish!: (v: { simplifiedText: string }) => void;
    props.onSimplify.mockImplementation((_text, onChunk) => {
      onChunk("Simple <b>&");
      return new Promise((resolve) => (finish = resolve));
    });
    render(<Host {...props} onReplaceSelection={onReplaceSelection} onAddToNotes={onAddToNotes} />);
    select(paragraph);
    await userEvent.click(within(bar()!).getByRole("button", { name: "Simplify" }));
    expect(screen.getByTestId("simplify-text")).toHaveTextContent("Simple <b>&");
    expect(within(dialog()).queryByRole("button", { name: "Accept" })).toBeNull();
    await act(async () => finish({ simplifiedText: "Simple <b>&\nline two" }));
    expect(within(dialog()).getByRole("status")).toHaveTextContent("Result ready");
    // In the test document closing the dialog drops the selection, which starts the bar's hide delay; its
    // clock is held from here so a slow machine cannot run it out before the checks below.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    act(() => void fireEvent.click(within(dialog()).getByRole("button", { name: "Accept" })));
    if (outcome === "replace") {
      expect(onReplaceSelection).toHaveBeenCalledWith("Simple <b>&\nline two");
      expect(onAddToNotes).not.toHaveBeenCalled();
    } else {
      expect(onAddToNotes).toHaveBeenCalledWith("<p>Simple &lt;b&gt;&amp;\nline two</p>");
      expect(onReplaceSelection).not.toHaveBeenCalled();
    }
    expect(screen.queryByTestId("selection-ai-dialog")).toBeNull();
    expect(bar()).not.toBeNull();
  });

  it("closing while simplify streams aborts without a toast; a late chunk changes nothing; the next starts processing", async () => {
    const props = ai();
    const calls: { onChunk: TextChunkHandler; signal: AbortSignal; reject: (e: unknown) => void }[] = [];
    props.onSimplify.mockImplementation(
      (_text, onChunk, signal) => new Promise((_resolve, reject) => calls.push({ onChunk, signal, reject })),
    );
    render(<Host {...props} />);
    select("Forces act on bodies");
    await userEvent.click(within(bar()!).getByRole("button", { name: "Simplify" }));
    act(() => calls[0]!.onChunk("partial"));
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByTestId("selection-ai-dialog")).toBeNull());
    expect(calls[0]!.signal.aborted).toBe(true);
    act(() => calls[0]!.onChunk("partial and late"));
    await act(async () => calls[0]!.reject(new DOMException("aborted", "AbortError")));
    expect(failure).not.toHaveBeenCalled();
    expect(screen.queryByTestId("selection-ai-dialog")).toBeNull();
    select("Forces act on bodies");
    await userEvent.click(within(bar()!).getByRole("button", { name: "Simplify" }));
    expect(dialog()).toHaveAttribute("data-view", "processing");
  });

  it("a simplify failure shows the toast and closes the dialog", async () => {
    const props = ai();
    props.onSimplify.mockRejectedValue(new Error("refused"));
    render(<Host {...props} />);
    select("Forces act on bodies");
    await userEvent.click(within(bar()!).getByRole("button", { name: "Simplify" }));
    await waitFor(() => expect(failure).toHaveBeenCalledWith("AI request failed. Please try again."));
    expect(screen.queryByTestId("selection-ai-dialog")).toBeNull();
  });
});

describe("keyboard", () => {
  it("Ctrl+\\ focuses the first button, arrows and Tab wrap, Escape hides and gives the focus back", async () => {
    render(<Host {...ai()} handleReadAloud={vi.fn()} />);
    const before = document.createElement("button");
    document.body.append(before);
    before.focus();
    select("My own notes", 0, 2);
    await userEvent.keyboard("{Control>}\\{/Control}");
    const names = () => (document.activeElement as HTMLElement).textContent;
    expect(names()).toBe("Define");
    await userEvent.keyboard("{ArrowLeft}");
    expect(document.activeElement).toHaveAccessibleName("Copy");
    await userEvent.keyboard("{ArrowRight}");
    expect(names()).toBe("Define");
    await userEvent.keyboard("{Tab}");
    expect(names()).toBe("Simplify");
    await userEvent.keyboard("{Shift>}{Tab}{/Shift}");
    expect(names()).toBe("Define");
    await userEvent.keyboard("{Escape}");
    expect(bar()).toBeNull();
    expect(document.activeElement).toBe(before);
    before.remove();
  });

  it("keys inside the open writing tools stay there: Escape closes only the menu, the bar stays", async () => {
    render(<Host {...ai()} />);
    select("My own notes");
    await userEvent.click(within(bar()!).getByRole("button", { name: "Writing tools" }));
    const menu = await screen.findByRole("menu");
    expect(bar()).toHaveAttribute("data-writing-tools", "open");
    within(menu).getAllByRole("menuitem")[0]!.focus();
    await userEvent.keyboard("{ArrowRight}");
    expect(menu.contains(document.activeElement)).toBe(true);
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    expect(bar()).not.toBeNull();
    expect(bar()).toHaveAttribute("data-writing-tools", "closed");
  });
});
