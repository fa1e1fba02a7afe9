import { useEffect, useRef } from "react";
import { cn } from "@shell/lib/cn";

/** The opacities of one pulse, a step every `PULSE_STEP_MS`. */
export const PULSE_STEPS = [1, 0.75, 0.5, 0.75] as const;
export const PULSE_STEP_MS = 500;

const performanceNow = () => performance.now();

/** A page's drawing clock: calls `draw` in each of its ticks until unsubscribed. */
export interface PulseClock {
  subscribe(draw: () => void): () => void;
}

/**
 * Pulses an element's opacity in a few steps from a timer. A CSS animation
 * keeps the web view compositing the whole window at its frame rate, which
 * without a GPU costs cores for as long as a recording runs; this repaints
 * twice a second. On a page's drawing clock it steps in that clock's ticks,
 * so its frames are the ones the page draws anyway. Still under reduced motion.
 */
export function useSteppedPulse<T extends HTMLElement | SVGElement>(
  on = true,
  clock?: PulseClock,
  now: () => number = performanceNow,
) {
  const ref = useRef<T | null>(null);
  const clockTime = useRef(now);
  clockTime.current = now;
  useEffect(() => {
    const el = ref.current;
    if (!el || !on) return;
    const reduced =
      typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
    if (reduced) return;
    let step = 0;
    const advance = () => {
      step = (step + 1) % PULSE_STEPS.length;
      el.style.opacity = String(PULSE_STEPS[step]);
    };
    const reset = () => {
      el.style.opacity = "";
    };
    if (clock) {
      const time = () => clockTime.current();
      let last = time();
      const unsubscribe = clock.subscribe(() => {
        if (time() - last < PULSE_STEP_MS) return;
        last = time();
        advance();
      });
      return () => {
        unsubscribe();
        reset();
      };
    }
    const id = window.setInterval(advance, PULSE_STEP_MS);
    return () => {
      window.clearInterval(id);
      reset();
    };
  }, [on, clock]);
  return ref;
}

/** A decorative dot in the status-error colour, still under reduced motion. */
export function PulsingDot({ className }: { className?: string }) {
  const ref = useSteppedPulse<HTMLSpanElement>();
  return (
    <span
      ref={ref}
      aria-hidden="true"
      data-slot="pulsing-dot"
      className={cn("inline-block size-3 shrink-0 rounded-full bg-status-error", className)}
    />
  );
}
