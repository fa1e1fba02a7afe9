// Wires deep links into the `main` window: the starting link, then each later one.
import { useEffect, useRef } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { useAuthStore } from "@shell/auth/authStore";
import { currentWindowLabel } from "@shell/platform/invoke";
import { getInitialDeepLink, onDeepLink } from "./deepLinks";
import { handleDeepLink, type DeepLinkNavigate } from "./handleDeepLink";

export function useDeepLinks(): void {
  const navigate = useNavigate();
  const { t } = useTranslation();
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;

  useEffect(() => {
    const label = currentWindowLabel();
    // Pop-out windows never act on links.
    if (label !== null && label !== "main") return;
    let live = true;
    let unsubscribe: (() => void) | null = null;
    const go: DeepLinkNavigate = (to) => navigateRef.current(to as Parameters<typeof navigate>[0]);
    const act = (target: Parameters<typeof handleDeepLink>[0]) =>
      handleDeepLink(target, go, useAuthStore.getState().setAuth, isAuthenticated, t);

    void (async () => {
      const initial = await getInitialDeepLink();
      if (!live) return;
      if (initial) await act(initial);
      if (!live) return;
      const stop = await onDeepLink((target) => {
        if (live) void act(target);
      });
      if (!live) stop();
      else unsubscribe = stop;
    })();

    return () => {
      live = false;
      unsubscribe?.();
    };
  }, [isAuthenticated, t]);
}
