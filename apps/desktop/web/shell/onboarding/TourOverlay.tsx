// The tour's overlay: a dimmed page with one element lit, the tooltip beside
// it, pointer input to the page blocked. Its steps and index are controlled.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { BODY_TARGET, type TourPlacement } from "./tourSteps";

export interface OverlayStep {
  target: string;
  placement: TourPlacement;
}

export interface TooltipRenderProps {
  index: number;
  size: number;
  isLastStep: boolean;
  skip(): void;
}

export interface TourOverlayProps {
  steps: readonly OverlayStep[];
  stepIndex: number;
  run: boolean;
  zIndex: number;
  overlayColor: string;
  /** How long a step's target may be missing or hidden before the step is reported. */
  targetTimeoutMs: number;
  onSkip(): void;
  onClose(): void;
  onTargetNotFound(index: number): void;
  renderTooltip(props: TooltipRenderProps): ReactNode;
}

const SPOT_PADDING = 8;
const GAP = 14;
const EDGE = 8;
const POLL_MS = 100;

/** Whether the element is laid out and not hidden by itself or an ancestor. */
export function isShown(el: Element): boolean {
  if (!el.isConnected) return false;
  for (let node: Element | null = el; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === "none" || style.visibility === "hidden") return false;
  }
  return true;
}

function findTarget(selector: string): Element | null {
  try {
    const el = document.querySelector(selector);
    return el && isShown(el) ? el : null;
  } catch {
    return null;
  }
}

interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

const boxOf = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { top: r.top, left: r.left, width: r.width, height: r.height };
};
const sameBox = (a: Box | null, b: Box | null) =>
  a === b || (!!a && !!b && a.top === b.top && a.left === b.left && a.width === b.width && a.height === b.height);

/** Where the tooltip goes for a lit box, kept inside the window. */
export function tooltipPosition(
  placement: TourPlacement,
  spot: Box | null,
  tip: { width: number; height: number },
  viewport: { width: number; height: number },
): { top: number; left: number } {
  let top: number;
  let left: number;
  if (!spot || placement === "center") {
    top = (viewport.height - tip.height) / 2;
    left = (viewport.width - tip.width) / 2;
  } else if (placement === "right") {
    top = spot.top + spot.height / 2 - tip.height / 2;
    left = spot.left + spot.width + GAP;
    if (left + tip.width > viewport.width - EDGE) left = spot.left - GAP - tip.width;
  } else if (placement === "bottom") {
    top = spot.top + spot.height + GAP;
    left = spot.left + spot.width / 2 - tip.width / 2;
    if (top + tip.height > viewport.height - EDGE) top = spot.top - GAP - tip.height;
  } else {
    top = spot.top - GAP - tip.height;
    left = spot.left + spot.width / 2 - tip.width / 2;
    if (top < EDGE) top = spot.top + spot.height + GAP;
  }
  const clamp = (v: number, size: number, room: number) => Math.max(EDGE, Math.min(v, room - size - EDGE));
  return { top: clamp(top, tip.height, viewport.height), left: clamp(left, tip.width, viewport.width) };
}

const ARROW = 12;

/** The arrow on the tooltip's side that faces the lit box, or none when they overlap. */
export function arrowPosition(
  spot: Box,
  tip: { top: number; left: number; width: number; height: number },
): { top: number; left: number } | null {
  const mid = (from: number, size: number, at: number) =>
    Math.max(from + ARROW, Math.min(at, from + size - ARROW)) - ARROW / 2;
  const spotX = spot.left + spot.width / 2;
  const spotY = spot.top + spot.height / 2;
  if (tip.left >= spot.left + spot.width) return { left: tip.left - ARROW / 2, top: mid(tip.top, tip.height, spotY) };
  if (tip.left + tip.width <= spot.left)
    return { left: tip.left + tip.width - ARROW / 2, top: mid(tip.top, tip.height, spotY) };
  if (tip.top >= spot.top + spot.height) return { top: tip.top - ARROW / 2, left: mid(tip.left, tip.width, spotX) };
  if (tip.top + tip.height <= spot.top)
    return { top: tip.top + tip.height - ARROW / 2, left: mid(tip.left, tip.width, spotX) };
  return null;
}

export function TourOverlay(props: TourOverlayProps) {
  const { steps, stepIndex, run, targetTimeoutMs } = props;
  const step = steps[stepIndex];
  const centred = !step || step.target === BODY_TARGET;
  const [spot, setSpot] = useState<Box | null>(null);
  const [found, setFound] = useState(false);
  const [tipPos, setTipPos] = useState<{ top: number; left: number; width: number; height: number } | null>(null);
  const tipRef = useRef<HTMLDivElement | null>(null);
  const latest = useRef(props);
  latest.current = props;

  // Follow the target: find it, light it, and report it when it stays away.
  useEffect(() => {
    setSpot(null);
    setFound(false);
    setTipPos(null);
    if (!run || !step) return;
    if (centred) {
      setFound(true);
      return;
    }
    let missingSince: number | null = null;
    let scrolled = false;
    let reported = false;
    const check = () => {
      const el = findTarget(step.target);
      if (!el) {
        setFound(false);
        setSpot(null);
        missingSince ??= performance.now();
        if (!reported && performance.now() - missingSince >= targetTimeoutMs) {
          reported = true;
          latest.current.onTargetNotFound(stepIndex);
        }
        return;
      }
      missingSince = null;
      if (!scrolled) {
        scrolled = true;
        el.scrollIntoView?.({ block: "center", inline: "nearest" });
      }
      const next = boxOf(el);
      setFound(true);
      setSpot((prev) => (sameBox(prev, next) ? prev : next));
    };
    check();
    const timer = setInterval(check, POLL_MS);
    window.addEventListener("resize", check);
    window.addEventListener("scroll", check, true);
    return () => {
      clearInterval(timer);
      window.removeEventListener("resize", check);
      window.removeEventListener("scroll", check, true);
    };
  }, [run, step, stepIndex, centred, targetTimeoutMs]);

  // Escape ends the tour.
  useEffect(() => {
    if (!run || !step) return;
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      latest.current.onClose();
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => document.removeEventListener("keydown", onKeyDown, true);
  }, [run, step]);

  // eslint-disable-next-line react-hooks/exhaustive-deps -- measures after every render, since the tip resizes with its text; equal positions keep the state
  useLayoutEffect(() => {
    const tip = tipRef.current;
    if (!tip || !step) return;
    const size = { width: tip.offsetWidth, height: tip.offsetHeight };
    const viewport = { width: window.innerWidth, height: window.innerHeight };
    const lit = spot && {
      top: spot.top - SPOT_PADDING,
      left: spot.left - SPOT_PADDING,
      width: spot.width + 2 * SPOT_PADDING,
      height: spot.height + 2 * SPOT_PADDING,
    };
    const next = { ...tooltipPosition(step.placement, centred ? null : lit, size, viewport), ...size };
    setTipPos((prev) =>
      prev &&
      prev.top === next.top &&
      prev.left === next.left &&
      prev.width === next.width &&
      prev.height === next.height
        ? prev
        : next,
    );
  });

  if (!run || !step || !found) return null;

  const lit = spot && {
    top: spot.top - SPOT_PADDING,
    left: spot.left - SPOT_PADDING,
    width: spot.width + 2 * SPOT_PADDING,
    height: spot.height + 2 * SPOT_PADDING,
  };
  const arrow = !centred && lit && tipPos ? arrowPosition(lit, tipPos) : null;
  const stop = (e: { preventDefault(): void; stopPropagation(): void }) => {
    e.preventDefault();
    e.stopPropagation();
  };

  return createPortal(
    // Pointer events are switched on here: an open modal dialog switches them off for the body.
    <div
      data-testid="tour-overlay"
      data-tour-step={stepIndex}
      style={{ position: "fixed", inset: 0, zIndex: props.zIndex, pointerEvents: "auto" }}
    >
      {/* Takes every pointer press, the lit element's included; a press does nothing. */}
      <div
        data-testid="tour-blocker"
        aria-hidden="true"
        onPointerDown={stop}
        onMouseDown={stop}
        onClick={stop}
        style={{ position: "absolute", inset: 0, background: centred ? props.overlayColor : "transparent" }}
      />
      {!centred && spot ? (
        <div
          data-testid="tour-spotlight"
          aria-hidden="true"
          className="pointer-events-none rounded-lg ring-2 ring-primary"
          style={{
            position: "fixed",
            top: spot.top - SPOT_PADDING,
            left: spot.left - SPOT_PADDING,
            width: spot.width + 2 * SPOT_PADDING,
            height: spot.height + 2 * SPOT_PADDING,
            boxShadow: `0 0 0 200vmax ${props.overlayColor}`,
          }}
        />
      ) : null}
      {arrow ? (
        <div
          aria-hidden="true"
          className="pointer-events-none rotate-45 border border-border bg-card"
          style={{ position: "fixed", top: arrow.top, left: arrow.left, width: ARROW, height: ARROW }}
        />
      ) : null}
      <div
        ref={tipRef}
        style={{
          position: "fixed",
          top: tipPos?.top ?? 0,
          left: tipPos?.left ?? 0,
          visibility: tipPos ? "visible" : "hidden",
        }}
      >
        {props.renderTooltip({
          index: stepIndex,
          size: steps.length,
          isLastStep: stepIndex === steps.length - 1,
          skip: props.onSkip,
        })}
      </div>
    </div>,
    document.body,
  );
}
