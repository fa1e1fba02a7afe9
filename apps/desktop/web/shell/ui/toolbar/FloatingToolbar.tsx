import type { CSSProperties, ReactNode } from "react";
import { cn } from "@shell/lib/cn";
import type { DraggableToolbar, ToolbarPosition } from "./useDraggableToolbar";

/** Where the bar stands: its view's default place while unmoved, else exactly at the position. */
export function toolbarPlacementStyle(pos: ToolbarPosition | null, bottomPercent: number): CSSProperties {
  if (pos) return { left: pos.x, top: pos.y };
  return { left: "50%", bottom: `${bottomPercent}%`, transform: "translateX(-50%)" };
}

/** A control bar floating over its view; the view's root must be the toolbar's container. */
export function FloatingToolbar({
  toolbar,
  bottomPercent,
  className,
  children,
  label,
}: {
  toolbar: DraggableToolbar;
  /** The default place's bottom edge above the container's bottom, in percent. */
  bottomPercent: number;
  className?: string;
  children: ReactNode;
  label?: string;
}) {
  return (
    <div
      ref={(el) => {
        toolbar.toolbarRef.current = el;
      }}
      role="toolbar"
      aria-label={label}
      onMouseDown={toolbar.handleToolbarDragStart}
      style={toolbarPlacementStyle(toolbar.toolbarPos, bottomPercent)}
      className={cn(
        "absolute z-30 flex cursor-grab items-center gap-2 rounded-2xl border border-border bg-card px-3 py-2 shadow-lg select-none active:cursor-grabbing",
        className,
      )}
      data-floating-toolbar=""
    >
      {children}
    </div>
  );
}
