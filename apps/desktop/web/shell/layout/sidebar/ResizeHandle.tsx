// Dragging the column's edge: the width follows the pointer without re-rendering
// and is stored, clamped, on release.
import type { RefObject } from "react";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";

export const DRAG_MIN_WIDTH = 260;
export const DRAG_MAX_WIDTH = 560;

export function clampDragWidth(px: number): number {
  return Math.min(DRAG_MAX_WIDTH, Math.max(DRAG_MIN_WIDTH, px));
}

export function ResizeHandle({
  asideRef,
  onDraggingChange,
}: {
  asideRef: RefObject<HTMLElement | null>;
  onDraggingChange(dragging: boolean): void;
}) {
  const startDrag = (event: React.MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = useUiPreferencesStore.getState().sidebarWidth;
    onDraggingChange(true);
    const body = document.body.style;
    const prevCursor = body.cursor;
    const prevSelect = body.userSelect;
    body.cursor = "col-resize";
    body.userSelect = "none";
    const move = (e: MouseEvent) => {
      if (asideRef.current) asideRef.current.style.width = `${clampDragWidth(startWidth + e.clientX - startX)}px`;
    };
    const up = (e: MouseEvent) => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
      body.cursor = prevCursor;
      body.userSelect = prevSelect;
      onDraggingChange(false);
      useUiPreferencesStore.getState().setSidebarWidth(clampDragWidth(startWidth + e.clientX - startX));
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      data-testid="sidebar-resize-handle"
      className="absolute inset-y-0 -right-1 w-2 cursor-col-resize"
      onMouseDown={startDrag}
    />
  );
}
