// The screen page's drawing: one clock at a bounded rate for the preview and
// the meters, the preview decoding only what it shows.
import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createFrameClock, type FrameClockTimers } from "../../media/meters/frameClock";
import { AudioLevelVisualiser } from "../../media/meters/AudioLevelVisualiser";
import { createLevelFeed } from "../../media/meters/levelFeed";
import { createPreviewPainter, PREVIEW_INTERVAL_MS, type DecodedFrame } from "./native/previewPainter";

/** Timers on a fake clock: intervals fire as the test moves time, frames when it runs them. */
function fakeTimers() {
  let now = 0;
  let nextId = 1;
  const intervals = new Map<number, { fn: () => void; ms: number; due: number }>();
  const frames = new Map<number, () => void>();
  const timers: FrameClockTimers = {
    setInterval: (fn, ms) => (intervals.set(nextId, { fn, ms, due: now + ms }), nextId++),
    clearInterval: (id) => void intervals.delete(id),
    requestAnimationFrame: (fn) => (frames.set(nextId, fn), nextId++),
    cancelAnimationFrame: (id) => void frames.delete(id),
  };
  const runFrames = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((fn) => fn());
  };
  const step = (drawFrames: boolean) => {
    now += 10;
    for (const i of intervals.values()) {
      while (i.due <= now) {
        i.due += i.ms;
        i.fn();
      }
    }
    if (drawFrames) runFrames();
  };
  /** Moves time in 10 ms steps, running the animation frames each interval asked for. */
  const advance = (ms: number, { drawFrames = true } = {}) => {
    for (const end = now + ms; now < end;) step(drawFrames);
  };
  /** The same, letting settled promises run after each step (a decode finishing). */
  const advanceAsync = async (ms: number, { drawFrames = true } = {}) => {
    for (const end = now + ms; now < end;) {
      step(drawFrames);
      for (let i = 0; i < 3; i++) await Promise.resolve();
    }
  };
  return { timers, advance, advanceAsync, now: () => now, intervals, frames, runFrames };
}

const canvasStub = () => {
  const drawImage = vi.fn();
  const canvas = { width: 0, height: 0, getContext: () => ({ drawImage }) } as unknown as HTMLCanvasElement;
  return { canvas, drawImage };
};

describe("the page's drawing clock", () => {
  it("ticks only while something draws, one animation frame a tick, never two waiting", () => {
    const t = fakeTimers();
    const clock = createFrameClock(100, () => t.timers);
    const a = vi.fn();
    const b = vi.fn();
    expect(t.intervals.size).toBe(0);
    const stopA = clock.subscribe(a);
    const stopB = clock.subscribe(b);
    expect(t.intervals.size).toBe(1);
    t.advance(1000);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([10, 10]);
    // A window that draws no frames (hidden) is asked for one at a time.
    t.advance(1000, { drawFrames: false });
    expect(t.frames.size).toBe(1);
    t.runFrames();
    expect(a).toHaveBeenCalledTimes(11);
    stopA();
    t.advance(300);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([11, 14]);
    stopB();
    expect([t.intervals.size, t.frames.size]).toEqual([0, 0]);
  });

  it("a meter on the clock draws a level feed only on its ticks and asks for no frames of its own", () => {
    const t = fakeTimers();
    const clock = createFrameClock(100, () => t.timers);
    const ownFrames = vi.fn(() => 0);
    vi.stubGlobal("requestAnimationFrame", ownFrames);
    const clearRect = vi.fn();
    const ctx = new Proxy({ clearRect } as Record<string | symbol, unknown>, {
      get: (target, key) => (key in target ? target[key] : (target[key] = vi.fn())),
      set: (target, key, value) => ((target[key] = value), true),
    });
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(ctx as never);
    const width = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(160);
    const height = vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(32);
    try {
      const feed = createLevelFeed();
      feed.push(0.01);
      const view = render(<AudioLevelVisualiser analyserNode={feed} clock={clock} />);
      expect(clearRect).not.toHaveBeenCalled();
      act(() => t.advance(100));
      expect(clearRect).toHaveBeenCalledTimes(1);
      // A steady level is not drawn again, however long it lasts.
      act(() => t.advance(2000));
      expect(clearRect).toHaveBeenCalledTimes(1);
      feed.push(0.03);
      act(() => t.advance(100));
      expect(clearRect).toHaveBeenCalledTimes(2);
      expect(ownFrames).not.toHaveBeenCalled();
      view.unmount();
      expect(t.intervals.size).toBe(0);
    } finally {
      getContext.mockRestore();
      width.mockRestore();
      height.mockRestore();
      vi.unstubAllGlobals();
    }
  });
});

describe("the native preview", () => {
  afterEach(() => vi.restoreAllMocks());

  function painterOn() {
    const t = fakeTimers();
    const clock = createFrameClock(100, () => t.timers);
    const decoded: { jpeg: ArrayBuffer; frame: DecodedFrame & { release: ReturnType<typeof vi.fn> } }[] = [];
    const decode = vi.fn(async (jpeg: ArrayBuffer) => {
      const frame = { source: {} as CanvasImageSource, width: 640, height: 360, release: vi.fn() };
      decoded.push({ jpeg, frame });
      return frame;
    });
    const painter = createPreviewPainter(clock, decode, t.now);
    return { t, painter, decode, decoded };
  }

  it("frames sent at 5 a second are decoded and drawn at most once every interval, the newest waiting one", async () => {
    const { t, painter, decode, decoded } = painterOn();
    const { canvas, drawImage } = canvasStub();
    const settled: number[] = [];
    const frames: ArrayBuffer[] = [];
    for (let i = 0; i < 50; i++) {
      const jpeg = new ArrayBuffer(i + 1);
      frames.push(jpeg);
      void painter.draw(canvas, jpeg).then(() => settled.push(i));
      await act(async () => t.advanceAsync(200));
    }
    await act(async () => t.advanceAsync(1000));
    const seconds = (50 * 200 + 1000) / 1000;
    expect(decode.mock.calls.length).toBeLessThanOrEqual(Math.ceil((seconds * 1000) / PREVIEW_INTERVAL_MS));
    expect(decode.mock.calls.length).toBeGreaterThanOrEqual(Math.floor((50 * 200) / PREVIEW_INTERVAL_MS) - 1);
    expect(drawImage).toHaveBeenCalledTimes(decode.mock.calls.length);
    // Every frame is settled once, the last one too; each decoded picture is let go once drawn.
    expect([...settled].sort((a, b) => a - b)).toEqual(frames.map((_, i) => i));
    expect(decoded.every(({ frame }) => frame.release.mock.calls.length === 1)).toBe(true);
    expect(decoded.at(-1)?.jpeg).toBe(frames.at(-1));
    expect([canvas.width, canvas.height]).toEqual([640, 360]);
    // Nothing waiting: the clock stops.
    expect(t.intervals.size).toBe(0);
  });

  it("a frame that does not decode is settled and the next one still drawn", async () => {
    const { t, painter, decode } = painterOn();
    const { canvas, drawImage } = canvasStub();
    decode.mockRejectedValueOnce(new Error("bad jpeg"));
    const first = vi.fn();
    void painter.draw(canvas, new ArrayBuffer(1)).then(first);
    await act(async () => t.advanceAsync(200));
    expect(first).toHaveBeenCalled();
    const second = vi.fn();
    void painter.draw(canvas, new ArrayBuffer(2)).then(second);
    await act(async () => t.advanceAsync(PREVIEW_INTERVAL_MS + 200));
    expect([second.mock.calls.length, drawImage.mock.calls.length]).toEqual([1, 1]);
  });

  it("while the window draws nothing, frames kept waiting are settled beyond a few", async () => {
    const { t, painter } = painterOn();
    const { canvas } = canvasStub();
    const settled = vi.fn();
    for (let i = 0; i < 10; i++) void painter.draw(canvas, new ArrayBuffer(1)).then(settled);
    await act(async () => t.advanceAsync(1000, { drawFrames: false }));
    expect(settled).toHaveBeenCalledTimes(7);
  });
});
