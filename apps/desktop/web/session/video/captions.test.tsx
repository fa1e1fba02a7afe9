import { describe, expect, it, vi, afterEach } from "vitest";
import { act, fireEvent, render, renderHook } from "@testing-library/react";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import {
  activeCaptionText,
  buildCaptionCues,
  buildWebVttText,
  captionsShown,
  formatVttTime,
  toggledOverride,
  useCaptionTrackUrl,
} from "./captions";
import { VideoPanel } from "./VideoPanel";

const w = (text: string, i: number): TranscriptWord => ({ text, start: i, end: i + 0.5 });
const sizes = (list: TranscriptWord[]) => buildCaptionCues(list).map((c) => c.text.split(" ").length);

afterEach(() => vi.restoreAllMocks());

describe("caption cues", () => {
  it.each([
    ["23 words without punctuation", Array.from({ length: 23 }, (_, i) => `w${i}`), [10, 10, 3]],
    ["a question mark after 2 words", ["Really", "now?", "yes", "it", "is"], [2, 3]],
    ["an exclamation mark", ["Stop!", "go"], [1, 1]],
    ["Dr. does not end a cue, a longer word does", ["Dr.", "Smith", "arrived.", "Then", "left"], [3, 2]],
  ])("%s", (_name, texts, expected) => {
    expect(sizes(texts.map(w))).toEqual(expected);
  });

  it("takes times in milliseconds from the first and last word", () => {
    expect(buildCaptionCues([w("a", 1), w("b.", 2)])).toEqual([{ text: "a b.", startMs: 1000, endMs: 2500 }]);
  });
});

describe("WebVTT", () => {
  it.each([
    [0, "00:00:00.000"],
    [-40, "00:00:00.000"],
    [3250.4, "00:00:03.250"],
    [3_723_004, "01:02:03.004"],
    [360_000_000, "100:00:00.000"],
  ])("formatVttTime(%s) = %s", (ms, text) => expect(formatVttTime(ms)).toBe(text));

  it("writes two cues with no identifiers and no final line feed", () => {
    const text = buildWebVttText([
      { text: "First cue", startMs: 0, endMs: 1500 },
      { text: "Second cue", startMs: 1500, endMs: 3250.4 },
    ]);
    expect(text).toBe(
      "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nFirst cue\n\n00:00:01.500 --> 00:00:03.250\nSecond cue",
    );
  });

  it("escapes tags and folds line breaks so a word can neither add markup nor split its cue", () => {
    const text = buildWebVttText([
      { text: "a <c.x>b</c> & \n\n00:00:09.000 --> 00:00:10.000\nc", startMs: 0, endMs: 1 },
    ]);
    const body = text.split("\n").slice(3);
    expect(body).toEqual(["a &lt;c.x&gt;b&lt;/c&gt; &amp; 00:00:09.000 --&gt; 00:00:10.000 c"]);
  });

  it("revokes the previous track address when the words change and at the end", () => {
    let n = 0;
    vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:vtt-${++n}`);
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const { result, rerender, unmount } = renderHook(({ words }) => useCaptionTrackUrl(words), {
      initialProps: { words: [w("a", 0)] },
    });
    expect(result.current).toBe("blob:vtt-1");
    rerender({ words: [w("b", 0)] });
    expect(result.current).toBe("blob:vtt-2");
    expect(revoke).toHaveBeenCalledWith("blob:vtt-1");
    rerender({ words: [] });
    expect(result.current).toBeNull();
    unmount();
    expect(revoke).toHaveBeenCalledWith("blob:vtt-2");
  });
});

describe("active caption", () => {
  const cues = [
    { text: "one", startMs: 1000, endMs: 5000 },
    { text: "two", startMs: 6000, endMs: 7000 },
  ];
  it.each([
    [999, ""],
    [1000, "one"],
    [5200, "one"],
    [5201, ""],
    [6000, "two"],
    [9000, ""],
  ])("at %s ms shows %j", (t, text) => expect(activeCaptionText(cues, t)).toBe(text));

  it("is on by default with the transcript closed; a flip matching the default stores null", () => {
    expect(captionsShown(true, null, false)).toBe(true);
    expect(captionsShown(true, null, true)).toBe(false);
    expect(captionsShown(true, true, true)).toBe(true);
    expect(captionsShown(false, true, false)).toBe(false);
    expect(toggledOverride(false, true)).toBe(true);
    expect(toggledOverride(true, true)).toBeNull();
    expect(toggledOverride(true, false)).toBe(false);
  });
});

describe("VideoPanel", () => {
  it("shows the viewer's element, toggles it on click and leaves it playing when it goes", () => {
    const video = document.createElement("video");
    let paused = true;
    Object.defineProperty(video, "paused", { get: () => paused });
    const play = vi.fn(() => {
      paused = false;
      return Promise.resolve();
    });
    const pause = vi.fn(() => {
      paused = true;
    });
    Object.assign(video, { play, pause });
    const { container, unmount } = render(
      <VideoPanel mediaElement={video} captionTrackUrl={null} captionOverlay={null} />,
    );
    expect(container.querySelector("[data-video-slot]")!.firstChild).toBe(video);
    expect(container.querySelector('[role="group"]')!.getAttribute("aria-label")).toBe("Video player");
    fireEvent.click(video);
    expect(play).toHaveBeenCalledTimes(1);
    fireEvent.click(video);
    expect(pause).toHaveBeenCalledTimes(1);
    fireEvent.click(video);
    unmount();
    expect(video.parentElement).toBeNull();
    expect(pause).toHaveBeenCalledTimes(1);
  });

  it("adds a captions track shown only in fullscreen with the overlay on", () => {
    // The test document has no text tracks of its own.
    const tracks = new WeakMap<object, { mode: string }>();
    Object.defineProperty(HTMLTrackElement.prototype, "track", {
      configurable: true,
      get() {
        if (!tracks.has(this)) tracks.set(this, { mode: "disabled" });
        return tracks.get(this);
      },
    });
    const video = document.createElement("video");
    const overlay = { activeSentence: "hi", fontSize: "medium" as const, position: "bottom" as const, visible: true };
    const { rerender, container } = render(
      <VideoPanel mediaElement={video} captionTrackUrl="blob:t" captionOverlay={overlay} />,
    );
    const track = video.querySelector("track")!;
    expect([track.kind, track.label, track.getAttribute("src")]).toEqual(["captions", "Captions", "blob:t"]);
    expect(track.track.mode).toBe("disabled");
    Object.defineProperty(document, "fullscreenElement", { configurable: true, get: () => video });
    act(() => void document.dispatchEvent(new Event("fullscreenchange")));
    expect(track.track.mode).toBe("showing");
    expect(container.querySelector("[data-caption-text]")!.textContent).toBe("hi");
    rerender(
      <VideoPanel mediaElement={video} captionTrackUrl="blob:t" captionOverlay={{ ...overlay, visible: false }} />,
    );
    expect(video.querySelectorAll("track")).toHaveLength(1);
    expect(video.querySelector("track")!.track.mode).toBe("disabled");
    expect(container.querySelector("[data-caption-overlay]")).toBeNull();
    Object.defineProperty(document, "fullscreenElement", { configurable: true, get: () => null });
  });
});
