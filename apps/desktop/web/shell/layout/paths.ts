// Path rules of the signed-in frame: width, note-taker reach, titles.

export const MAX_CONTENT_WIDTH = 1920;
export const COLLAPSED_SIDEBAR_WIDTH = 72;
export const FULL_WIDTH_PREFIXES = [
  "/session/",
  "/record",
  "/screen-record",
  "/upload",
  "/instructorkestrum",
  "/captioner/",
] as const;
export const NOTE_TAKER_PATHS = ["/notetaker-dashboard", "/session", "/captioner"] as const;
export const SEARCH_PAGES: ReadonlySet<string> = new Set(["/dashboard"]);

export function isFullWidthPath(path: string): boolean {
  return FULL_WIDTH_PREFIXES.some((p) => path.startsWith(p));
}

export function isNoteTakerPath(path: string): boolean {
  return NOTE_TAKER_PATHS.some((p) => path === p || path.startsWith(`${p}/`));
}

export function contentMaxWidth(sidebarCollapsed: boolean, sidebarWidth: number): number {
  return MAX_CONTENT_WIDTH - (sidebarCollapsed ? COLLAPSED_SIDEBAR_WIDTH : sidebarWidth);
}

const EXACT: Record<string, [title: string, region: string]> = {
  "/dashboard": ["routeTitle.dashboard", "nav.dashboard"],
  "/archive": ["routeTitle.archive", "nav.archive"],
  "/profile": ["routeTitle.profile", "nav.profile"],
  "/record": ["routeTitle.record", "nav.audioRecording"],
  "/screen-record": ["routeTitle.screenRecord", "nav.screenRecording"],
  "/upload": ["routeTitle.upload", "nav.uploadFiles"],
  "/recovery": ["routeTitle.recovery", "nav.recovery"],
  "/notetaker-dashboard": ["routeTitle.assignedSessions", "noteTaker.assignedSessions"],
};

export const APP_ROUTE_TITLE = "routeTitle.app";

function keysFor(path: string): [string, string] {
  if (Object.hasOwn(EXACT, path)) return EXACT[path]!;
  if (path.startsWith("/session/")) return ["routeTitle.session", "nav.session"];
  if (path.startsWith("/folder/")) return ["routeTitle.folder", "nav.folder"];
  return [APP_ROUTE_TITLE, "nav.brandName"];
}

export function routeTitleKey(path: string): string {
  return keysFor(path)[0];
}

export function mainRegionLabel(path: string): string {
  return keysFor(path)[1];
}

export function translateRouteTitle(t: (key: string) => string, path: string): string {
  const key = routeTitleKey(path);
  return key === APP_ROUTE_TITLE ? t("nav.brandName") : t(key);
}

export function documentTitleFor(title: string, brand: string): string {
  return title === brand ? brand : `${title} - ${brand}`;
}
