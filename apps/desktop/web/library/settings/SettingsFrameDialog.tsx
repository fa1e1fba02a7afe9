// The settings as one of the frame's dialogs. Its code loads on first opening
// (or shortly after sign-in), not with the first page.
import { Suspense, lazy, useEffect, useState } from "react";

const loadHost = () => import("./SettingsHost");
const SettingsHost = lazy(loadHost);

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

export const preloadSettings = (): Promise<unknown> => loadHost();
