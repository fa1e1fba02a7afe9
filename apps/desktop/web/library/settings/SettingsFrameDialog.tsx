// The settings as one of the frame's dialogs. Its code loads on first opening
// (or shortly after sign-in), not with the first page.
import { Suspense, lazy, useEffect, useState } from "react";

const loadHost = () => import("./SettingsHost");
const SettingsHost = lazy(loadHost);

export const SETTINGS_PRELOAD_DELAY_MS = 1500;

export function SettingsFrameDialog(props: { open: boolean; onOpenChange(open: boolean): void; locked: boolean }) {
  const [mounted, setMounted] = useState(props.open);
  useEffect(() => {
    if (props.open) setMounted(true);
  }, [props.open]);
  if (!mounted && !props.open) return null;
  return (
    <Suspense fallback={null}>
      <SettingsHost {...props} />
    </Suspense>
  );
}

/** Loads the settings code once the signed-in frame has settled, so the first opening is instant. */
export function usePreloadSettings(): void {
  useEffect(() => {
    const timer = setTimeout(() => void loadHost().catch(() => undefined), SETTINGS_PRELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
}
