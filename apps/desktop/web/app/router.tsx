// The page's router: the shell's route tree with every area's routes in it.
import type { AnyRoute } from "@tanstack/react-router";
import { registerAreas } from "@shell/areas/registry";
import { buildRouteTree, createShellRouter } from "@shell/routes/tree";
import { createShellHistory } from "@shell/routes/history";
import type { AreaDeclaration } from "@shell/areas/contract";
import { AREAS } from "./areas";

export function routeTreeOf(areas: readonly AreaDeclaration[]) {
  return buildRouteTree({
    signedIn: areas.flatMap((a): readonly AnyRoute[] => a.routes?.signedIn ?? []),
    root: areas.flatMap((a): readonly AnyRoute[] => a.routes?.root ?? []),
  });
}

registerAreas(AREAS);

export const routeTree = routeTreeOf(AREAS);

export const router = createShellRouter(routeTree, { history: createShellHistory() });

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}
