import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider, createMemoryHistory, createRoute, lazyRouteComponent } from "@tanstack/react-router";
import "@shell/i18n";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { registerAreas } from "@shell/areas/registry";
import type { AreaDeclaration } from "@shell/areas/contract";
import { createShellRouter, signedInRoute } from "@shell/routes/tree";
import { TooltipProvider } from "@shell/ui/tooltip";
import { AREAS } from "./areas";
import { routeTreeOf } from "./router";

const student = {
  id: "u1",
  email: "s@example.edu",
  role: "student",
  name: { fullName: "Sam Student" },
} as unknown as User;

// The first import of a page module is transformed on demand here; allow for a loaded machine.
const slow = { timeout: 25_000 };

function mount(areas: readonly AreaDeclaration[], path: string) {
  registerAreas(areas);
  const router = createShellRouter(routeTreeOf(areas), { history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <TooltipProvider>
        <RouterProvider router={router} />
      </TooltipProvider>
    </QueryClientProvider>,
  );
  return router;
}

beforeEach(() =>
  useAuthStore.setState({ user: student, accessToken: "a", isAuthenticated: true, isInitialising: false }),
);
afterEach(() => {
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true });
  registerAreas(AREAS);
});

describe("an area's routes", () => {
  it("show the loading view inside the frame while the page's module loads, then the page", async () => {
    let deliver!: (module: { LatePage: () => React.ReactNode }) => void;
    const pages = new Promise<{ LatePage: () => React.ReactNode }>((resolve) => (deliver = resolve));
    const lateRoute = createRoute({
      getParentRoute: () => signedInRoute,
      path: "/late",
      component: lazyRouteComponent(() => pages, "LatePage"),
    });
    const startRoute = createRoute({
      getParentRoute: () => signedInRoute,
      path: "/start",
      component: () => <h1>Start</h1>,
    });
    const router = mount([{ name: "notes", routes: { signedIn: [startRoute, lateRoute] } }], "/start");
    await screen.findByRole("heading", { name: "Start" }, slow);

    await act(async () => void router.navigate({ to: "/late" as never }));
    const loading = await screen.findByTestId("page-loading", {}, slow);
    expect(loading).toHaveAccessibleName("Loading");
    // The frame stands around it: the sidebar is already there.
    expect(screen.getByRole("navigation")).toBeInTheDocument();
    expect(screen.queryByText("The late page")).toBeNull();

    await act(async () => deliver({ LatePage: () => <h1>The late page</h1> }));
    expect(await screen.findByRole("heading", { name: "The late page" }, slow)).toBeInTheDocument();
    expect(screen.queryByTestId("page-loading")).toBeNull();
  });

  // An area's first load took 21 s beside the other suites.
  it.each([
    ["/upload", "Upload"],
    ["/session/s-42", "Connection problem"],
    ["/folders", "My folders"],
    ["/shared-folders", "Shared with me"],
  ])(
    "%s opens its area's page from the composed tree",
    async (path, heading) => {
      mount(AREAS, path);
      expect(await screen.findByRole("heading", { name: heading }, slow)).toBeInTheDocument();
    },
    120_000,
  );

  it("/captioner/s-42/review opens the caption review from the composed tree", async () => {
    mount(AREAS, "/captioner/s-42/review");
    expect(await screen.findByText("Could not load session", {}, slow)).toBeInTheDocument();
  });

  it("a root route of an area renders without the frame", async () => {
    mount(AREAS, "/join/s-7");
    expect(await screen.findByRole("heading", { name: "Live captions" }, slow)).toBeInTheDocument();
    expect(screen.queryByRole("navigation")).toBeNull();
  });
});
