// The session transcript and waveform in the real web engine, each beside its
// floor in the same page (bench/figures.mjs runs it in the floor shell):
//   ?run=transcript   insertion of 30,000 words to the first painted frame
//                     against one text node of the same words, frame times
//                     while scrolling all of it, the follow step per 150 ms
//                     tick and a seek back over every word
//   ?run=waveform&src=URL   the media streamed, decoded at 3 kHz and reduced
//                     to peaks, against one summing pass over the samples;
//                     phase times go back as wall-clock stamps, so the runner
//                     can line up its samples of the web process's memory
// The answer is one JSON text posted to the floor's "done" handler.
import "@shell/theme/index.css";
import { buildTranscriptHtml, flattenTimings } from "../../session/transcript/buildTranscriptHtml";
import { findWordAt, TranscriptFollower } from "../../session/transcript/follow";
import { insertTranscript, type TranscriptInsertion } from "../../session/transcript/insertTranscript";
import { computePeaks, decodeAtLowRate, readMediaBody } from "../../session/waveform/peaks";
import { lectureWords } from "../lectureWords";
import measureScript from "../../../../../bench/page/measure.js?raw";

declare global {
  interface Window {
    webkit?: { messageHandlers: { done: { postMessage(text: string): void } } };
  }
}

const params = new URLSearchParams(location.search);
const rounds = Number(params.get("rounds") ?? 5);
const scrollFrames = Number(params.get("frames") ?? 240);
const followTicks = Number(params.get("ticks") ?? 4000);
// `style=` adds rules over the app's, to try what a change to the transcript's styles would give.
const extraStyle = params.get("style");
if (extraStyle) document.head.append(Object.assign(document.createElement("style"), { textContent: extraStyle }));

const finish = (value: unknown) => {
  const text = JSON.stringify(value);
  if (window.webkit) window.webkit.messageHandlers.done.postMessage(text);
  else console.log(text);
};
const wall = () => performance.timeOrigin + performance.now();
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
// After the next rendering update: a frame callback runs before it, a message posted there after it.
const painted = () =>
  new Promise<number>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    }),
  );
const frames = async (n: number) => {
  for (let i = 0; i < n; i++) await painted();
};
const sorted = (xs: readonly number[]) => Float64Array.from(xs).sort();
const quantile = (xs: readonly number[], q: number) => {
  const s = sorted(xs);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))]!;
};
const median = (xs: readonly number[]) => quantile(xs, 0.5);

// Times one synchronous step finer than the whole-millisecond page clock
// with the page clock of bench/page/measure.js (a classic script, so read as
// text): the step starts on a clock edge and its end is placed by counting
// spins of the clock to the next edge.
function clock() {
  const pageClock = new Function(`${measureScript}\nreturn pageClock;`)() as () => {
    edge(): number;
    spinsToEdge(): [number, number];
    median(xs: number[]): number;
    step: number;
    spinsPerStep: number;
  };
  const { edge, spinsToEdge, step, spinsPerStep } = pageClock();
  const since = (start: number) => {
    const [t, k] = spinsToEdge();
    return t + step - (k / spinsPerStep) * step - start;
  };
  const empty: number[] = [];
  for (let i = 0; i < 300; i++) empty.push(since(edge()));
  const bias = Math.max(0, median(empty));
  return (run: () => void) => {
    const start = edge();
    run();
    return Math.max(0, since(start) - bias);
  };
}

function stepStats(times: number[]) {
  return { n: times.length, medianMs: median(times), p99Ms: quantile(times, 0.99), maxMs: Math.max(...times) };
}

// ---- Transcript ----

const WORDS = 30_000;
const words = lectureWords(WORDS);

async function scrollAll(scroller: HTMLElement) {
  scroller.scrollTop = 0;
  await frames(5);
  const stamps: number[] = [];
  const distance = scroller.scrollHeight - scroller.clientHeight;
  await new Promise<void>((resolve) => {
    let i = 0;
    const frame = (t: number) => {
      stamps.push(t);
      if (i > scrollFrames) return resolve();
      scroller.scrollTop = (distance * i) / scrollFrames;
      i++;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const intervals = stamps.slice(1).map((t, i) => t - stamps[i]!);
  return {
    frames: intervals.length,
    scrolledPx: distance,
    overBudgetShare: intervals.filter((x) => x > 1000 / 60).length / intervals.length,
    medianMs: median(intervals),
    p95Ms: quantile(intervals, 0.95),
    maxMs: Math.max(...intervals),
  };
}

async function transcript() {
  const scroller = document.getElementById("scroller")!;
  const el = document.getElementById("markup")!;
  const label = "Speaker {{num}}";
  const t0 = performance.now();
  const built = buildTranscriptHtml(words, true, true, label, {}, {});
  const buildMs = performance.now() - t0;
  const timings = flattenTimings(built.blocks);
  const plain = words.map((w) => w.text).join(" ");
  await document.fonts.ready;

  let pending: TranscriptInsertion | null = null;
  const clear = async () => {
    pending?.cancel();
    el.textContent = "";
    scroller.scrollTop = 0;
    await frames(3);
  };
  // The panel's path: the blocks at the time (here the start) inserted, the
  // follower over them, the first mark; the other blocks go in in the frames after.
  let allIn: Promise<number> = Promise.resolve(0);
  const insertMarkup = () => {
    let done = () => {};
    allIn = new Promise<number>((resolve) => (done = () => resolve(performance.now())));
    pending?.cancel();
    const insertion = insertTranscript(el, built.html, {
      anchorBlock: 0,
      onInserted: (blocks) => follower?.adopt(blocks),
      onDone: done,
    });
    pending = insertion;
    const follower = new TranscriptFollower(el, timings, { ensureBlock: (b) => insertion.ensureBlock(b) });
    follower.follow(0, true);
    return insertion;
  };
  // Every block inserted at once: the same markup in one assignment.
  const insertWhole = () => {
    el.innerHTML = built.html;
    new TranscriptFollower(el, timings).follow(0, true);
  };
  const insertText = () => {
    el.textContent = plain;
  };
  const insertion = {
    markup: [] as number[],
    markupAssign: [] as number[],
    markupLayout: [] as number[],
    markupAll: [] as number[],
    whole: [] as number[],
    wholeAssign: [] as number[],
    text: [] as number[],
    textAssign: [] as number[],
  };
  const assignKey = { markup: "markupAssign", whole: "wholeAssign", text: "textAssign" } as const;
  // The first round of each loads the fonts' glyphs and warms the parser.
  for (let round = 0; round <= rounds; round++) {
    for (const [kind, insert] of [
      ["markup", insertMarkup],
      ["whole", insertWhole],
      ["text", insertText],
    ] as const) {
      await clear();
      const start = performance.now();
      insert();
      const assigned = performance.now();
      const paint = await painted();
      if (kind === "markup") {
        const all = await allIn;
        if (round > 0) insertion.markupAll.push(all - start);
      }
      if (round === 0) continue;
      insertion[kind].push(paint - start);
      insertion[assignKey[kind]].push(assigned - start);
    }
    // Apart: the first frame's style and layout alone, forced right after the insertion.
    await clear();
    const start = performance.now();
    const sliced = insertMarkup();
    void scroller.scrollHeight;
    const laidOut = performance.now() - start;
    sliced.cancel();
    await painted();
    if (round > 0) insertion.markupLayout.push(laidOut);
  }
  // The scroll, follow and seek figures run over the whole markup.
  const insertAll = () => insertMarkup().finish();

  // Scrolling the whole of it, markup and text node in turn.
  const scrolls = {
    markup: [] as Awaited<ReturnType<typeof scrollAll>>[],
    text: [] as Awaited<ReturnType<typeof scrollAll>>[],
  };
  for (let round = 0; round < 2; round++) {
    await clear();
    insertAll();
    await frames(5);
    scrolls.markup.push(await scrollAll(scroller));
    await clear();
    insertText();
    await frames(5);
    scrolls.text.push(await scrollAll(scroller));
  }

  // Following playback over the inserted markup.
  await clear();
  insertAll();
  await frames(3);
  const follower = new TranscriptFollower(el, timings);
  const spans = Array.from(el.querySelectorAll<HTMLElement>("p.transcript-block > span"));
  const time = clock();
  const follow: number[] = [];
  let tick = 0;
  for (let i = 0; i < followTicks; i++) {
    tick += 150;
    follow.push(time(() => follower.follow(tick)));
  }
  const floor: number[] = [];
  let floorTick = 0;
  let floorActive: HTMLElement | null = null;
  for (let i = 0; i < followTicks; i++) {
    floorTick += 150;
    floor.push(
      time(() => {
        const at = findWordAt(timings, floorTick);
        if (at < 0) return;
        floorActive?.removeAttribute("data-active-word");
        floorActive = spans[at]!;
        floorActive.setAttribute("data-active-word", "true");
      }),
    );
  }
  // A seek to the end marks every word; back to the start unmarks them.
  const seekForward: number[] = [];
  const seekBack: number[] = [];
  const end = timings[timings.length - 1]!.startMs + 10;
  for (let i = 0; i < 5; i++) {
    let t = performance.now();
    follower.follow(end);
    seekForward.push(performance.now() - t);
    await painted();
    t = performance.now();
    follower.follow(50);
    seekBack.push(performance.now() - t);
    await painted();
  }
  const seekFloor: number[] = [];
  for (let i = 0; i < 200; i++) {
    seekFloor.push(
      time(() => {
        for (const at of [findWordAt(timings, end), findWordAt(timings, 50)]) {
          floorActive?.removeAttribute("data-active-word");
          floorActive = spans[at]!;
          floorActive.setAttribute("data-active-word", "true");
        }
      }),
    );
  }

  const pick = (
    list: {
      overBudgetShare: number;
      p95Ms: number;
      medianMs: number;
      maxMs: number;
      frames: number;
      scrolledPx: number;
    }[],
  ) => ({
    overBudgetShare: median(list.map((x) => x.overBudgetShare)),
    p95Ms: median(list.map((x) => x.p95Ms)),
    medianMs: median(list.map((x) => x.medianMs)),
    maxMs: Math.max(...list.map((x) => x.maxMs)),
    frames: list[0]!.frames,
    scrolledPx: list[0]!.scrolledPx,
  });
  return {
    words: WORDS,
    htmlChars: built.html.length,
    blocks: built.blocks.length,
    buildMs,
    rounds,
    insertion: {
      markupMs: median(insertion.markup),
      markupAssignMs: median(insertion.markupAssign),
      markupLayoutMs: median(insertion.markupLayout),
      markupAllMs: median(insertion.markupAll),
      wholeMs: median(insertion.whole),
      wholeAssignMs: median(insertion.wholeAssign),
      textMs: median(insertion.text),
      textAssignMs: median(insertion.textAssign),
      each: insertion,
    },
    scroll: { markup: pick(scrolls.markup), text: pick(scrolls.text) },
    follow: { step: stepStats(follow), floor: stepStats(floor) },
    seek: { forwardMs: median(seekForward), backMs: median(seekBack), floor: stepStats(seekFloor) },
  };
}

// ---- Waveform ----

async function waveform() {
  const src = params.get("src");
  if (!src) throw new Error("no src");
  // A quiet spell first: the runner's memory samples before the fetch are the page's own.
  await sleep(1500);
  const stamps: Record<string, number> = { fetch: wall() };
  const response = await fetch(src, { cache: "no-store" });
  if (!response.ok) throw new Error(`the media answered ${response.status}`);
  const bytes = await readMediaBody(
    response,
    () => undefined,
    () => false,
  );
  if (!bytes) throw new Error("no body");
  stamps.decode = wall();
  const fileBytes = bytes.byteLength;
  const decoded = await decodeAtLowRate(bytes);
  stamps.peaks = wall();
  const channel = decoded.getChannelData(0);
  let t = performance.now();
  const peaks = computePeaks(channel);
  const peakMs = performance.now() - t;
  stamps.floor = wall();
  // The floor: one summing pass over the same samples.
  const floorMs: number[] = [];
  let sum = 0;
  for (let round = 0; round < 3; round++) {
    t = performance.now();
    for (let i = 0; i < channel.length; i++) sum += channel[i]!;
    floorMs.push(performance.now() - t);
  }
  const peakRounds = [peakMs];
  for (let round = 0; round < 2; round++) {
    t = performance.now();
    computePeaks(channel);
    peakRounds.push(performance.now() - t);
  }
  stamps.done = wall();
  await sleep(500);
  return {
    fileBytes,
    sampleRate: decoded.sampleRate,
    samples: channel.length,
    durationS: decoded.duration,
    peaks: peaks.length,
    finitePeaks: peaks.every((p) => Number.isFinite(p)),
    fetchMs: stamps.decode - stamps.fetch,
    decodeMs: stamps.peaks - stamps.decode,
    peakMs: median(peakRounds),
    firstPeakMs: peakMs,
    floorMs: median(floorMs),
    checksum: Number.isFinite(sum),
    stamps,
  };
}

const runs: Record<string, () => Promise<unknown>> = { transcript, waveform };
const run = runs[params.get("run") ?? ""];
(run ? run() : Promise.reject(new Error(`unknown run ${params.get("run")}`))).then(finish, (e: unknown) =>
  finish({ error: String((e as Error)?.message ?? e) }),
);
