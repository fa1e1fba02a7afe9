// Times awaited calls finer than the page clock, which WebKit steps in whole
// milliseconds: each call starts on a clock edge, and its end is placed by
// counting spins of the clock until the next edge. The floor and the program
// run this same loop, so only the channel under it differs. The median time
// of an empty call through the same steps is taken off every sample.
async function measureCalls(call, n, warmup = 500, keepTimes = false) {
  const { now, edge, spinsToEdge, median, step, spinsPerStep } = pageClock();

  // What the method itself adds: the same steps around an empty call.
  const empty = new Float64Array(300);
  for (let i = 0; i < empty.length; i++) {
    const start = edge();
    await null;
    const [t, k] = spinsToEdge();
    empty[i] = t + step - (k / spinsPerStep) * step - start;
  }
  const biasMs = Math.max(0, median(empty));

  for (let i = 0; i < warmup; i++) await call();

  // Back to back, for the mean.
  const plainCount = Math.min(n, 2000);
  const p0 = now();
  for (let i = 0; i < plainCount; i++) await call();
  const plainMeanMs = (now() - p0) / plainCount;

  const times = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const start = edge();
    await call();
    const [t, k] = spinsToEdge();
    times[i] = Math.max(0, t + step - (k / spinsPerStep) * step - start - biasMs);
  }
  const sorted = times.slice().sort();
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  let sum = 0;
  for (const t of sorted) sum += t;
  return {
    n,
    medianMs: at(0.5),
    p99Ms: at(0.99),
    meanMs: sum / n,
    maxMs: sorted[n - 1],
    plainMeanMs,
    clockStepMs: step,
    biasMs,
    spinsPerStep,
    ...(keepTimes ? { times: Array.from(times) } : {}),
  };
}

// The page clock's step and how many spins one step takes, with the helpers
// that start on an edge and count spins to the next.
function pageClock() {
  const now = () => performance.now();
  const edge = () => {
    const t = now();
    let c;
    while ((c = now()) === t);
    return c;
  };
  const spinsToEdge = () => {
    const t = now();
    let k = 0;
    while (now() === t) k++;
    return [t, k];
  };
  const median = (xs) => Float64Array.from(xs).sort()[Math.floor(xs.length / 2)];
  const steps = [];
  const rates = [];
  for (let i = 0; i < 41; i++) {
    const a = edge();
    const [t, k] = spinsToEdge();
    steps.push(now() - a - (t - a));
    rates.push(k);
  }
  return { now, edge, spinsToEdge, median, step: median(steps), spinsPerStep: median(rates) };
}
