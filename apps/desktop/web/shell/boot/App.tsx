// The root component: restores the sign-in, then mounts the providers and router.
import { useEffect, useRef } from "react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { RouterProvider, type AnyRouter } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { useAuthStore } from "@shell/auth/authStore";
import { startSessionLifecycle } from "@shell/auth/sessionExpiryWatch";
import { useAccountSwitchGuard } from "@shell/data/accountSwitchGuard";
import { registeredAreas } from "@shell/areas/registry";
import { TooltipProvider } from "@shell/ui/tooltip";
import { Toaster } from "@shell/feedback/Toaster";
import { Announcer } from "@shell/feedback/Announcer";
import { UpdateBanner } from "@shell/updater/UpdateBanner";
import { queryClient as defaultQueryClient } from "@shell/routes/tree";
import { LoadingView } from "./LoadingView";

/** Runs one hook; one host per hook keeps each area's hooks apart. */
function HookHost({ hook }: { hook: () => void }) {
  hook();
  return null;
}

/** The areas' hooks that live as long as the page, after the shell's own. */
function AreaAppEffects() {
  return (
    <>
      {registeredAreas().flatMap((a) =>
        (a.appEffects ?? []).map((hook, i) => <HookHost key={`${a.name}-${i}`} hook={hook} />),
      )}
    </>
  );
}

/** The shell's start-up: the restore, the session lifecycle, then the account-switch guard. */
function ShellStartup({ router, queryClient }: { router: AnyRouter; queryClient: QueryClient }) {
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void useAuthStore.getState().initialise();
  }, []);
  // Outlives every layout: a sign-out from any cause ends on the start page.
  useEffect(() => startSessionLifecycle({ goHome: () => void router.navigate({ to: "/" }) }), [router]);
  useAccountSwitchGuard(queryClient);
  return null;
}

export interface AppProps {
  router: AnyRouter;
  queryClient?: QueryClient;
}

export function App({ router, queryClient = defaultQueryClient }: AppProps) {
  const { t } = useTranslation();
  const isInitialising = useAuthStore((s) => s.isInitialising);

  // Siblings' effects run in order: the shell's start-up first, then the areas'.
  return (
    <>
      <ShellStartup router={router} queryClient={queryClient} />
      <AreaAppEffects />
      {isInitialising ? (
        <LoadingView />
      ) : (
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
      )}
    </>
  );
}
