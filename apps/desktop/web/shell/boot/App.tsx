// The root component: restores the sign-in, then mounts the providers and router.
import { lazy, Suspense, useEffect, useLayoutEffect, useRef } from "react";
import { RouterProvider, type AnyRouter } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { useAuthStore } from "@shell/auth/authStore";
import { startSessionLifecycle } from "@shell/auth/sessionExpiryWatch";
import { useAccountSwitchGuard, type QueryCache } from "@shell/data/accountSwitchGuard";
import { registeredAreas } from "@shell/areas/registry";
import { Announcer } from "@shell/feedback/Announcer";
import { LoadingView } from "./LoadingView";
import { dropFirstPaint } from "./firstPaint";

/** How long a settled signed-out start leaves index.html's picture up if the welcome page never replaces it. */
export const FIRST_PAINT_SAFETY_MS = 3000;

// The toast host and its library load beside the first page, not in it.
const Toaster = lazy(() => import("@shell/feedback/Toaster").then((m) => ({ default: m.Toaster })));
// So does the update check's banner: nothing of it shows at the first paint.
const UpdateBanner = lazy(() => import("@shell/updater/UpdateBanner").then((m) => ({ default: m.UpdateBanner })));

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
function ShellStartup({ router, queryClient }: { router: AnyRouter; queryClient?: QueryCache }) {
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
  /** The query cache an account switch clears; the page's own by default. */
  queryClient?: QueryCache;
}

export function App({ router, queryClient }: AppProps) {
  const { t } = useTranslation();
  const isInitialising = useAuthStore((s) => s.isInitialising);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);

  // index.html's picture of the welcome page stands until that page replaces
  // it (WelcomePage); a start that lands elsewhere drops it once settled.
  useLayoutEffect(() => {
    if (isInitialising) return;
    if (isAuthenticated) {
      dropFirstPaint();
      return;
    }
    const timer = setTimeout(() => dropFirstPaint(), FIRST_PAINT_SAFETY_MS);
    return () => clearTimeout(timer);
  }, [isInitialising, isAuthenticated]);

  // Siblings' effects run in order: the shell's start-up first, then the areas'.
  return (
    <>
      <ShellStartup router={router} queryClient={queryClient} />
      <AreaAppEffects />
      {isInitialising ? (
        <LoadingView />
      ) : (
        <ErrorBoundary title={t("common.appErrorTitle")}>
          <>
            <RouterProvider router={router} />
            <Announcer />
            <Suspense fallback={null}>
              <Toaster />
              <UpdateBanner />
            </Suspense>
          </>
        </ErrorBoundary>
      )}
    </>
  );
}
