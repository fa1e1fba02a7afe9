import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "@shell/feedback/Toaster";
import { freshClient, startTestStandin, storeTokensFor, type Standin } from "@shell/test/standin";
import { proofreadText, rewriteText, type RewriteStyle, type TextChunkHandler } from "../ai/aiTextApi";
import { WritingToolsPopover, type WritingToolsPopoverProps } from "./WritingToolsPopover";

/** A request the test answers by hand: partial texts, then a result or a failure. */
function manualRequests() {
  const calls: {
    text: string;
    style?: RewriteStyle;
    onChunk: TextChunkHandler;
    signal: AbortSignal;
    resolve: (t: string) => void;
    reject: (e: unknown) => void;
  }[] = [];
  const start = (text: string, onChunk: TextChunkHandler, signal: AbortSignal, style?: RewriteStyle) =>
    new Promise<string>((resolve, reject) => calls.push({ text, style, onChunk, signal, resolve, reject }));
  return {
    calls,
    onRewrite: vi.fn(async (text: string, style: RewriteStyle, onChunk: TextChunkHandler, signal: AbortSignal) => ({
      rewrittenText: await start(text, onChunk, signal, style),
    })),
    onProofread: vi.fn(async (text: string, onChunk: TextChunkHandler, signal: AbortSignal) => ({
      correctedText: await start(text, onChunk, signal),
    })),
  };
}

function setup(props: Partial<WritingToolsPopoverProps> = {}) {
  const onOpenChange = vi.fn();
  const onCommit = vi.fn(() => true);
  render(<WritingToolsPopover selectedText="teh text" onOpenChange={onOpenChange} onCommit={onCommit} {...props} />);
  return { onOpenChange, onCommit };
}

const openMenu = async () => {
  await userEvent.click(screen.getByRole("button", { name: "Writing tools" }));
  return screen.findByRole("menu");
};
const panel = () => screen.getByTestId("writing-tools");
const preview = () => screen.queryByTestId("writing-tools-preview");

let errorToast: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  errorToast = vi.spyOn(toast, "error").mockImplementation(() => 1);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe("the menu", () => {
  it.each<[string, Partial<WritingToolsPopoverProps>, string[], boolean]>([
    [
      "both",
      { onRewrite: vi.fn(), onProofread: vi.fn() },
      ["Proofread", "Shorter", "Longer", "Clearer", "More formal", "More casual"],
      true,
    ],
    ["only onRewrite", { onRewrite: vi.fn() }, ["Shorter", "Longer", "Clearer", "More formal", "More casual"], false],
    ["only onProofread", { onProofread: vi.fn() }, ["Proofread"], false],
  ])("%s", async (_name, props, rows, separator) => {
    setup(props);
    const menu = await openMenu();
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((r) => r.textContent?.replace("Check grammar and spelling", "")),
    ).toEqual(rows);
    expect(within(menu).queryByRole("separator") !== null).toBe(separator);
    expect(within(menu).queryByText("Rewrite") !== null).toBe(props.onRewrite !== undefined);
  });
});

describe("a request", () => {
  it("shows only the status until the first non-empty text, then the growing preview and the result", async () => {
    const r = manualRequests();
    setup({ onRewrite: r.onRewrite, onProofread: r.onProofread });
    await userEvent.click(within(await openMenu()).getByRole("menuitem", { name: /Proofread/ }));
    expect(screen.getByRole("status")).toHaveTextContent("Proofreading...");
    expect(preview()).toBeNull();
    act(() => r.calls[0]!.onChunk(""));
    expect(preview()).toBeNull();
    act(() => r.calls[0]!.onChunk("The"));
    expect(preview()).toHaveTextContent("The");
    expect(screen.queryByRole("button", { name: "Accept" })).toBeNull();
    await act(async () => r.calls[0]!.resolve("The text"));
    expect(preview()).toHaveTextContent("The text");
    expect(screen.getByRole("status")).toHaveTextContent("Result ready");
    expect(r.calls[0]!.text).toBe("teh text");
  });

  it("an empty final answer shows the result view with an empty preview and the three buttons", async () => {
    const r = manualRequests();
    setup({ onRewrite: r.onRewrite });
    await userEvent.click(within(await openMenu()).getByRole("menuitem", { name: "More casual" }));
    expect(r.calls[0]!.style).toBe("casual");
    expect(screen.getByRole("status")).toHaveTextContent("Rewriting...");
    await act(async () => r.calls[0]!.resolve(""));
    expect(preview()).toHaveTextContent("");
    for (const name of ["Accept", "Regenerate", "Cancel"]) expect(screen.getByRole("button", { name })).toBeVisible();
  });

  it("Accept false keeps the result open; Accept true closes; Cancel returns to the menu", async () => {
    const r = manualRequests();
    const onCommit = vi.fn(() => false);
    const { onOpenChange } = setup({ onRewrite: r.onRewrite, onCommit });
    await userEvent.click(within(await openMenu()).getByRole("menuitem", { name: "Shorter" }));
    await act(async () => r.calls[0]!.resolve("Short."));
    await userEvent.click(screen.getByRole("button", { name: "Accept" }));
    expect(onCommit).toHaveBeenCalledWith("Short.");
    expect(preview()).toHaveTextContent("Short.");
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(panel()).toHaveAttribute("data-view", "menu");
    await userEvent.click(screen.getByRole("menuitem", { name: "Shorter" }));
    await act(async () => r.calls[1]!.resolve("Again."));
    onCommit.mockReturnValue(true);
    await userEvent.click(screen.getByRole("button", { name: "Accept" }));
    await waitFor(() => expect(screen.queryByTestId("writing-tools")).toBeNull());
    expect(onOpenChange.mock.calls).toEqual([[true], [false]]);
  });

  it("a failure shows one toast and returns to the menu, still open", async () => {
    const r = manualRequests();
    setup({ onRewrite: r.onRewrite });
    await userEvent.click(within(await openMenu()).getByRole("menuitem", { name: "Clearer" }));
    act(() => r.calls[0]!.onChunk("partial"));
    await act(async () => r.calls[0]!.reject(new Error("500")));
    expect(errorToast).toHaveBeenCalledTimes(1);
    expect(errorToast).toHaveBeenCalledWith("AI request failed. Please try again.");
    expect(panel()).toHaveAttribute("data-view", "menu");
  });

  it("after Regenerate a late chunk of the older request is ignored; a failure after closing is silent", async () => {
    const r = manualRequests();
    setup({ onRewrite: r.onRewrite });
    await userEvent.click(within(await openMenu()).getByRole("menuitem", { name: "Longer" }));
    await act(async () => r.calls[0]!.resolve("first answer"));
    const stale = r.calls[0]!;
    await userEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    expect(preview()).toBeNull();
    act(() => r.calls[1]!.onChunk("new"));
    act(() => stale.onChunk("late older chunk"));
    expect(preview()).toHaveTextContent(/^new$/);
    await act(async () => r.calls[1]!.resolve("new answer"));
    expect(preview()).toHaveTextContent("new answer");

    await userEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    expect(r.calls[2]!.signal.aborted).toBe(false);
    await userEvent.keyboard("{Escape}");
    expect(r.calls[2]!.signal.aborted).toBe(true);
    await act(async () => r.calls[2]!.reject(new DOMException("aborted", "AbortError")));
    expect(errorToast).not.toHaveBeenCalled();
    expect(await openMenu()).toBeVisible();
  });
});

describe("against the service", () => {
  let standin: Standin;
  beforeAll(async () => {
    standin = await startTestStandin();
  });
  afterAll(() => standin.close());

  it("closing while a rewrite streams aborts it without a toast, and the next opening shows the menu", async () => {
    freshClient(standin);
    await storeTokensFor(standin, "student");
    standin.control.addRule({
      path: "/self/openai/formal",
      script: { chunks: [{ text: "It is " }, { text: "noted", delayMs: 10_000 }] },
    });
    const { onOpenChange } = setup({ onRewrite: rewriteText, onProofread: proofreadText });
    await userEvent.click(within(await openMenu()).getByRole("menuitem", { name: "More formal" }));
    await waitFor(() => expect(preview()).toHaveTextContent("It is"));
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByTestId("writing-tools")).toBeNull());
    await waitFor(() =>
      expect(standin.control.requests({ path: "/self/openai/formal" })[0]?.streamEnd).toBe("aborted"),
    );
    expect(errorToast).not.toHaveBeenCalled();
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(await openMenu()).toBeVisible();
  });
});
