// Width of the screen recording's notes pane: its separator drags with the
// mouse and steps with the keys, always within the view's room.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { useElementSize } from "@shell/ui/panes/useElementSize";

export const NOTES_MIN_WIDTH = 258;
export const NOTES_DEFAULT_WIDTH = 320;
const KEY_STEP = 16;
const PAGE_STEP = 96;

/** Between the minimum and the view's width less the minimum (never below the minimum). */
export function clampNotesWidth(width: number, container: number): number {
  return Math.min(Math.max(NOTES_MIN_WIDTH, container - NOTES_MIN_WIDTH), Math.max(NOTES_MIN_WIDTH, width));
}

// The pane is on the right: keys towards the left widen it.
const KEY_STEPS: Record<string, number> = {
  ArrowLeft: KEY_STEP,
  ArrowUp: KEY_STEP,
  ArrowRight: -KEY_STEP,
  ArrowDown: -KEY_STEP,
  PageUp: PAGE_STEP,
  PageDown: -PAGE_STEP,
};

/** The width a key asks for, clamped, or null for a key the separator leaves alone. */
export function notesWidthForKey(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">,
  width: number,
  container: number,
): number | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  const step = KEY_STEPS[event.key];
  if (step !== undefined) return clampNotesWidth(width + step, container);
  if (event.key === "Home") return clampNotesWidth(NOTES_MIN_WIDTH, container);
  if (event.key === "End") return clampNotesWidth(Number.MAX_SAFE_INTEGER, container);
  return null;
}

export interface NotesPaneResize {
  width: number;
  /** Attach to the view's root: the room the pane and the main column share. */
  attachContainer: (element: HTMLElement | null) => void;
  onSeparatorMouseDown: (event: MouseEvent) => void;
  onSeparatorKeyDown: (event: KeyboardEvent) => void;
}

export function useNotesPaneResize(): NotesPaneResize {
  const [width, setWidth] = useState(NOTES_DEFAULT_WIDTH);
  const widthRef = useRef(width);
  widthRef.current = width;
  const [containerWidth, , attachContainer, container] = useElementSize<HTMLElement>();
  const endDrag = useRef<(() => void) | null>(null);

  // A view that narrows pulls the pane back inside; an unmeasured one leaves it.
  useEffect(() => {
    if (containerWidth > 0) setWidth((w) => clampNotesWidth(w, containerWidth));
  }, [containerWidth]);

  const onSeparatorMouseDown = useCallback(
    (event: MouseEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      endDrag.current?.();
      const startX = event.clientX;
      const startWidth = widthRef.current;
      const doc = (event.currentTarget as HTMLElement).ownerDocument;
      const onMove = (e: globalThis.MouseEvent) =>
        setWidth(clampNotesWidth(startWidth + (startX - e.clientX), container.current?.offsetWidth ?? 0));
      const end = () => {
        doc.body.style.userSelect = "";
        doc.body.style.cursor = "";
        doc.removeEventListener("mousemove", onMove);
        doc.removeEventListener("mouseup", end);
        endDrag.current = null;
      };
      // The editor beside it must not select text while the pointer crosses it.
      doc.body.style.userSelect = "none";
      doc.body.style.cursor = "col-resize";
      doc.addEventListener("mousemove", onMove);
      doc.addEventListener("mouseup", end);
      endDrag.current = end;
    },
    [container],
  );

  const onSeparatorKeyDown = useCallback(
    (event: KeyboardEvent) => {
      const next = notesWidthForKey(event, widthRef.current, container.current?.offsetWidth ?? 0);
      if (next === null) return;
      event.preventDefault();
      setWidth(next);
    },
    [container],
  );

  useEffect(() => () => endDrag.current?.(), []);

  return { width, attachContainer, onSeparatorMouseDown, onSeparatorKeyDown };
}
