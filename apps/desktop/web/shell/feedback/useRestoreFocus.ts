import { useCallback, useLayoutEffect, useRef } from "react";
import { focusMainContent } from "@shell/lib/focus";

/**
 * Remembers what had the focus when a dialog opens and returns it after the
 * dialog has closed. The result is the dialog content's close-focus handler.
 */
export function useRestoreFocus(open: boolean, onClosed?: () => void): (event: Event) => void {
  const remembered = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  const isOpen = useRef(open);
  isOpen.current = open;
  const closed = useRef(onClosed);
  closed.current = onClosed;

  // A layout effect runs before the dialog moves the focus inside itself.
  useLayoutEffect(() => {
    if (open && !wasOpen.current) {
      const active = document.activeElement;
      remembered.current = active instanceof HTMLElement && active !== document.body ? active : null;
    }
    wasOpen.current = open;
  }, [open]);

  return useCallback((event: Event) => {
    // Opened again before the close finished: leave the focus alone.
    if (isOpen.current) return;
    const target = remembered.current;
    remembered.current = null;
    if (target && target.isConnected) {
      event.preventDefault();
      target.focus({ preventScroll: true });
    } else if (focusMainContent()) {
      event.preventDefault();
    }
    closed.current?.();
  }, []);
}
