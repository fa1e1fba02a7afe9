// What every part of the sidebar draws from: the shape it has now and how it navigates.
import { useCallback } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { cn } from "@shell/lib/cn";
import { useSidebarDocked } from "../frameHooks";
import { closeMobileSidebar, useSidebarStore } from "./sidebarStore";

/** The open drawer always shows labels, whatever the docked column's setting. */
export function isShownCollapsed(collapsed: boolean, smallScreen: boolean, mobileOpen: boolean): boolean {
  return collapsed && !(smallScreen && mobileOpen);
}

export function useSidebarView() {
  const isSmallScreen = !useSidebarDocked();
  const mobileOpen = useSidebarStore((s) => s.mobileOpen);
  const storedCollapsed = useUiPreferencesStore((s) => s.sidebarCollapsed);
  return {
    isSmallScreen,
    mobileOpen,
    storedCollapsed,
    collapsed: isShownCollapsed(storedCollapsed, isSmallScreen, mobileOpen),
  };
}

/** Navigates and closes the drawer, as a choice in the sidebar should. */
export function useSidebarGo(): (path: string) => void {
  const navigate = useNavigate();
  return useCallback(
    (path: string) => {
      closeMobileSidebar();
      void navigate({ to: path });
    },
    [navigate],
  );
}

export const sidebarItemClass = (current: boolean, collapsed: boolean) =>
  cn(
    "flex h-11 w-full items-center gap-3 rounded-lg px-3 text-sm font-medium text-sidebar-foreground transition-colors hover:bg-sidebar-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-sidebar-ring",
    current && "bg-sidebar-accent font-semibold",
    collapsed && "justify-center px-0",
  );
