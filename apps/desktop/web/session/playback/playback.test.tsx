import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { STALL_AFTER_MS, STALL_CHECK_MS, STALL_KICKS, usePlaybackMedia } from "./usePlaybackMedia";

// jsdom plays nothing: a media element whose play() the test decides.
let playAnswer: () => Promise<void> = () => Promise.resolve();
beforeEach(() => {
  playAnswer = () => Promise.resolve();
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(function (this: HTMLMediaElement) {
    return playAnswer();
  });
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
  useOnboardingStore.setState({ running: false });
});

const mount = (address: string | null = "http://127.0.0.1/a.wav") =>
  renderHook(({ a, v }) => usePlaybackMedia(a, v), { initialProps: { a: address, v: false } });

describe("usePlaybackMedia", () => {
  it("skips back to 0 from 4 s, to 20 s from 30 s, and forward without a bound", () => {
    const { result } = mount();
    const published: number[] = [];
    result.current.subscribeTime(() => published.push(result.current.getCurrentTimeMs()));
    act(() => result.current.handleSeek(4000));
    act(() => result.current.handleSkipBack());
    expect(result.current.getCurrentTimeMs()).toBe(0);
    act(() => result.current.handleSeek(30_000));
    act(() => result.current.handleSkipBack());
    expect(result.current.getCurrentTimeMs()).toBe(20_000);
    act(() => result.current.handleSkipForward());
    act(() => result.current.handleSkipForward());
    expect(published.at(-1)).toBe(40_000);
    expect(result.current.mediaElement!.currentTime).toBe(40);
  });

  it("the end publishes 0 and stops playing; seeked publishes where the element is", () => {
    const { result } = mount();
    act(() => result.current.handlePlay());
    expect(result.current.isPlaying).toBe(true);
    const el = result.current.mediaElement!;
    act(() => {
      el.currentTime = 12.5;
      el.dispatchEvent(new Event("seeked"));
    });
    expect(result.current.getCurrentTimeMs()).toBe(12_500);
    act(() => el.dispatchEvent(new Event("ended")));
    expect(result.current.isPlaying).toBe(false);
    expect(result.current.getCurrentTimeMs()).toBe(0);
  });

  it("publishes every 150 ms while playing", () => {
    vi.useFakeTimers();
    try {
      const { result } = mount();
      act(() => result.current.handlePlay());
      const el = result.current.mediaElement!;
      el.currentTime = 1;
      act(() => vi.advanceTimersByTime(149));
      expect(result.current.getCurrentTimeMs()).toBe(0);
      act(() => vi.advanceTimersByTime(1));
      expect(result.current.getCurrentTimeMs()).toBe(1000);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a reading that is no position (WebKit's GStreamer no-time, NaN) is not published; the next real one is", () => {
    vi.useFakeTimers();
    try {
      const { result } = mount();
      act(() => result.current.handlePlay());
      const el = result.current.mediaElement!;
      let reading = 1;
      Object.defineProperty(el, "currentTime", { configurable: true, get: () => reading, set: () => undefined });
      act(() => vi.advanceTimersByTime(150));
      expect(result.current.getCurrentTimeMs()).toBe(1000);
      for (const noPosition of [-9223372036.854776, Number.NaN, Number.NEGATIVE_INFINITY]) {
        reading = noPosition;
        act(() => vi.advanceTimersByTime(150));
        act(() => el.dispatchEvent(new Event("seeked")));
        expect(result.current.getCurrentTimeMs()).toBe(1000);
      }
      reading = 1.3;
      act(() => vi.advanceTimersByTime(150));
      expect(result.current.getCurrentTimeMs()).toBe(1300);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a refused start sets playing back to false", async () => {
    playAnswer = () => Promise.reject(new DOMException("denied", "NotAllowedError"));
    const { result } = mount();
    await act(async () => result.current.handlePlay());
    expect(result.current.isPlaying).toBe(false);
  });

  it("volume 0 mutes, M unmutes with the volume still 0, M again mutes", () => {
    const { result } = mount();
    act(() => result.current.handleVolumeChange(0));
    expect(result.current).toMatchObject({ volume: 0, isMuted: true });
    act(() => void fireEvent.keyDown(document.body, { key: "m" }));
    expect(result.current).toMatchObject({ volume: 0, isMuted: false });
    expect(result.current.mediaElement!.muted).toBe(false);
    act(() => void fireEvent.keyDown(document.body, { key: "M" }));
    expect(result.current.isMuted).toBe(true);
  });

  it("keeps rate, volume and mute on a new address", () => {
    const { result, rerender } = mount("http://127.0.0.1/a.wav");
    act(() => {
      result.current.handlePlaybackRateChange(1.5);
      result.current.handleVolumeChange(0.4);
    });
    const old = result.current.mediaElement!;
    rerender({ a: "http://127.0.0.1/voice.mp3", v: false });
    const next = result.current.mediaElement!;
    expect(next).not.toBe(old);
    expect(old.getAttribute("src")).toBe("");
    expect([next.playbackRate, next.volume, result.current.playbackRate]).toEqual([1.5, 0.4, 1.5]);
  });

  it.each([
    ["K on the page plays", () => document.body, { key: "k" }, true],
    ["Shift+K does nothing", () => document.body, { key: "K", shiftKey: true }, false],
    ["Ctrl+K does nothing", () => document.body, { key: "k", ctrlKey: true }, false],
    ["K typed in a text field does nothing", () => screen.getByRole("textbox"), { key: "k" }, false],
    ["K on a button plays", () => screen.getByRole("button"), { key: "k" }, true],
  ])("%s", (_name, target, key, plays) => {
    render(
      <>
        <input type="text" />
        <button type="button">b</button>
      </>,
    );
    const { result } = mount();
    const event = new KeyboardEvent("keydown", { ...key, bubbles: true, cancelable: true });
    act(() => void target().dispatchEvent(event));
    expect(result.current.isPlaying).toBe(plays);
    expect(event.defaultPrevented).toBe(plays);
  });

  it("K during the guided tour does nothing", () => {
    useOnboardingStore.setState({ running: true });
    const { result } = mount();
    act(() => void fireEvent.keyDown(document.body, { key: "k" }));
    expect(result.current.isPlaying).toBe(false);
  });

  it("with no address there is no element and the controls act on nothing", () => {
    const { result } = mount(null);
    expect(result.current.mediaElement).toBeNull();
    act(() => result.current.handlePlay());
    expect(result.current.isPlaying).toBe(false);
    act(() => result.current.handlePlaybackRateChange(2));
    expect(result.current.playbackRate).toBe(2);
  });
});

// An element the test drives: jsdom's never plays, so its state is the test's.
function driven(el: HTMLMediaElement, buffered: [number, number][] = [[0, 5.33]]) {
  const state = {
    paused: true,
    ended: false,
    seeking: false,
    time: 0,
    seeks: [] as number[],
    plays: 0,
    pauses: 0,
    loads: 0,
    // What a reload does once the new pipeline has the metadata (the test's to decide).
    afterLoad: () => undefined as void,
  };
  const ranges = {
    get length() {
      return buffered.length;
    },
    start: (i: number) => buffered[i]![0],
    end: (i: number) => buffered[i]![1],
  };
  Object.defineProperties(el, {
    paused: { get: () => state.paused },
    ended: { get: () => state.ended },
    seeking: { get: () => state.seeking },
    duration: { get: () => 30 },
    buffered: { get: () => ranges },
    currentTime: {
      get: () => state.time,
      set: (t: number) => {
        state.time = t;
        state.seeks.push(t);
      },
    },
  });
  el.play = () => {
    state.plays++;
    state.paused = false;
    queueMicrotask(() => el.dispatchEvent(new Event("play")));
    return Promise.resolve();
  };
  el.pause = () => {
    state.pauses++;
    state.paused = true;
    queueMicrotask(() => el.dispatchEvent(new Event("pause")));
  };
  // As a load does: back to 0, paused without a pause event, the rate reset, the metadata later.
  el.load = () => {
    state.loads++;
    state.time = 0;
    state.paused = true;
    el.playbackRate = 1;
    setTimeout(() => {
      el.dispatchEvent(new Event("loadedmetadata"));
      state.afterLoad();
    }, 100);
  };
  return state;
}

describe("a playing element whose time stands still", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    return () => vi.useRealTimers();
  });

  const playing = async (buffered?: [number, number][]) => {
    const hook = mount();
    const el = hook.result.current.mediaElement!;
    const media = driven(el, buffered);
    await act(async () => hook.result.current.handlePlay());
    return { ...hook, media };
  };

  it("over buffered data is kicked after 2.5 s, in turns, a bounded number of times, and the bar still shows playing", async () => {
    const { result, media } = await playing();
    await act(async () => vi.advanceTimersByTime(2000));
    expect(media.seeks).toEqual([]);
    await act(async () => vi.advanceTimersByTime(500));
    expect(media.seeks).toEqual([0]);
    await act(async () => vi.advanceTimersByTime(2500));
    expect([media.pauses, media.plays]).toEqual([1, 2]);
    expect(result.current.isPlaying).toBe(true);
    await act(async () => vi.advanceTimersByTime((STALL_KICKS - 2) * STALL_AFTER_MS));
    expect([media.seeks.length, media.pauses, media.loads]).toEqual([STALL_KICKS / 2, STALL_KICKS / 2, 0]);
    expect(result.current.isPlaying).toBe(true);
  });

  it("kicks again at a later stall once the time has moved on", async () => {
    const { media } = await playing();
    await act(async () => vi.advanceTimersByTime(STALL_KICKS * STALL_AFTER_MS));
    const kicks = media.seeks.length + media.pauses;
    media.time = 3;
    await act(async () => vi.advanceTimersByTime(500));
    expect(media.seeks.length + media.pauses).toBe(kicks);
    await act(async () => vi.advanceTimersByTime(2500));
    expect(media.seeks.at(-1)).toBe(3);
  });

  it.each<[string, (m: ReturnType<typeof driven>) => void, [number, number][]?]>([
    ["playing on", (m) => (m.time += 0.5)],
    ["paused", (m) => (m.paused = true)],
    ["at the end", (m) => (m.ended = true)],
    ["seeking", (m) => (m.seeking = true)],
    ["waiting for data not loaded yet", () => undefined, [[0, 0.2]]],
  ])("is left alone while %s", async (_name, each, buffered) => {
    const { media } = await playing(buffered);
    for (let i = 0; i < 20; i++) {
      each(media);
      await act(async () => vi.advanceTimersByTime(STALL_CHECK_MS));
    }
    expect([media.seeks, media.pauses, media.plays, media.loads]).toEqual([[], 0, 1, 0]);
  });

  // Stalled at 3 s in a 1.5x playback; the four kicks take 10 s, the reload comes 2.5 s later.
  const stalledAt3 = async () => {
    const hook = await playing();
    act(() => hook.result.current.handlePlaybackRateChange(1.5));
    hook.media.time = 3;
    const published: number[] = [];
    hook.result.current.subscribeTime(() => published.push(hook.result.current.getCurrentTimeMs()));
    // Events in between, as a page would have them.
    await act(() => vi.advanceTimersByTimeAsync(STALL_CHECK_MS + STALL_KICKS * STALL_AFTER_MS));
    expect([hook.media.loads, hook.media.plays]).toEqual([0, 1 + STALL_KICKS / 2]);
    return { ...hook, published };
  };

  it("that the kicks did not start has its source loaded again at the position once, and plays on from there", async () => {
    const { result, media, published } = await stalledAt3();
    media.afterLoad = () => setTimeout(() => (media.time += 0.5), 400);
    await act(() => vi.advanceTimersByTimeAsync(STALL_AFTER_MS + 200));
    expect([media.loads, media.plays, media.seeks.at(-1)]).toEqual([1, 2 + STALL_KICKS / 2, 3]);
    const el = result.current.mediaElement!;
    expect(el.playbackRate).toBe(1.5);
    await act(async () => vi.advanceTimersByTime(1000));
    expect(result.current.isPlaying).toBe(true);
    expect(result.current.getCurrentTimeMs()).toBe(3500);
    // The bar and the pop-outs never saw the reload's fall to 0.
    expect(published.filter((ms) => ms < 3000)).toEqual([]);
    // Playing on settles the stall: a later one is kicked afresh before any reload.
    await act(async () => vi.advanceTimersByTime(STALL_AFTER_MS));
    expect([media.loads, media.seeks.at(-1)]).toEqual([1, 3.5]);
  });

  it("that a reload did not start either is paused, so the bar shows Play, and is loaded no more", async () => {
    const { result, media } = await stalledAt3();
    await act(async () => vi.advanceTimersByTime(STALL_AFTER_MS));
    expect(media.loads).toBe(1);
    expect(result.current.isPlaying).toBe(true);
    await act(async () => vi.advanceTimersByTime(STALL_AFTER_MS));
    expect(result.current.isPlaying).toBe(false);
    expect(media.paused).toBe(true);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(media.loads).toBe(1);
    // A new press of Play is a new try: kicks first, then one reload.
    await act(async () => result.current.handlePlay());
    await act(() => vi.advanceTimersByTimeAsync(STALL_CHECK_MS + (STALL_KICKS + 1) * STALL_AFTER_MS));
    expect(media.loads).toBe(2);
  });
});
