// The signed-in frame's concerns, one hook each.
import { useEffect, useLayoutEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { setActiveDateFormat } from "@shell/lib/format";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { resolveDateFormat } from "@shell/preferences/dateFormats";
import { BULLET_STYLES, TEXT_SIZES, applyReadingPreferences } from "@shell/preferences/options";
import { EXTRA_SMALL_VIEWPORT_QUERY, NARROW_VIEWPORT_QUERY, SIDEBAR_DOCKED_QUERY } from "@shell/theme/tokens";
import { documentTitleFor, isNoteTakerPath, translateRouteTitle } from "./paths";
import { useHotkeys } from "./hotkeys";
import { useAuthStore } from "@shell/auth/authStore";
import { isNoteTaker } from "@shell/preferences/roles";
import { useFrameFlag } from "@shell/areas/frame";

const log = createLogger("AuthenticatedLayout");

export function useMediaQuery(query: string): boolean {
  const get = () =>
    typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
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

export const useSidebarDocked = () => useMediaQuery(SIDEBAR_DOCKED_QUERY);
export const useNarrowViewport = () => useMediaQuery(NARROW_VIEWPORT_QUERY);
export const useExtraSmallViewport = () => useMediaQuery(EXTRA_SMALL_VIEWPORT_QUERY);

/** The height of the bar that holds the sidebar's toggle while the sidebar floats. */
export function useMobileBarHeight(): number {
  const docked = useSidebarDocked();
  const narrow = useNarrowViewport();
  const extraSmall = useExtraSmallViewport();
  if (docked) return 0;
  if (extraSmall) return 32;
  if (narrow) return 44;
  return 56;
}

/** The signed-in user's role alone is a note-taker role. */
export function useIsNoteTakerRole(): boolean {
  return useAuthStore((s) => isNoteTaker(s.user));
}

/** The frame's reading of note-taker mode: the live area's flag, or the role where no area answers. */
export function useNoteTakerMode(): boolean {
  const byRole = useIsNoteTakerRole();
  const mode = useFrameFlag("useNoteTakerMode");
  return byRole || mode;
}

/** Note-takers by role are kept to their own pages. */
export function useNoteTakerRedirect(byRole: boolean, pathname: string): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (byRole && !isNoteTakerPath(pathname)) void navigate({ to: "/notetaker-dashboard", replace: true });
  }, [byRole, pathname, navigate]);
}

/** The page's title: its route title and the product name. */
export function useDocumentTitle(pathname: string): void {
  const { t, i18n } = useTranslation();
  useEffect(() => {
    document.title = documentTitleFor(translateRouteTitle(t, pathname), t("nav.brandName"));
  }, [pathname, t, i18n.language]);
}

/** The date format, text size and bullet style of the preferences, applied to the page. */
export function useReadingStyle(location: string | undefined): void {
  const dateFormat = useUiPreferencesStore((s) => s.dateFormat);
  const textSize = useUiPreferencesStore((s) => s.textSize);
  const bulletStyle = useUiPreferencesStore((s) => s.bulletStyle);
  const resolvedFormat = resolveDateFormat(dateFormat, { location });
  useLayoutEffect(() => setActiveDateFormat(resolvedFormat), [resolvedFormat]);
  useLayoutEffect(() => {
    const size = TEXT_SIZES.find((s) => s.value === textSize);
    const bullet = BULLET_STYLES.find((b) => b.value === bulletStyle);
    if (!size) log.warn(`Unknown persisted textSize "${textSize}"; using default`);
    if (!bullet) log.warn(`Unknown persisted bulletStyle "${bulletStyle}"; using default`);
    applyReadingPreferences(size?.scale ?? 1, bullet?.listStyle ?? "disc", bullet?.content ?? "none");
  }, [textSize, bulletStyle]);
}

/** G then H, R, A or S; Escape closes the settings. Off while the tour runs. */
export function useShellHotkeys(enabled: boolean, home: string, noteTakerMode: boolean): void {
  const navigate = useNavigate();
  useHotkeys(enabled, {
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
}
