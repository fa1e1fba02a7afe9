import { useEffect, useState } from "react";

export const PANEL_WIDEN_MS = 320;
export const PANEL_CONTENT_MS = 680;

/** 0 while off; 1 at once, 2 after 320 ms (wider, panel out), 3 after 680 ms (content in). */
export function usePanelStage(on: boolean): 0 | 1 | 2 | 3 {
  const [stage, setStage] = useState<0 | 1 | 2 | 3>(on ? 1 : 0);
  useEffect(() => {
    if (!on) {
      setStage(0);
      return;
    }
    setStage(1);
    const widen = setTimeout(() => setStage(2), PANEL_WIDEN_MS);
    const content = setTimeout(() => setStage(3), PANEL_CONTENT_MS);
    return () => {
      clearTimeout(widen);
      clearTimeout(content);
    };
  }, [on]);
  return stage;
}
