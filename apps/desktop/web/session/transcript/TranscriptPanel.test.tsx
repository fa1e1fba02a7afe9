import { describe, expect, it, vi, afterEach } from "vitest";
import { act, fireEvent, render } from "@testing-library/react";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { TranscriptPanel, type TranscriptPanelProps } from "./TranscriptPanel";

const words: TranscriptWord[] = Array.from({ length: 30 }, (_, i) => ({
  text: i === 2 ? "<b>bold</b>" : `w${i}`,
  start: i,
  end: i + 0.8,
  speaker_id: i < 15 ? 0 : 1,
}));

const base = (over: Partial<TranscriptPanelProps> = {}): TranscriptPanelProps => ({
  abstract: null,
  keywords: null,
  transcript: words,
  currentTimeMs: 0,
  showSpeakers: true,
  showTimestamps: true,
  autoScroll: true,
  abstractOpen: false,
  onAbstractOpenChange: vi.fn(),
  onAutoScrollChange: vi.fn(),
  onSeek: vi.fn(),
  speakerNames: {},
  speakerColours: {},
  ...over,
});

const frame = () => act(() => vi.advanceTimersByTime(20));

afterEach(() => vi.useRealTimers());

describe("TranscriptPanel", () => {
  it.each([
    [false, "No transcript available yet."],
    [true, "The transcript could not be read."],
  ])("without words, unreadable %s reads %j", (transcriptUnreadable, text) => {
    const view = render(<TranscriptPanel {...base({ transcript: [], transcriptUnreadable })} />);
    expect(view.getByText(text)).toBeInTheDocument();
  });

  it("inserts the markup once, follows the time and seeks on a word click", async () => {
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "Date"],
    });
    const built = vi.fn();
    const props = base({ onTranscriptBuilt: built });
    const { container, rerender } = render(<TranscriptPanel {...props} />);
    expect(container.querySelector("[data-transcript-skeleton]")).not.toBeNull();
    await frame();
    const markup = container.querySelector<HTMLElement>("[data-transcript-markup]")!;
    expect(markup.hidden).toBe(false);
    expect(markup.querySelector("b")).toBeNull();
    expect(built).toHaveBeenCalledTimes(1);
    expect(built.mock.calls[0]![1]).toHaveLength(30);

    rerender(<TranscriptPanel {...props} currentTimeMs={5_300} />);
    expect(markup.querySelector("[data-active-word]")!.id).toBe("0-5");
    expect(markup.querySelectorAll("span[data-spoken]")).toHaveLength(6);

    // Renaming while paused builds again; the spoken words are marked at once.
    rerender(<TranscriptPanel {...props} currentTimeMs={5_300} speakerNames={{ "0": "Ada" }} />);
    await frame();
    expect(markup.querySelector(".transcript-header")!.textContent).toContain("Ada");
    expect(markup.querySelectorAll("span[data-spoken]")).toHaveLength(6);

    fireEvent.click(markup.querySelector('[id="1-20"]')!);
    expect(props.onSeek).toHaveBeenCalledWith(20_000);
    expect(props.onAutoScrollChange).toHaveBeenLastCalledWith(true);
    fireEvent.click(markup.querySelector(".transcript-header")!);
    expect(props.onSeek).toHaveBeenCalledTimes(1);
  });

  it.each<[string, boolean, boolean]>([
    // The tile spans 0–400 px; the bar floats over its lowest quarter (300–400).
    ["a word under the floating bar is brought into view", true, true],
    ["the same word with no bar over the tile stays where it is", false, false],
  ])("%s", async (_case, withBar, scrolls) => {
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "Date"],
    });
    const box = (top: number, bottom: number, left = 0, right = 600) =>
      ({ top, bottom, left, right, height: bottom - top, width: right - left }) as DOMRect;
    const bar = document.createElement("div");
    bar.setAttribute("data-floating-toolbar", "");
    bar.getBoundingClientRect = () => box(300, 400, 30, 570);
    if (withBar) document.body.append(bar);
    const props = base();
    const { container, rerender } = render(<TranscriptPanel {...props} />);
    await frame();
    const area = container.querySelector<HTMLElement>("[data-transcript-scroll]")!;
    area.getBoundingClientRect = () => box(0, 400);
    const scrolled = vi.fn();
    area.scrollBy = scrolled;
    area.scrollTo = scrolled;
    const intoView = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = scrolled;
    // The followed word sits at 290–310: inside the middle 60 % of the whole tile, half under the bar.
    for (const w of container.querySelectorAll<HTMLElement>("[data-transcript-markup] span"))
      w.getBoundingClientRect = () => box(290, 310);
    scrolled.mockClear();
    // Past the first check's pause between checks.
    act(() => vi.advanceTimersByTime(2_000));
    rerender(<TranscriptPanel {...props} currentTimeMs={5_300} />);
    expect(scrolled.mock.calls.length > 0).toBe(scrolls);
    Element.prototype.scrollIntoView = intoView;
    bar.remove();
  });

  it("a wheel turns auto-scroll off until 5 s after the last wheel", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    const onAutoScrollChange = vi.fn();
    const { container } = render(<TranscriptPanel {...base({ onAutoScrollChange })} />);
    await frame();
    const area = container.querySelector("[data-transcript-scroll]")!;
    fireEvent.wheel(area);
    expect(onAutoScrollChange).toHaveBeenLastCalledWith(false);
    act(() => vi.advanceTimersByTime(4_000));
    fireEvent.wheel(area);
    act(() => vi.advanceTimersByTime(4_999));
    expect(onAutoScrollChange).not.toHaveBeenCalledWith(true);
    act(() => vi.advanceTimersByTime(1));
    expect(onAutoScrollChange).toHaveBeenLastCalledWith(true);
  });

  it("uses cached markup as it is, and shows the empty text without words", async () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame"] });
    const built = vi.fn();
    const cachedTranscript = {
      html: '<p id="0" class="transcript-block"><span id="0-0">cached </span></p>',
      wordTimestamps: [{ globalIndex: 0, startMs: 0, endMs: 1000, blockIndex: 0 }],
      detectedSpeakers: [],
    };
    const { container, rerender } = render(
      <TranscriptPanel {...base({ cachedTranscript, onTranscriptBuilt: built, currentTimeMs: 500 })} />,
    );
    await frame();
    expect(container.querySelector("[data-transcript-markup]")!.textContent).toBe("cached ");
    expect(container.querySelector("[data-active-word]")!.id).toBe("0-0");
    expect(built).not.toHaveBeenCalled();
    rerender(<TranscriptPanel {...base({ transcript: [] })} />);
    expect(container.textContent).toContain("No transcript available yet.");
  });
});
