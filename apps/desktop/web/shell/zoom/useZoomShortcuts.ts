// Applies the zoom level to this window's web view, takes the shortcut keys
// and follows the level other windows store.
import { useEffect, useRef } from "react";
import { isMac } from "@shell/platform/flags";
import { setWebviewZoom } from "@shell/platform/bridge";
import { ZOOM_STORAGE_KEY, useZoomStore } from "./zoomStore";

export type ZoomAction = "in" | "out" | "reset";

type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey">;

export function zoomKeyAction(event: KeyLike, mac: boolean = isMac): ZoomAction | null {
  const modifier = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!modifier || event.altKey) return null;
  switch (event.key) {
    case "+":
    case "=":
      return "in";
    case "-":
      return "out";
    case "0":
      return "reset";
  }
  // Layouts whose 0 key gives another character still reset.
  return event.code === "Digit0" || event.code === "Numpad0" ? "reset" : null;
}

export const ZOOM_FACTOR_PROPERTY = "--app-zoom-factor";

export function useZoomShortcuts(): void {
  const zoomLevel = useZoomStore((s) => s.zoomLevel);
  const applyRevision = useZoomStore((s) => s.applyRevision);
  const latest = useRef(0);

  useEffect(() => {
    const request = ++latest.current;
    void setWebviewZoom(zoomLevel).then((accepted) => {
      if (accepted && request === latest.current) {
        document.documentElement.style.setProperty(ZOOM_FACTOR_PROPERTY, String(zoomLevel / 100));
      }
    });
  }, [zoomLevel, applyRevision]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = zoomKeyAction(event);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      const store = useZoomStore.getState();
      if (action === "in") store.zoomIn();
      else if (action === "out") store.zoomOut();
      else store.resetZoom();
    };
    const onStorage = (event: StorageEvent) => {
      if (event.key === ZOOM_STORAGE_KEY || event.key === null) useZoomStore.getState().syncFromStorage();
    };
    document.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("storage", onStorage);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("storage", onStorage);
    };
  }, []);
}
