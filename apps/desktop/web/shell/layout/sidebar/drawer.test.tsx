// The drawer on a small screen: it opens from the top bar, shows labels even
// when the docked column is collapsed, and closes on a choice or once the column docks.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import {
  Outlet,
  RouterProvider,
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
} from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { SIDEBAR_DOCKED_QUERY } from "@shell/theme/tokens";
import { TooltipProvider } from "@shell/ui/tooltip";
import { Sidebar } from "../Sidebar";
import { useSidebarStore } from "./sidebarStore";

let docked = false;
const listeners = new Set<() => void>();

beforeEach(() => {
  docked = false;
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query === SIDEBAR_DOCKED_QUERY && docked;
    },
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  }));
  useAuthStore.setState({ user: { id: "u1", name: { fullName: "Ada Byron" } } as unknown as User });
  useUiPreferencesStore.getState().setSidebarCollapsed(true);
  vi.spyOn(window, "scrollTo").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  useUiPreferencesStore.getState().setSidebarCollapsed(false);
  listeners.clear();
  useAuthStore.setState({ user: null });
});

function renderSidebar() {
  const root = createRootRoute({
    component: () => (
      <TooltipProvider>
        <Sidebar onSignOut={() => {}} />
        <Outlet />
      </TooltipProvider>
    ),
  });
  const page = (path: string) => createRoute({ getParentRoute: () => root, path, component: () => null });
  const router = createRouter({
    routeTree: root.addChildren([page("/dashboard"), page("/archive")]),
    history: createMemoryHistory({ initialEntries: ["/dashboard"] }),
  });
  return { router, ...render(<RouterProvider router={router} />) };
}

const toggle = () => screen.getByRole("button", { name: "Toggle navigation" });
const sidebar = () => screen.getByRole("complementary", { hidden: true });

describe("the sidebar's drawer", () => {
  it("opens with labels and closes when a page is chosen", async () => {
    const { router } = renderSidebar();
    await screen.findByRole("button", { name: "Toggle navigation" });
    expect(toggle().getAttribute("aria-expanded")).toBe("false");

    fireEvent.click(toggle());
    expect(toggle().getAttribute("aria-expanded")).toBe("true");
    expect(sidebar().getAttribute("data-collapsed")).toBe("false");

    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe("/archive"));
    expect(useSidebarStore.getState().mobileOpen).toBe(false);
    expect(sidebar().getAttribute("data-collapsed")).toBe("true");
  });

  it("closes once the column docks, and starts closed after the frame unmounts", async () => {
    const { unmount } = renderSidebar();
    await screen.findByRole("button", { name: "Toggle navigation" });
    fireEvent.click(toggle());
    expect(useSidebarStore.getState().mobileOpen).toBe(true);

    docked = true;
    act(() => listeners.forEach((fn) => fn()));
    expect(useSidebarStore.getState().mobileOpen).toBe(false);
    expect(screen.queryByRole("button", { name: "Toggle navigation" })).toBeNull();

    useSidebarStore.getState().setMobileOpen(true);
    unmount();
    expect(useSidebarStore.getState().mobileOpen).toBe(false);
  });
});
