// Pages that load with their area's module on first navigation.
import { lazyRouteComponent } from "@tanstack/react-router";
import type { ReactNode } from "react";

export { lazyRouteComponent as lazyPage };

interface Preloadable {
  preload?: () => Promise<void> | void;
}

/**
 * A route component that renders lazy pages: the router loads them before it
 * shows the route (the loading view stands meanwhile), so the page never
 * suspends on its own.
 */
export function withPreload(
  component: () => ReactNode,
  ...pages: Preloadable[]
): (() => ReactNode) & { preload(): Promise<void> } {
  return Object.assign(component, {
    preload: async () => {
      await Promise.all(pages.map((p) => p.preload?.()));
    },
  });
}
