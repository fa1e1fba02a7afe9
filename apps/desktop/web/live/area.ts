// What this area declares to the shell. The app root imports only this file, so
// the page's first script does not carry what the area offers other areas.
import { createElement, lazy, Suspense, useEffect } from "react";
import type { AreaDeclaration } from "@shell/areas/contract";
import { useAuthStore } from "@shell/auth/authStore";
import { isNoteTaker } from "@shell/preferences/roles";
import { liveRoutes } from "./routes";
import { LIVE_WIPE_STEPS } from "./wipe";
import { useNoteTakerStore } from "./notetaker/noteTakerStore";
import { useNoteTakerMode } from "./notetaker/noteTakerMode";

/** Asks once per sign-in whether a user who is not a note-taker by role has assigned work. */
function useNoteTakerRefresh(): void {
  const user = useAuthStore((s) => s.user);
  const byRole = isNoteTaker(user);
  const userId = user?.id;
  useEffect(() => {
    if (!byRole && userId) void useNoteTakerStore.getState().refresh();
  }, [byRole, userId]);
}

const LazyDashboardKestrumBanner = lazy(() =>
  import("./kestrum/DashboardKestrumBanner").then((m) => ({ default: m.DashboardKestrumBanner })),
);
/** The dashboard's Kestrum banner with its host, for instructors only; draws nothing while it loads. */
const DashboardKestrumBanner = () =>
  createElement(Suspense, { fallback: null }, createElement(LazyDashboardKestrumBanner));

export const liveArea = {
  name: "live",
  routes: liveRoutes,
  wipeSteps: LIVE_WIPE_STEPS,
  dashboard: [{ id: "kestrum-banner", slot: "banner", component: DashboardKestrumBanner }],
  frame: {
    effects: [useNoteTakerRefresh],
    flags: { useNoteTakerMode },
  },
} satisfies AreaDeclaration;
