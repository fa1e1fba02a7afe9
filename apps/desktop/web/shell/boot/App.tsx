// The root component: restores the sign-in, then mounts the providers and router.
import { useEffect, useRef } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { useAuthStore } from "@shell/auth/authStore";
import { useAccountSwitchGuard } from "@shell/data/accountSwitchGuard";
import { setRecordingActive } from "@shell/platform/bridge";
import { TooltipProvider } from "@shell/ui/tooltip";
import { Toaster } from "@shell/feedback/Toaster";
import { Announcer } from "@shell/feedback/Announcer";
import { UpdateBanner } from "@shell/updater/UpdateBanner";
import { queryClient as defaultQueryClient, router as defaultRouter } from "@shell/routes/router";
import { useRecordingActivityStore } from "../../recording/stores/recordingActivityStore";
import { LoadingView } from "./LoadingView";

/** Keeps the native side told whether a recording runs. */
export function useRecordingActivityMirror(): void {
  useEffect(() => {
    void setRecordingActive(useRecordingActivityStore.getState().isActive);
    return useRecordingActivityStore.subscribe((state, prev) => {
      if (state.isActive !== prev.isActive) void setRecordingActive(state.isActive);
    });
  }, []);
}

export interface AppProps {
  router?: typeof defaultRouter;
  queryClient?: typeof defaultQueryClient;
}

export function App({ router = defaultRouter, queryClient = defaultQueryClient }: AppProps = {}) {
  const { t } = useTranslation();
  const isInitialising = useAuthStore((s) => s.isInitialising);
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void useAuthStore.getState().initialise();
  }, []);
  useAccountSwitchGuard(queryClient);
  useRecordingActivityMirror();

  if (isInitialising) return <LoadingView />;
  return (
    <ErrorBoundary title={t("common.appErrorTitle")}>
      <QueryClientProvider client={queryClient}>
        <TooltipProvider>
          <RouterProvider router={router} />
          <Toaster />
          <Announcer />
          <UpdateBanner />
        </TooltipProvider>
      </QueryClientProvider>
    </ErrorBoundary>
  );
}
