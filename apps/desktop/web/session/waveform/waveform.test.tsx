import { describe, expect, it, vi, beforeEach, afterEach } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import {
  bookmarkColourProperty,
  computePeaks,
  MAX_WAVEFORM_BYTES,
  readMediaBody,
  regionWidthSeconds,
  WaveformTooLargeError,
} from "./peaks";
import { useWaveformCacheStore } from "../caches/persistedCaches";
import type { WaveRenderer } from "./waveRenderer";

type Fake = { [K in keyof WaveRenderer]: ReturnType<typeof vi.fn> };
const made: { renderer: Fake }[] = [];
vi.mock("./waveRenderer", () => ({
  createWaveRenderer: vi.fn(async () => {
    const renderer = {
      load: vi.fn(),
      setProgress: vi.fn(),
      setColours: vi.fn(),
      setRegions: vi.fn(),
      destroy: vi.fn(),
    };
    made.push({ renderer });
    return renderer;
  }),
}));
const { WaveformScrubber } = await import("./WaveformScrubber");

const streamOf = (chunks: Uint8Array[], { cutAfter }: { cutAfter?: number } = {}) =>
  new ReadableStream<Uint8Array>({
    start(c) {
      chunks.forEach((ch, i) => {
        if (cutAfter === undefined || i < cutAfter) c.enqueue(ch);
      });
      if (cutAfter !== undefined) c.error(new TypeError("network error"));
      else c.close();
    },
  });

describe("peaks", () => {
  it("gives single samples for a short recording and zeros past its end", () => {
    const samples = Float32Array.from({ length: 4000 }, (_, i) => (i % 2 ? -1 : 1) * (i / 4000));
    const peaks = computePeaks(samples);
    expect(peaks).toHaveLength(8000);
    expect(peaks[3999]).toBeCloseTo(3999 / 4000);
    expect(peaks[1]).toBeCloseTo(1 / 4000);
    expect(peaks.subarray(4000).every((v) => v === 0)).toBe(true);
  });

  it("takes the largest absolute sample of each slice and reports progress every 80 slices", () => {
    const samples = new Float32Array(16_000);
    samples[3] = -0.9;
    samples[16_000 - 1] = 0.4;
    const seen: number[] = [];
    const peaks = computePeaks(samples, (p) => seen.push(p));
    expect([peaks[1], peaks[7999], peaks[0]]).toEqual([Math.fround(0.9), Math.fround(0.4), 0]);
    expect(seen).toHaveLength(100);
  });

  it.each([
    [1200, 600, 4],
    [4800, 600, 1],
    [null, 600, 4.8],
  ])("a region drawn %s px wide over %s s is %s s", (px, duration, width) => {
    expect(regionWidthSeconds(px, duration)).toBeCloseTo(width);
  });

  it.each([
    ["green", "--color-bookmark-green"],
    ["mauve", "--color-bookmark-blue"],
  ])("bookmark colour %s reads %s", (colour, property) => expect(bookmarkColourProperty(colour)).toBe(property));
});

describe("reading the media", () => {
  it("fills one buffer of the Content-Length, else joins the chunks, reporting progress", async () => {
    const chunks = [new Uint8Array([1, 2]), new Uint8Array([3, 4, 5])];
    const progress: [number, number][] = [];
    const sized = new Response(streamOf(chunks), { headers: { "Content-Length": "5" } });
    expect([
      ...(await readMediaBody(
        sized,
        (r, e) => progress.push([r, e]),
        () => false,
      ))!,
    ]).toEqual([1, 2, 3, 4, 5]);
    expect(progress).toEqual([
      [2, 5],
      [5, 5],
    ]);
    const unsized = new Response(streamOf(chunks));
    expect([
      ...(await readMediaBody(
        unsized,
        () => undefined,
        () => false,
      ))!,
    ]).toEqual([1, 2, 3, 4, 5]);
    const short = new Response(streamOf([new Uint8Array([9, 9, 9, 9])]), { headers: { "Content-Length": "2" } });
    expect([
      ...(await readMediaBody(
        short,
        () => undefined,
        () => false,
      ))!,
    ]).toEqual([9, 9, 9, 9]);
  });

  it("cancels a download over the limit, by header or by bytes received", async () => {
    const big = new Response(streamOf([new Uint8Array(1)]), {
      headers: { "Content-Length": String(MAX_WAVEFORM_BYTES + 1) },
    });
    await expect(
      readMediaBody(
        big,
        () => undefined,
        () => false,
      ),
    ).rejects.toBeInstanceOf(WaveformTooLargeError);
    const growing = new Response(streamOf([new Uint8Array(6), new Uint8Array(6)]));
    await expect(
      readMediaBody(
        growing,
        () => undefined,
        () => false,
        10,
      ),
    ).rejects.toBeInstanceOf(WaveformTooLargeError);
    const cut = new Response(streamOf([new Uint8Array(3), new Uint8Array(3)], { cutAfter: 1 }));
    await expect(
      readMediaBody(
        cut,
        () => undefined,
        () => false,
      ),
    ).rejects.toThrow("network error");
  });
});

describe("waveform cache", () => {
  beforeEach(() => {
    localStorage.clear();
    useWaveformCacheStore.getState().clear();
  });

  it("keeps five sessions by cachedAt and misses entries whose peaks are not 8,000 finite numbers", () => {
    vi.useFakeTimers();
    try {
      const store = useWaveformCacheStore.getState();
      for (let i = 1; i <= 6; i++) {
        vi.setSystemTime(i * 1000);
        store.setPeaks(`s${i}`, new Float32Array(8000).fill(i / 10), 60);
      }
      expect(store.getPeaks("s1")).toBeNull();
      expect(store.getPeaks("s6")!.peaks[0]).toBeCloseTo(0.6);
      expect(JSON.parse(localStorage.getItem("cv-waveform-cache")!).state.cache).toHaveLength(5);
      const bad = [new Array(7999).fill(0), [...new Array(7999).fill(0), null], [...new Array(7999).fill(0), "1"]];
      bad.forEach((peaks, i) =>
        useWaveformCacheStore.setState((s) => ({
          cache: [...s.cache, { sessionId: `bad${i}`, peaks: peaks as number[], duration: 1, cachedAt: 1 }],
        })),
      );
      for (let i = 0; i < bad.length; i++) expect(store.getPeaks(`bad${i}`)).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("WaveformScrubber", () => {
  const decode = vi.fn();
  beforeEach(() => {
    made.length = 0;
    decode.mockReset();
    vi.stubGlobal(
      "OfflineAudioContext",
      vi.fn(function (this: { decodeAudioData: typeof decode }, channels: number, length: number, rate: number) {
        expect([channels, length, rate]).toEqual([1, 1, 3000]);
        this.decodeAudioData = decode;
      }),
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  it("shows the download without a percentage when there is no Content-Length, then draws and reports the peaks", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => {
        const body = new ReadableStream<Uint8Array>({
          async start(c) {
            c.enqueue(new Uint8Array([1, 2, 3]));
            await gate;
            c.close();
          },
        });
        return new Response(body);
      }),
    );
    decode.mockResolvedValue({ duration: 2, getChannelData: () => Float32Array.from([0.5, -0.75]) });
    const computed = vi.fn();
    render(
      <WaveformScrubber
        audioUrl="http://media/a"
        currentTimeMs={0}
        duration={2000}
        visible
        onPeaksComputed={computed}
        onSeek={vi.fn()}
      />,
    );
    await waitFor(() => expect(screen.getByText("Downloading...", { exact: false })).toBeInTheDocument());
    expect(screen.getByText("Downloading...", { exact: false }).textContent).toBe("Downloading... ");
    release();
    await waitFor(() => expect(computed).toHaveBeenCalled());
    const [peaks, seconds] = computed.mock.calls[0]!;
    expect([peaks[0], peaks[1], peaks[2], seconds]).toEqual([0.5, 0.75, 0, 2]);
    expect(screen.queryByText("Downloading...", { exact: false })).toBeNull();
    await waitFor(() => expect(made[0]?.renderer.load).toHaveBeenCalled());
  });

  it.each<[string, () => Response]>([
    ["a page that is not audio", () => new Response("<html>error</html>", { status: 200 })],
    ["an empty body", () => new Response(new Uint8Array(0), { status: 200, headers: { "Content-Length": "0" } })],
    ["no body at all", () => new Response(null, { status: 200 })],
  ])("%s leaves flat peaks that still seek, and caches nothing", async (_case, answer) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => answer()),
    );
    decode.mockImplementation((buffer: ArrayBuffer) =>
      // As the platform does: an empty buffer is never answered.
      buffer.byteLength === 0
        ? new Promise(() => {})
        : Promise.reject(new DOMException("Unable to decode", "EncodingError")),
    );
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const onSeek = vi.fn();
    const computed = vi.fn();
    render(
      <WaveformScrubber
        audioUrl="http://media/b"
        currentTimeMs={0}
        duration={2_400_000}
        visible
        onSeek={onSeek}
        onPeaksComputed={computed}
      />,
    );
    const slider = await screen.findByRole("slider", { name: "Audio waveform, click to seek" });
    await waitFor(() => expect(slider.closest("[data-waveform-loading]")).toBeNull());
    vi.spyOn(slider, "getBoundingClientRect").mockReturnValue({ left: 0, width: 400 } as DOMRect);
    fireEvent.click(slider, { clientX: 300 });
    expect(onSeek).toHaveBeenCalledWith(1_800_000);
    expect(computed).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  it("draws cached peaks without a download and marks bookmarks as regions", async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal("fetch", fetchSpy);
    document.documentElement.style.setProperty("--color-bookmark-blue", "#0000ff");
    const cachedPeaks = { peaks: new Float32Array(8000).fill(0.2), duration: 600 };
    const bookmarks = [
      { id: "b1", timestamp: 90_000, colour: "mauve" as never, wordIndex: null, note: null, createdAt: "" },
    ];
    render(
      <WaveformScrubber
        audioUrl="http://media/c"
        currentTimeMs={300_000}
        duration={600_000}
        visible
        cachedPeaks={cachedPeaks}
        bookmarks={bookmarks as never}
      />,
    );
    await waitFor(() => expect(made[0]?.renderer.setRegions).toHaveBeenCalled());
    await act(async () => new Promise<void>((r) => requestAnimationFrame(() => r())));
    const regions = made[0]!.renderer.setRegions.mock.calls.at(-1)![0];
    expect(regions).toEqual([
      { id: "b1", start: 90, end: 90 + 8 / (1000 / 600), color: "color-mix(in oklch, #0000ff 20%, transparent)" },
    ]);
    expect(made[0]!.renderer.setProgress).toHaveBeenLastCalledWith(0.5);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
