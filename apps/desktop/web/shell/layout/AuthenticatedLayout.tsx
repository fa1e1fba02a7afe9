// The frame of every signed-in page.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from "react";
import { Outlet, useNavigate, useRouterState } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { setActiveDateFormat } from "@shell/lib/format";
import { isDesktop } from "@shell/platform/flags";
import { useAuthStore } from "@shell/auth/authStore";
import { useLogoutGuard, type SignOutOptions } from "@shell/data/logoutGuard";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { OfflineBanner } from "@shell/feedback/OfflineBanner";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { resolveDateFormat } from "@shell/preferences/dateFormats";
import { BULLET_STYLES, TEXT_SIZES, applyReadingStyle } from "@shell/preferences/options";
import { isNoteTaker } from "@shell/preferences/roles";
import { FrameEffects, FramePills, useFrameFlag, usePendingRecoveryCount } from "@shell/areas/frame";
import { frameDialogs } from "@shell/areas/registry";
import { FRAME_DIALOG } from "@shell/areas/contract";
import { useFrameDialogStore } from "./frameDialogStore";
import { OnboardingTour } from "@shell/onboarding/OnboardingTour";
import { useSignedInTour } from "@shell/onboarding/useSignedInTour";
import { moduleTourFor } from "@shell/onboarding/tourSteps";
import { RELEASE_NOTES, parseReleaseNotes } from "@shell/releaseNotes/releaseNotes";
import { contentMaxWidth, documentTitleFor, isFullWidthPath, isNoteTakerPath, mainRegionLabel, translateRouteTitle } from "./paths";
import { Sidebar } from "./Sidebar";
import { TitleBarContainer } from "./TitleBarContainer";
import { useHotkeys } from "./hotkeys";
import { SettingsDialog } from "./ShellDialogs";
import { installDragRegions } from "./dragRegion";

const log = createLogger("AuthenticatedLayout");

// Parsed once, when the frame's module loads.
export const RELEASES = parseReleaseNotes(RELEASE_NOTES);

export interface TourContextValue {
  running: boolean;
  startModule(module: string): void;
}

const TourContext = createContext<TourContextValue>({ running: false, startModule: () => {} });
export const useTourContext = () => useContext(TourContext);

function useMediaQuery(query: string): boolean {
  const get = () => typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
  const [matches, setMatches] = useState(get);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const mql = window.matchMedia(query);
    const onChange = () => setMatches(mql.matches);
    onChange();
    mql.addEventListener("change", onChange);
    return () => mql.removeEventListener("change", onChange);
  }, [query]);
  return matches;
}

function mobileBarHeight(w451: boolean, w641: boolean): number {
  if (!w451) return 32;
  if (!w641) return 44;
  return 56;
}

const RECORDING_PAGES = new Set(["/record", "/screen-record"]);

export function AuthenticatedLayout() {
  const user = useAuthStore((s) => s.user);
  if (!user) return null;
  return <SignedInFrame />;
}

function SignedInFrame() {
  const user = useAuthStore((s) => s.user)!;
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const prefs = useUiPreferencesStore();
  const tourRunning = useOnboardingStore((s) => s.running);
  const hasAssignedWork = useFrameFlag("useNoteTakerMode");
  const byRole = isNoteTaker(user);
  const noteTakerMode = byRole || hasAssignedWork;
  const wide = useMediaQuery("(min-width: 768px)");
  const w641 = useMediaQuery("(min-width: 641px)");
  const w451 = useMediaQuery("(min-width: 451px)");
  const [mobileOpen, setMobileOpen] = useState(false);
  const openDialog = useFrameDialogStore((s) => s.openId);
  const createFolderOpen = openDialog === FRAME_DIALOG.createFolder;
  const mainRef = useRef<HTMLElement | null>(null);
  const pendingRecovery = usePendingRecoveryCount();
  const onRecordingPage = RECORDING_PAGES.has(pathname);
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

  useEffect(() => {
    if (wide) setMobileOpen(false);
  }, [wide]);

  // Note-taker restriction by role.
  useEffect(() => {
    if (byRole && !isNoteTakerPath(pathname)) void navigate({ to: "/notetaker-dashboard", replace: true });
  }, [byRole, pathname, navigate]);

  // Document title and focus.
  useEffect(() => {
    document.title = documentTitleFor(translateRouteTitle(t, pathname), t("nav.brandName"));
  }, [pathname, t, i18n.language]);
  useEffect(() => {
    mainRef.current?.focus({ preventScroll: true });
  }, [pathname]);

  const resolvedFormat = resolveDateFormat(prefs.dateFormat, { location: user.location });
  useLayoutEffect(() => setActiveDateFormat(resolvedFormat), [resolvedFormat]);

  useLayoutEffect(() => {
    const size = TEXT_SIZES.find((s) => s.value === prefs.textSize);
    const bullet = BULLET_STYLES.find((b) => b.value === prefs.bulletStyle);
    if (!size) log.warn(`Unknown persisted textSize "${prefs.textSize}"; using default`);
    if (!bullet) log.warn(`Unknown persisted bulletStyle "${prefs.bulletStyle}"; using default`);
    applyReadingStyle(size?.scale ?? 1, bullet?.listStyle ?? "disc", bullet?.content ?? "none");
  }, [prefs.textSize, prefs.bulletStyle]);

  const home = noteTakerMode ? "/notetaker-dashboard" : "/dashboard";
  useHotkeys(!tourRunning, {
    sequences: {
      h: () => void navigate({ to: home }),
      r: () => (noteTakerMode ? false : void navigate({ to: "/record", search: {} })),
      a: () => (noteTakerMode ? false : void navigate({ to: "/archive" })),
      s: () => useUiPreferencesStore.getState().setSettingsOpen(true),
    },
    keys: [
      {
        match: (e) => e.key === "Escape" && useUiPreferencesStore.getState().settingsOpen,
        run: () => useUiPreferencesStore.getState().setSettingsOpen(false),
        inText: true,
      },
    ],
  });

  const barHeight = wide ? 0 : mobileBarHeight(w451, w641);
  const tour: TourContextValue = { running: tourRunning, startModule: tourControl.startModule };
  const pageTour = moduleTourFor(pathname);

  return (
    <TourContext.Provider value={tour}>
      <div className="flex h-screen flex-col bg-background text-foreground" style={{ ["--mobile-bar-height" as string]: `${barHeight}px` }}>
        {isDesktop ? <TitleBarContainer tourRunning={tourRunning} /> : null}
        <div className="flex min-h-0 flex-1">
          <a
            href={`#${MAIN_CONTENT_ID}`}
            className="sr-only focus:not-sr-only focus:fixed focus:left-2 focus:top-2 focus:z-[100] focus:rounded focus:bg-background focus:px-3 focus:py-2 focus:shadow"
          >
            {t("common.skipToContent")}
          </a>
          <Sidebar
            user={user}
            currentPath={pathname}
            width={prefs.sidebarWidth}
            collapsed={prefs.sidebarCollapsed}
            noteTaker={noteTakerMode}
            pendingRecoveryCount={onRecordingPage ? 0 : pendingRecovery}
            mobileOpen={mobileOpen}
            isSmallScreen={!wide}
            onNavigate={(path) => void navigate({ to: path })}
            onLogout={requestLogout}
            onSettings={() => prefs.setSettingsOpen(true)}
            onRecord={() => void navigate({ to: "/record", search: {} })}
            onScreenRecord={isDesktop ? () => void navigate({ to: "/screen-record" }) : undefined}
            onUpload={() => void navigate({ to: "/upload" })}
            onNewFolder={() => useFrameDialogStore.getState().open(FRAME_DIALOG.createFolder)}
            onMobileOpenChange={setMobileOpen}
            onWidthChange={prefs.setSidebarWidth}
            onCollapsedChange={prefs.setSidebarCollapsed}
            tourModule={pageTour}
            onStartTour={tourControl.startModule}
          />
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
                style={isFullWidthPath(pathname) ? undefined : { maxWidth: contentMaxWidth(prefs.sidebarCollapsed, prefs.sidebarWidth) }}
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
        <SettingsDialog open={prefs.settingsOpen} onClose={() => prefs.setSettingsOpen(false)} locked={tourRunning} releases={RELEASES} onReplayTour={tourControl.replay} />
        {frameDialogs().map(({ id, component: HostedDialog }) => (
          <HostedDialog
            key={id}
            open={openDialog === id}
            onOpenChange={(next) => (next ? useFrameDialogStore.getState().open(id) : useFrameDialogStore.getState().close(id))}
            locked={tourRunning}
          />
        ))}
        <FrameEffects />
      </div>
    </TourContext.Provider>
  );
}
