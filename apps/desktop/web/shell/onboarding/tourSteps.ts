// The main tour and the page tours, and which of their steps apply.

export type TourPlacement = "center" | "right" | "top" | "bottom";
export type TourCondition = "hasFolders" | "hasSharedFolders";
export type TourConditions = Record<TourCondition, boolean>;

export type TourAction =
  | "route-change"
  | "recording-started"
  | "recording-discard-confirm-opened"
  | "recording-discarded"
  | "folder-dialog-opened"
  | "folder-dialog-closed"
  | "settings-opened"
  | "settings-closed";

export interface TourStep {
  id: string;
  /** A selector; "body" for a centred step without a highlighted element. */
  target: string;
  placement: TourPlacement;
  /** Under "onboarding.". */
  titleKey: string;
  bodyKey: string;
  route?: string;
  module?: string;
  condition?: TourCondition;
  /** Absent: the Next button. */
  advanceOn?: TourAction;
  settingsTab?: string;
}

export const BODY_TARGET = "body";

/** The `data-tour` targets the shell's own frame carries; areas declare theirs. */
export const SHELL_TOUR_TARGETS: readonly string[] = [
  "sidebar",
  "sidebar-home",
  "sidebar-archive",
  "sidebar-settings",
  "sidebar-sign-out",
  "search-input",
  "new-folder-button",
  "settings-tab-account",
  "settings-tab-support",
  "settings-tab-customisation",
  "settings-tab-shortcuts",
  "settings-tab-whats-new",
  "settings-close",
];

export function tourTarget(marker: string): string {
  return `[data-tour='${marker}']`;
}

const bodyKeyOf = (titleKey: string) =>
  titleKey === "welcome.title" ? "welcome.body" : titleKey.replace(/Title$/, "Body");

type Row = [
  id: string,
  marker: string | null,
  placement: TourPlacement,
  route: string | undefined,
  module: string | undefined,
  condition: TourCondition | undefined,
  advanceOn: TourAction | undefined,
  settingsTab: string | undefined,
  titleKey: string,
];

function step([id, marker, placement, route, module, condition, advanceOn, settingsTab, titleKey]: Row): TourStep {
  const s: TourStep = {
    id,
    target: marker === null ? BODY_TARGET : tourTarget(marker),
    placement,
    titleKey,
    bodyKey: bodyKeyOf(titleKey),
  };
  if (route !== undefined) s.route = route;
  if (module !== undefined) s.module = module;
  if (condition !== undefined) s.condition = condition;
  if (advanceOn !== undefined) s.advanceOn = advanceOn;
  if (settingsTab !== undefined) s.settingsTab = settingsTab;
  return s;
}

const D = "/dashboard";
const R = "/record";
const U = "/upload";
const _ = undefined;

export const tourSteps: readonly TourStep[] = (
  [
    ["welcome", null, "center", D, _, _, _, _, "welcome.title"],
    ["sidebar-overview", "sidebar", "right", D, D, _, _, _, "sidebar.overviewTitle"],
    ["sidebar-home", "sidebar-home", "right", D, D, _, _, _, "sidebar.homeTitle"],
    ["sidebar-archive", "sidebar-archive", "right", D, D, _, _, _, "sidebar.archiveTitle"],
    ["sidebar-settings", "sidebar-settings", "right", D, D, _, _, _, "sidebar.settingsTitle"],
    ["sidebar-sign-out", "sidebar-sign-out", "right", D, D, _, _, _, "sidebar.signOutTitle"],
    ["sessions-table", "sessions-table", "top", D, D, _, _, _, "dashboard.sessionsTitle"],
    ["search-input", "search-input", "bottom", D, D, _, _, _, "dashboard.searchTitle"],
    ["folders-section", "folders-section", "top", D, D, "hasFolders", _, _, "dashboard.foldersTitle"],
    [
      "shared-folders-section",
      "shared-folders-section",
      "top",
      D,
      D,
      "hasSharedFolders",
      _,
      _,
      "dashboard.sharedFoldersTitle",
    ],
    ["record-button", "record-button", "bottom", D, _, _, "route-change", _, "recording.buttonTitle"],
    ["recording-controls", "recording-controls", "top", R, R, _, _, _, "recording.controlsTitle"],
    ["recording-start", "recording-toggle", "top", R, _, _, "recording-started", _, "recording.startTitle"],
    [
      "recording-discard",
      "recording-discard",
      "top",
      R,
      _,
      _,
      "recording-discard-confirm-opened",
      _,
      "recording.discardTitle",
    ],
    [
      "recording-discard-confirm",
      "discard-confirm-button",
      "top",
      R,
      _,
      _,
      "recording-discarded",
      _,
      "recording.discardConfirmTitle",
    ],
    ["upload-button", "upload-button", "bottom", D, _, _, "route-change", _, "upload.buttonTitle"],
    ["upload-intro", "upload-drop-zone", "top", U, U, _, _, _, "upload.introTitle"],
    ["upload-supplementary", null, "center", U, _, _, _, _, "upload.supplementaryTitle"],
    ["upload-back-home", "sidebar-home", "right", U, _, _, "route-change", _, "upload.backHomeTitle"],
    ["new-folder-button", "new-folder-button", "bottom", D, _, _, "folder-dialog-opened", _, "folders.buttonTitle"],
    ["folder-dialog", "folder-dialog", "bottom", D, _, _, _, _, "folders.dialogTitle"],
    ["settings-open", "sidebar-settings", "right", D, _, _, "settings-opened", _, "settings.openTitle"],
    ["settings-account", "settings-tab-account", "right", D, _, _, _, "account", "settings.accountTitle"],
    ["settings-support", "settings-tab-support", "right", D, _, _, _, "support", "settings.supportTitle"],
    [
      "settings-customisation",
      "settings-tab-customisation",
      "right",
      D,
      _,
      _,
      _,
      "customisation",
      "settings.customisationTitle",
    ],
    ["settings-shortcuts", "settings-tab-shortcuts", "right", D, _, _, _, "shortcuts", "settings.shortcutsTitle"],
    ["settings-whats-new", "settings-tab-whats-new", "right", D, _, _, _, "whats-new", "settings.whatsNewTitle"],
    ["settings-close", "settings-close", "bottom", D, _, _, "settings-closed", _, "settings.closeTitle"],
    ["outro-sign-out", "sidebar-sign-out", "right", D, _, _, _, _, "outro.signOutTitle"],
    ["outro-finish", null, "center", D, _, _, _, _, "outro.finishTitle"],
  ] satisfies Row[]
).map(step);

const SETTINGS_TABS = [
  ["account", "settings.accountTitle"],
  ["support", "settings.supportTitle"],
  ["customisation", "settings.customisationTitle"],
  ["shortcuts", "settings.shortcutsTitle"],
  ["whats-new", "settings.whatsNewTitle"],
] as const;

export const MODULE_TOUR_STEPS: Readonly<Record<string, readonly TourStep[]>> = {
  settings: SETTINGS_TABS.map(([tab, titleKey]) =>
    step([`settings-module-${tab}`, `settings-tab-${tab}`, "right", _, "settings", _, _, tab, titleKey]),
  ),
  "/archive": (
    [
      ["archive-intro", "archive-list", "bottom", "/archive", "/archive", _, _, _, "archive.introTitle"],
      ["archive-view-toggle", "archive-view-toggle", "bottom", "/archive", "/archive", _, _, _, "archive.viewTitle"],
      ["archive-search", "archive-search", "bottom", "/archive", "/archive", _, _, _, "archive.searchTitle"],
    ] satisfies Row[]
  ).map(step),
  "/session/$sessionId": (
    [
      [
        "session-header",
        "session-header",
        "bottom",
        "/session/$sessionId",
        "/session/$sessionId",
        _,
        _,
        _,
        "session.headerTitle",
      ],
      [
        "session-panels",
        "session-panels",
        "bottom",
        "/session/$sessionId",
        "/session/$sessionId",
        _,
        _,
        _,
        "session.panelsTitle",
      ],
    ] satisfies Row[]
  ).map(step),
};

export const MODULE_INTRO_STEP: TourStep = {
  id: "module-intro",
  target: BODY_TARGET,
  placement: "center",
  titleKey: "moduleIntroTitle",
  bodyKey: "moduleIntroBody",
};

const MODULE_KEYS = ["settings", "/archive", "/session/$sessionId", "/dashboard", "/record", "/upload"] as const;

export function routeMatches(pattern: string | undefined, path: string): boolean {
  if (pattern === undefined) return true;
  if (!pattern.includes("$")) return pattern === path;
  const want = pattern.split("/");
  const have = path.split("/");
  if (want.length !== have.length) return false;
  return want.every((segment, i) => segment.startsWith("$") || segment === have[i]);
}

export function stepApplies(step: TourStep, conditions: TourConditions): boolean {
  return step.condition === undefined || conditions[step.condition];
}

export function mainTourSteps(conditions: TourConditions): TourStep[] {
  return tourSteps.filter((s) => stepApplies(s, conditions));
}

export function moduleSteps(key: string): readonly TourStep[] {
  return Object.hasOwn(MODULE_TOUR_STEPS, key) ? MODULE_TOUR_STEPS[key]! : tourSteps.filter((s) => s.module === key);
}

export function hasModuleTour(key: string): boolean {
  return moduleSteps(key).length > 0;
}

export function moduleTourSteps(key: string, conditions: TourConditions): TourStep[] {
  const steps = moduleSteps(key).filter((s) => stepApplies(s, conditions));
  return steps.length > 0 ? [MODULE_INTRO_STEP, ...steps] : [];
}

export function moduleTourFor(path: string): string | null {
  return MODULE_KEYS.find((key) => key.startsWith("/") && routeMatches(key, path) && hasModuleTour(key)) ?? null;
}

/** The step list of the running tour: a page tour when a module is set, else the main tour. */
export function runningTourSteps(moduleRoute: string | null, conditions: TourConditions): TourStep[] {
  return moduleRoute !== null ? moduleTourSteps(moduleRoute, conditions) : mainTourSteps(conditions);
}

/** A step that waits for the user to do what it explains. */
export function awaitsAction(step: TourStep | undefined): boolean {
  return step?.advanceOn !== undefined;
}
