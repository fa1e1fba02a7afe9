// Position and mouse drag of a floating control bar inside its view.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type RefObject } from "react";

export interface ToolbarPosition {
  x: number;
  y: number;
}

export type NudgeDirection = "up" | "down" | "left" | "right";

/** Pixels a pointer must travel on one axis before a press becomes a drag. */
export const DRAG_THRESHOLD_PX = 4;
export const NUDGE_STEP_PX = 8;

/** Low end first, then the high end: a bar larger than its container sits at the high end's negative value. */
const clampLowHigh = (v: number, high: number) => Math.min(Math.max(0, v), high);

export interface DraggableToolbar {
  toolbarPos: ToolbarPosition | null;
  setToolbarPos: (pos: ToolbarPosition | null) => void;
  toolbarRef: RefObject<HTMLElement | null>;
  containerRef: RefObject<HTMLElement | null>;
  handleToolbarDragStart: (event: ReactMouseEvent<HTMLElement>) => void;
}

/** The next position one nudge step away, or null when an element is missing. */
export function nudgedPosition(
  toolbar: HTMLElement | null,
  container: HTMLElement | null,
  current: ToolbarPosition | null,
  direction: NudgeDirection,
): ToolbarPosition | null {
  if (!toolbar || !container) return null;
  let start = current;
  if (!start) {
    const t = toolbar.getBoundingClientRect();
    const c = container.getBoundingClientRect();
    start = { x: t.left - c.left, y: t.top - c.top };
  }
  const dx = direction === "right" ? NUDGE_STEP_PX : direction === "left" ? -NUDGE_STEP_PX : 0;
  const dy = direction === "down" ? NUDGE_STEP_PX : direction === "up" ? -NUDGE_STEP_PX : 0;
  return {
    x: clampLowHigh(start.x + dx, container.offsetWidth - toolbar.offsetWidth),
    y: clampLowHigh(start.y + dy, container.offsetHeight - toolbar.offsetHeight),
  };
}

export function useDraggableToolbar(): DraggableToolbar {
  const [toolbarPos, setToolbarPos] = useState<ToolbarPosition | null>(null);
  const toolbarRef = useRef<HTMLElement | null>(null);
  const containerRef = useRef<HTMLElement | null>(null);
  const endDrag = useRef<(() => void) | null>(null);

  const handleToolbarDragStart = useCallback((event: ReactMouseEvent<HTMLElement>) => {
    const target = event.target instanceof Element ? event.target : null;
    const fromHandle = !!target?.closest("[data-drag-handle]");
    if (!fromHandle && target?.closest("button, input, [data-slot]")) return;
    const toolbar = toolbarRef.current;
    const container = containerRef.current;
    if (!toolbar || !container) return;

    endDrag.current?.();
    const rect = toolbar.getBoundingClientRect();
    const startX = event.clientX;
    const startY = event.clientY;
    const offsetX = startX - rect.left;
    const offsetY = startY - rect.top;
    let dragging = false;
    const doc = toolbar.ownerDocument;

    const onMove = (e: MouseEvent) => {
      if (!dragging) {
        if (Math.abs(e.clientX - startX) < DRAG_THRESHOLD_PX && Math.abs(e.clientY - startY) < DRAG_THRESHOLD_PX)
          return;
        dragging = true;
        doc.body.style.userSelect = "none";
      }
      const c = container.getBoundingClientRect();
      setToolbarPos({
        x: clampLowHigh(e.clientX - c.left - offsetX, c.width - toolbar.offsetWidth),
        y: clampLowHigh(e.clientY - c.top - offsetY, c.height - toolbar.offsetHeight),
      });
    };
    const detach = () => {
      doc.body.style.userSelect = "";
      doc.removeEventListener("mousemove", onMove);
      doc.removeEventListener("mouseup", onUp);
      endDrag.current = null;
    };
    const onUp = () => {
      const swallow = dragging && fromHandle;
      detach();
      if (!swallow) return;
      // The release of a handle drag must not also click the handle.
      const stop = (e: Event) => {
        e.stopPropagation();
        e.preventDefault();
      };
      doc.addEventListener("click", stop, true);
      setTimeout(() => doc.removeEventListener("click", stop, true), 0);
    };
    doc.addEventListener("mousemove", onMove);
    doc.addEventListener("mouseup", onUp);
    endDrag.current = detach;
  }, []);

  useEffect(() => () => endDrag.current?.(), []);

  const placed = toolbarPos !== null;
  useEffect(() => {
    if (!placed) return;
    const onResize = () => {
      const toolbar = toolbarRef.current;
      const container = containerRef.current;
      if (!toolbar || !container) return;
      const maxX = Math.max(0, container.offsetWidth - toolbar.offsetWidth);
      const maxY = Math.max(0, container.offsetHeight - toolbar.offsetHeight);
      setToolbarPos((pos) => {
        if (!pos) return pos;
        const x = Math.min(Math.max(0, pos.x), maxX);
        const y = Math.min(Math.max(0, pos.y), maxY);
        return x === pos.x && y === pos.y ? pos : { x, y };
      });
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [placed]);

  return { toolbarPos, setToolbarPos, toolbarRef, containerRef, handleToolbarDragStart };
}
