// A page's drawing clock at a bounded rate. Without a GPU every frame the web
// view draws has it composite the window anew in software, so a page that
// shows live levels and pictures draws them together, a few times a second,
// in one animation frame per tick, instead of each in a loop of its own.

export interface FrameClock {
  /** Calls `draw` in each tick's animation frame until the returned function is called. */
  subscribe(draw: () => void): () => void;
}

export interface FrameClockTimers {
  setInterval(fn: () => void, ms: number): number;
  clearInterval(id: number): void;
  requestAnimationFrame(fn: () => void): number;
  cancelAnimationFrame(id: number): void;
}

const browserTimers = (): FrameClockTimers => ({
  setInterval: (fn, ms) => window.setInterval(fn, ms),
  clearInterval: (id) => window.clearInterval(id),
  requestAnimationFrame: (fn) => window.requestAnimationFrame(fn),
  cancelAnimationFrame: (id) => window.cancelAnimationFrame(id),
});

/** Ticks every `intervalMs` while anything is subscribed; no timer runs otherwise. */
export function createFrameClock(intervalMs: number, timers: () => FrameClockTimers = browserTimers): FrameClock {
  const draws = new Set<() => void>();
  let interval: number | null = null;
  let frame: number | null = null;
  let t: FrameClockTimers | null = null;

  const run = () => {
    frame = null;
    for (const draw of [...draws]) {
      try {
        draw();
      } catch (error) {
        console.error(error);
      }
    }
  };
  const tick = () => {
    // A frame still waiting (a hidden window draws none) is not asked twice.
    if (frame === null && t) frame = t.requestAnimationFrame(run);
  };

  return {
    subscribe(draw) {
      draws.add(draw);
      if (interval === null) {
        t = timers();
        interval = t.setInterval(tick, intervalMs);
      }
      return () => {
        if (!draws.delete(draw) || draws.size > 0 || !t) return;
        if (interval !== null) t.clearInterval(interval);
        if (frame !== null) t.cancelAnimationFrame(frame);
        interval = null;
        frame = null;
      };
    },
  };
}
