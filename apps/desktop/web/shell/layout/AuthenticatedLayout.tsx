// The frame of every signed-in page.
import { Suspense, useCallback, useEffect, useRef } from "react";
import { Outlet, useNavigate, useRouterState } from "@tanstack/react-router";
import { QueryClientProvider } from "@tanstack/react-query";
import { queryClient } from "@shell/routes/queryClient";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { isDesktop } from "@shell/platform/flags";
import { useAuthStore } from "@shell/auth/authStore";
import { useLogoutGuard, type SignOutOptions } from "@shell/data/logoutGuard";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { TooltipProvider } from "@shell/ui/tooltip";
import { OfflineBanner } from "@shell/feedback/OfflineBanner";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { FrameEffects, FramePills, useFrameFlag } from "@shell/areas/frame";
import { frameDialogs } from "@shell/areas/registry";
import { FRAME_DIALOG } from "@shell/areas/contract";
import { useFrameDialogStore } from "./frameDialogStore";
import { OnboardingTour } from "@shell/onboarding/OnboardingTour";
import { useSignedInTour } from "@shell/onboarding/useSignedInTour";
import { TourContext, type TourContextValue } from "@shell/onboarding/tourContext";
import { contentMaxWidth, isFullWidthPath, mainRegionLabel } from "./paths";
import { Sidebar } from "./Sidebar";
import { TitleBarContainer } from "./TitleBarContainer";
import {
  useDocumentTitle,
  useIsNoteTakerRole,
  useMobileBarHeight,
  useNoteTakerMode,
  useNoteTakerRedirect,
  useReadingStyle,
  useShellHotkeys,
} from "./frameHooks";
import { installDragRegions } from "./dragRegion";

export { useTourContext, type TourContextValue } from "@shell/onboarding/tourContext";

export function AuthenticatedLayout() {
  const user = useAuthStore((s) => s.user);
  if (!user) return null;
  return <SignedInFrame />;
}

function SignedInFrame() {
  const user = useAuthStore((s) => s.user)!;
  const { t } = useTranslation();
  const navigate = useNavigate();
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const prefs = useUiPreferencesStore();
  const tourRunning = useOnboardingStore((s) => s.running);
  const byRole = useIsNoteTakerRole();
  const noteTakerMode = useNoteTakerMode();
  const barHeight = useMobileBarHeight();
  const openDialog = useFrameDialogStore((s) => s.openId);
  const createFolderOpen = openDialog === FRAME_DIALOG.createFolder;
  const mainRef = useRef<HTMLElement | null>(null);
  const backgroundRecording = useFrameFlag("useBackgroundRecording");
  const closeCreateFolder = useCallback(() => useFrameDialogStore.getState().close(FRAME_DIALOG.createFolder), []);
  const goToDashboard = useCallback(() => void navigate({ to: "/dashboard" }), [navigate]);
  const tourControl = useSignedInTour({
    pathname,
    userId: user.id ?? null,
    noteTakerMode,
    backgroundRecording,
    createFolderOpen,
    closeCreateFolder,
    goToDashboard,
  });

  useEffect(() => installDragRegions(), []);

  const signOut = async (options: SignOutOptions) => {
    await useAuthStore.getState().logout(options);
    toast.success(t("toast.signedOut"));
    await navigate({ to: "/" });
  };
  const { requestLogout, logoutGuardDialog } = useLogoutGuard(signOut);

  useNoteTakerRedirect(byRole, pathname);
  useDocumentTitle(pathname);
  useEffect(() => {
    mainRef.current?.focus({ preventScroll: true });
  }, [pathname]);
  useReadingStyle(user.location);

  const home = noteTakerMode ? "/notetaker-dashboard" : "/dashboard";
  useShellHotkeys(!tourRunning, home, noteTakerMode);

  const tour: TourContextValue = {
    running: tourRunning,
    startModule: tourControl.startModule,
    replay: tourControl.replay,
  };

  return (
    <QueryClientProvider client={queryClient}>
      <TourContext.Provider value={tour}>
        <TooltipProvider>
          <div
            className="flex h-screen flex-col bg-background text-foreground"
            style={{ ["--mobile-bar-height" as string]: `${barHeight}px` }}
          >
            {isDesktop ? <TitleBarContainer tourRunning={tourRunning} /> : null}
            <div className="flex min-h-0 flex-1">
              <a
                href={`#${MAIN_CONTENT_ID}`}
                className="sr-only focus:not-sr-only focus:fixed focus:left-2 focus:top-2 focus:z-[100] focus:rounded focus:bg-background focus:px-3 focus:py-2 focus:shadow"
              >
                {t("common.skipToContent")}
              </a>
              <Sidebar onSignOut={requestLogout} />
              <main
                ref={mainRef}
                id={MAIN_CONTENT_ID}
                tabIndex={-1}
                aria-label={t(mainRegionLabel(pathname))}
                className="min-w-0 flex-1 overflow-auto outline-none"
                style={{ marginTop: barHeight }}
              >
                <ErrorBoundary homePath={home} onNavigateHome={() => void navigate({ to: home })}>
                  <div
                    data-testid="content-column"
                    className={isFullWidthPath(pathname) ? "w-full" : "mx-auto w-full"}
                    style={
                      isFullWidthPath(pathname)
                        ? undefined
                        : { maxWidth: contentMaxWidth(prefs.sidebarCollapsed, prefs.sidebarWidth) }
                    }
                  >
                    <Outlet />
                  </div>
                </ErrorBoundary>
                <OnboardingTour
                  run={tourControl.run}
                  stepIndex={tourControl.stepIndex}
                  pathname={pathname}
                  moduleRoute={tourControl.moduleRoute}
                  conditions={tourControl.conditions}
                  onFinish={tourControl.onFinish}
                  onBack={tourControl.onBack}
                  onAdvance={tourControl.onAdvance}
                />
                <OfflineBanner />
                <FramePills />
              </main>
            </div>
            {logoutGuardDialog}
            {/* Areas may hand their dialogs over lazily; each loads when first drawn. */}
            <Suspense fallback={null}>
              {frameDialogs().map(({ id, component: HostedDialog }) =>
                id === FRAME_DIALOG.settings ? (
                  <HostedDialog
                    key={id}
                    open={prefs.settingsOpen}
                    onOpenChange={(next) => prefs.setSettingsOpen(next)}
                    locked={tourRunning}
                  />
                ) : (
                  <HostedDialog
                    key={id}
                    open={openDialog === id}
                    onOpenChange={(next) =>
                      next ? useFrameDialogStore.getState().open(id) : useFrameDialogStore.getState().close(id)
                    }
                    locked={tourRunning}
                  />
                ),
              )}
            </Suspense>
            <FrameEffects />
          </div>
        </TooltipProvider>
      </TourContext.Provider>
    </QueryClientProvider>
  );
}
