// Window dragging for the page-drawn title bar: a press on a drag region
// (outside its controls) moves the window, a double click maximises it.
import { toggleMaximizeWindow } from "@shell/platform/bridge";
import { isDesktop } from "@shell/platform/flags";
import { invoke } from "@shell/platform/invoke";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("DragRegion");

export const DRAG_REGION_ATTRIBUTE = "data-corvane-drag-region";
export const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" } as const;

const INTERACTIVE =
  "button, a, input, textarea, select, [role='button'], [role='menuitem'], [role='option'], [contenteditable='true']";

export function dragRegionOf(target: EventTarget | null): Element | null {
  if (!(target instanceof Element)) return null;
  if (target.closest(INTERACTIVE)) return null;
  return target.closest(`[${DRAG_REGION_ATTRIBUTE}]`);
}

let installed = false;

export function installDragRegions(doc: Document = document): void {
  if (installed || !isDesktop) return;
  installed = true;
  doc.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail > 1 || !dragRegionOf(event.target)) return;
    invoke("plugin:window|start_dragging").catch((err: unknown) =>
      log.warn("Failed to start dragging the window", err),
    );
  });
  doc.addEventListener("dblclick", (event) => {
    if (event.button !== 0 || !dragRegionOf(event.target)) return;
    void toggleMaximizeWindow();
  });
}
