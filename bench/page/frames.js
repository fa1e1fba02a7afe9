// What the page's animation frames cost on the main thread, and how far apart
// they come. Every callback handed to requestAnimationFrame while it runs is
// wrapped: it starts on an edge of the page clock (WebKit steps it in whole
// milliseconds) and its end is placed by counting clock spins to the next
// edge (pageClock of measure.js, loaded with this file). Callbacks of one
// frame share its time stamp and are summed. With `finishGl` the wrapper also waits for that context's drawing
// to complete (gl.finish), so a software rasteriser's work is counted too.
// A second, unwrapped pass records only the frames' time stamps. With
// `emptyLoop` the page's own frame callbacks are held back for the whole
// measurement (and handed back afterwards), and a loop whose callback does
// nothing runs through the same wrapper: the floor, on the same page.
async function measureFrames(frames, { finishGl = null, emptyLoop = false, warmup = 30 } = {}) {
  const { edge, spinsToEdge, median, step, spinsPerStep } = pageClock();
  const sorted = (xs) => Float64Array.from(xs).sort();
  const since = (start) => {
    const [t, k] = spinsToEdge();
    return t + step - (k / spinsPerStep) * step - start;
  };
  const empty = [];
  for (let i = 0; i < 300; i++) empty.push(since(edge()));
  const biasMs = Math.max(0, median(empty));

  const original = window.requestAnimationFrame.bind(window);
  const stats = (xs) => {
    const s = sorted(xs);
    const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
    let sum = 0;
    for (const x of s) sum += x;
    return { n: s.length, medianMs: at(0.5), p95Ms: at(0.95), meanMs: sum / s.length, maxMs: s[s.length - 1] };
  };
  const held = [];
  let heldId = -1;
  const run = (count, wrap) =>
    new Promise((resolve) => {
      const perFrame = new Map();
      const stamps = [];
      const timed = (callback) =>
        original((t) => {
          if (!wrap) return callback(t);
          const start = edge();
          callback(t);
          if (finishGl) finishGl.finish();
          perFrame.set(t, (perFrame.get(t) ?? 0) + Math.max(0, since(start) - biasMs));
        });
      window.requestAnimationFrame = emptyLoop
        ? (callback) => {
            held.push(callback);
            return heldId--;
          }
        : timed;
      let looping = emptyLoop;
      const loop = () => looping && timed(loop);
      if (looping) timed(loop);
      const tick = (t) => {
        stamps.push(t);
        if (stamps.length <= count) return original(tick);
        looping = false;
        window.requestAnimationFrame = original;
        resolve({ perFrame, stamps });
      };
      original(tick);
    });
  await run(warmup, false);
  const measured = await run(frames, true);
  const free = await run(frames, false);
  const heldBack = held.length;
  for (const callback of held.splice(0)) original(callback);
  const intervals = [];
  for (let i = 1; i < free.stamps.length; i++) intervals.push(free.stamps[i] - free.stamps[i - 1]);
  // Frames in which no wrapped callback ran cost nothing of ours.
  const costs = measured.stamps.slice(1).map((t) => measured.perFrame.get(t) ?? 0);
  return {
    mainThread: stats(costs),
    interval: stats(intervals),
    framesPerS: (1000 * (free.stamps.length - 1)) / (free.stamps[free.stamps.length - 1] - free.stamps[0]),
    clockStepMs: step,
    biasMs,
    heldBack,
  };
}
