// Whether the page draws window buttons, and whether the window is maximised.
import { useEffect, useState } from "react";
import { isWindowDecorated, isWindowMaximized, onWindowResized } from "@shell/platform/bridge";
import { isWindowsDesktop } from "@shell/platform/flags";

export const RESIZE_SETTLE_MS = 150;

export function useWindowChrome(): { showWindowControls: boolean; isMaximized: boolean } {
  const [showWindowControls, setShowWindowControls] = useState<boolean>(isWindowsDesktop);
  const [isMaximized, setIsMaximized] = useState(false);

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let unsubscribe: (() => void) | null = null;
    void isWindowDecorated().then((decorated) => {
      if (alive && decorated !== null) setShowWindowControls(!decorated);
    });
    const ask = () =>
      void isWindowMaximized().then((max) => {
        if (alive) setIsMaximized(max);
      });
    ask();
    void onWindowResized(() => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(ask, RESIZE_SETTLE_MS);
    }).then((stop) => {
      if (alive) unsubscribe = stop;
      else stop();
    });
    return () => {
      alive = false;
      if (timer) clearTimeout(timer);
      unsubscribe?.();
    };
  }, []);

  return { showWindowControls, isMaximized };
}
