import { beforeEach, describe, expect, it, vi } from "vitest";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { addBookmarkAtTime, bookmarkNoteHtml, BookmarksPanel, cardTextAndTime, type BookmarksPanelProps } from ".";
import type { Bookmark } from "../../data/bookmarks/bookmarks";

const word = (text: string, start: number): TranscriptWord => ({ text, start, end: start + 0.5 }) as TranscriptWord;
const bookmark = (over: Partial<Bookmark> = {}): Bookmark => ({
  id: "b1",
  timestamp: 5000,
  wordIndex: null,
  colour: "green",
  updatedAt: "2026-03-04T09:05:00.000Z",
  ...over,
});
const drSmith = [word("Dr.", 1), word("Smith", 2), word("arrived.", 3), word("He", 4), word("left.", 5)];

function setup(over: Partial<BookmarksPanelProps> = {}) {
  const props: BookmarksPanelProps = {
    bookmarks: [bookmark({ wordIndex: 2 })],
    transcript: drSmith,
    onSeek: vi.fn(),
    onRemove: vi.fn(),
    onUpdateColour: vi.fn(),
    onAdd: vi.fn(),
    onAddToNotes: vi.fn(),
    ...over,
  };
  render(<BookmarksPanel {...props} />);
  return { props, user: userEvent.setup() };
}

const openMenu = async (user: ReturnType<typeof userEvent.setup>) => {
  await user.click(screen.getByRole("button", { name: "Bookmark options" }));
  return screen.getByRole("dialog");
};

beforeEach(() => {
  toast.success.mockReset();
  toast.error.mockReset();
});

describe("adding at the current time", () => {
  it.each<[string, number, TranscriptWord[], number, number]>([
    ["rounds to a whole millisecond and takes the nearest word", 65_432.1, [word("a", 60), word("b", 66)], 65_432, 1],
    ["takes the earlier word on equal distance", 65_000, [word("a", 64), word("b", 66)], 65_000, 0],
    ["sends word 0 without a transcript", 12_345, [], 12_345, 0],
    ["reads millisecond word times as they are", 2_000_400, [word("a", 2_000_000), word("b", 2_001_000)], 2_000_400, 0],
  ])("%s", (_name, timeMs, words, timestamp, wordIndex) => {
    const onCreate = vi.fn(() => new Promise<void>(() => undefined));
    const confirm = vi.fn();
    addBookmarkAtTime({ timeMs, words, onCreate, confirm });
    expect(onCreate).toHaveBeenCalledWith(timestamp, wordIndex);
    // The notice does not wait for a service that has not answered.
    expect(confirm).toHaveBeenCalledTimes(1);
  });
});

describe("a card's text and time", () => {
  it.each<[string, Partial<Bookmark>, TranscriptWord[], string, number]>([
    ["the sentence holding the word, at the word's start", { wordIndex: 2 }, drSmith, "Dr. Smith arrived.", 3000],
    ["a word found by time when the index is unknown", { wordIndex: null, timestamp: 4100 }, drSmith, "He left.", 4000],
    ["no text and its own time past the end", { wordIndex: 9, timestamp: 7000 }, drSmith, "", 7000],
    ["no text for a negative index", { wordIndex: -1, timestamp: 7000 }, drSmith, "", 7000],
    ["no text for a fractional index", { wordIndex: 1.5, timestamp: 7000 }, drSmith, "", 7000],
    ["no text without a transcript", { wordIndex: 0, timestamp: 7000 }, [], "", 7000],
  ])("%s", (_name, over, words, text, time) => {
    expect(cardTextAndTime(bookmark(over), words)).toEqual({ transcriptText: text, displayTimeMs: time });
  });

  it("shows the sentence, the word's time and the footer date; a click, Enter or Space seeks there", async () => {
    const { props, user } = setup();
    const card = screen.getByRole("button", { name: /Dr\. Smith arrived\./ });
    expect(within(card).getByText("0:03")).toBeInTheDocument();
    expect(card.textContent).toMatch(/2026.*, \d\d:\d\d|\d\d:\d\d/);
    await user.click(card);
    card.focus();
    await user.keyboard("{Enter}");
    await user.keyboard(" ");
    expect(props.onSeek).toHaveBeenCalledTimes(3);
    expect(props.onSeek).toHaveBeenCalledWith(3000);
  });

  it("an empty transcript's card shows its own time and offers neither Copy nor Add to Notes", async () => {
    const { user } = setup({ bookmarks: [bookmark({ wordIndex: 0, timestamp: 65_000 })], transcript: [] });
    expect(screen.getByText("1:05")).toBeInTheDocument();
    const menu = await openMenu(user);
    expect(within(menu).queryByRole("button", { name: "Copy" })).toBeNull();
    expect(within(menu).queryByRole("button", { name: "Add to Notes" })).toBeNull();
    expect(within(menu).getByRole("button", { name: "Remove bookmark" })).toBeInTheDocument();
  });

  it("a negative timestamp reads 0:00 and a missing date a dash", () => {
    setup({ bookmarks: [bookmark({ timestamp: -300, updatedAt: "" })], transcript: [] });
    expect(screen.getByText("0:00")).toBeInTheDocument();
    expect(screen.getByText("—")).toBeInTheDocument();
  });

  it.each([
    [40, false],
    [41, true],
  ])("a sentence of %i characters has a show-more toggle: %s", async (length, toggles) => {
    const text = `${"x".repeat(length - 1)}.`;
    const { props, user } = setup({ transcript: [word(text, 1)], bookmarks: [bookmark({ wordIndex: 0 })] });
    const toggle = screen.queryByRole("button", { name: "Show more" });
    expect(!!toggle).toBe(toggles);
    if (!toggle) return;
    await user.click(toggle);
    expect(screen.getByRole("button", { name: "Show less" })).toHaveAttribute("aria-expanded", "true");
    expect(props.onSeek).not.toHaveBeenCalled();
  });
});

describe("the card's options", () => {
  it("lists six swatches with the current one pressed; a choice, even the current colour, is sent without seeking", async () => {
    const { props, user } = setup();
    const menu = await openMenu(user);
    const swatches = ["Red", "Orange", "Yellow", "Green", "Blue", "Purple"].map((n) =>
      within(menu).getByRole("button", { name: n }),
    );
    expect(swatches.map((s) => s.getAttribute("aria-pressed"))).toEqual([
      "false",
      "false",
      "false",
      "true",
      "false",
      "false",
    ]);
    await user.click(swatches[3]!);
    expect(props.onUpdateColour).toHaveBeenCalledWith("b1", "green");
    await user.click(await openMenu(user).then((m) => within(m).getByRole("button", { name: "Remove bookmark" })));
    expect(props.onRemove).toHaveBeenCalledWith("b1");
    expect(props.onSeek).not.toHaveBeenCalled();
  });

  it("Copy shows its notice even when the clipboard never answers", async () => {
    const { user } = setup();
    // After the user-event setup, which brings a clipboard of its own.
    const writeText = vi.fn(() => new Promise<void>(() => undefined));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await user.click(within(await openMenu(user)).getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("Dr. Smith arrived.");
    expect(toast.success).toHaveBeenCalledWith("Copied to clipboard");
  });

  it("Add to Notes hands over the text, which becomes one escaped paragraph", async () => {
    const { props, user } = setup({ transcript: [word("<b>&", 1)], bookmarks: [bookmark({ wordIndex: 0 })] });
    await user.click(within(await openMenu(user)).getByRole("button", { name: "Add to Notes" }));
    expect(props.onAddToNotes).toHaveBeenCalledWith("<b>&");
    expect(bookmarkNoteHtml("<b>&\"'")).toBe("<p>&lt;b&gt;&amp;&quot;&#39;</p>");
  });

  it("a read-only session hides add, colours and removal but keeps seek, Copy and Add to Notes", async () => {
    const { props, user } = setup({ readOnly: true });
    const menu = await openMenu(user);
    expect(within(menu).queryByRole("button", { name: "Red" })).toBeNull();
    expect(within(menu).queryByRole("button", { name: "Remove bookmark" })).toBeNull();
    expect(within(menu).getByRole("button", { name: "Copy" })).toBeInTheDocument();
    expect(within(menu).getByRole("button", { name: "Add to Notes" })).toBeInTheDocument();
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: /Dr\. Smith/ }));
    expect(props.onSeek).toHaveBeenCalledWith(3000);
  });

  it("an empty read-only panel has no add button", () => {
    setup({ readOnly: true, bookmarks: [] });
    expect(screen.getByText("No bookmarks yet. Add one during playback.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Add bookmark" })).toBeNull();
  });
});

describe("without the main window", () => {
  it("sends nothing, hides Add to Notes and still copies", async () => {
    const { props, user } = setup({ mainWindowPresent: false });
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await user.click(screen.getByRole("button", { name: /Dr\. Smith/ }));
    let menu = await openMenu(user);
    expect(within(menu).queryByRole("button", { name: "Add to Notes" })).toBeNull();
    await user.click(within(menu).getByRole("button", { name: "Red" }));
    menu = await openMenu(user);
    await user.click(within(menu).getByRole("button", { name: "Remove bookmark" }));
    await user.click(within(await openMenu(user)).getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalled();
    for (const f of [props.onSeek, props.onRemove, props.onUpdateColour, props.onAddToNotes])
      expect(f).not.toHaveBeenCalled();
  });

  it("an empty panel's add does nothing", async () => {
    const { props, user } = setup({ mainWindowPresent: false, bookmarks: [] });
    await user.click(screen.getByRole("button", { name: "Add bookmark" }));
    expect(props.onAdd).not.toHaveBeenCalled();
  });
});
