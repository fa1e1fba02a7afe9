import { Outlet } from "@tanstack/react-router";

/** The root route: draws nothing of its own. */
export function RootLayout() {
  return <Outlet />;
}
