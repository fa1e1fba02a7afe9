import { Outlet } from "@tanstack/react-router";
import { useDeepLinks } from "@shell/deeplinks/useDeepLinks";
import { useZoomShortcuts } from "@shell/zoom/useZoomShortcuts";

/** The root route of every window: deep links and zoom, nothing drawn of its own. */
export function RootLayout() {
  useDeepLinks();
  useZoomShortcuts();
  return <Outlet />;
}
