import { describe, expect, it } from "vitest";
import {
  FALLBACK_LOCALE,
  FIRST_PAGE_RESOURCES,
  loadFallbackResources,
  LOCALES,
  ON_DEMAND_LOCALES,
  localeLoader,
  type TranslationSet,
} from "./index";
import { FIRST_PAGE_TEXTS, pickTexts } from "./firstPageStrings";

// Every locale file in this folder, read directly so an unregistered file is noticed too.
const files = import.meta.glob<{ default: TranslationSet }>("./*.json", { eager: true });
const LOCALE_RESOURCES: Record<string, { translation: TranslationSet }> = Object.fromEntries(
  Object.entries(files).map(([path, set]) => [path.replace(/^\.\/(.*)\.json$/, "$1"), { translation: set.default }]),
);

// The eight locales with their label in the language list.
const LOCALE_LABELS: Record<string, string> = {
  "en-US": "English (US)",
  "en-GB": "English (UK)",
  "en-CA": "English (Canada)",
  "fr-FR": "French",
  "fr-CA": "French (Canada)",
  "es-ES": "Spanish",
  "es-US": "Spanish (US)",
  "nb-NO": "Norwegian",
};
const ENGLISH = new Set(["en-US", "en-GB", "en-CA"]);

// The groups in the order of the sets, with their number of keys (plural variants counted apart).
const GROUPS: [string, number][] = [
  ["routeTitle", 10],
  ["titleBar", 9],
  ["common", 37],
  ["noteTaker", 37],
  ["noteStatus", 6],
  ["nav", 29],
  ["download", 4],
  ["update", 12],
  ["auth", 70],
  ["dashboard", 73],
  ["archive", 6],
  ["folder", 143],
  ["rename", 3],
  ["profile", 6],
  ["recording", 150],
  ["upload", 49],
  ["session", 202],
  ["proNotes", 26],
  ["aiTools", 18],
  ["editor", 72],
  ["settings", 92],
  ["offline", 2],
  ["recovery", 20],
  ["supplementary", 18],
  ["toast", 72],
  ["search", 2],
  ["onboarding", 80],
  ["kestrum", 91],
  ["captioner", 112],
  ["guestCaption", 18],
  ["colour", 25],
  ["country", 5],
];

// Texts that callers and users rely on word for word in en-US.
const FIXED_EN_US: [string, string][] = [
  ["recording.capturePickerForget", "Forget the chosen screen"],
  ["routeTitle.dashboard", "Dashboard"],
  ["routeTitle.archive", "Archive"],
  ["routeTitle.profile", "Profile"],
  ["routeTitle.record", "Record"],
  ["routeTitle.screenRecord", "Screen Record"],
  ["routeTitle.upload", "Upload"],
  ["routeTitle.recovery", "Recovery"],
  ["routeTitle.assignedSessions", "Assigned Sessions"],
  ["routeTitle.session", "Session"],
  ["routeTitle.folder", "Folder"],
  ["titleBar.label", "Application title bar"],
  ["titleBar.back", "Go back"],
  ["titleBar.forward", "Go forward"],
  ["titleBar.history", "Navigation history"],
  ["titleBar.recentlyVisited", "Recently visited"],
  ["titleBar.minimize", "Minimize"],
  ["titleBar.maximize", "Maximize"],
  ["titleBar.restore", "Restore"],
  ["titleBar.close", "Close"],
  ["nav.brandName", "Corvane"],
  ["nav.brandSubtitle", "By Vantrel"],
  ["download.title", "Corvane"],
  ["download.subtitle", "Get the Desktop Experience"],
  ["guestCaption.brandingLabel", "Corvane — Live Captions"],
  ["auth.pageTitleLogIn", "Log In - Corvane"],
  ["auth.loginSubtitle", "Log in using your Vantrel/Tesmora account."],
  ["onboarding.welcome.title", "Welcome to Corvane"],
  ["common.appErrorTitle", "Corvane ran into a problem"],
  ["common.somethingWentWrong", "Something went wrong"],
  ["common.unexpectedErrorBody", "An unexpected error occurred. You can try again or return to the dashboard."],
  ["common.tryAgain", "Try again"],
  ["nav.goToDashboard", "Go to dashboard"],
  ["common.loading", "Loading..."],
  ["common.loadingAriaLabel", "Loading"],
  ["common.skipToContent", "Skip to content"],
  ["toast.loginToOpenSession", "Log in to open the shared session"],
  ["toast.welcomeBack", "Welcome back!"],
  ["toast.magicLinkFailed", "Magic link login failed. Please try again."],
  ["toast.sessionExpired", "Your session has expired. Please log in again."],
  ["toast.signedOut", "Signed out successfully"],
  ["settings.appZoom", "App Zoom"],
  [
    "settings.appZoomDescription",
    "Scale the whole interface. You can also use Command/Ctrl with + and - to zoom, or 0 to reset.",
  ],
  ["settings.appZoomPercent", "{{percent}}%"],
  ["settings.selectAppZoom", "App zoom"],
  ["settings.shortcutZoomIn", "Zoom in"],
  ["settings.shortcutZoomOut", "Zoom out"],
  ["settings.shortcutZoomReset", "Reset zoom"],
  ["update.availableVersion", "Update available (v{{version}})"],
  ["update.install", "Download & Restart"],
  ["update.progress", "{{percent}} percent downloaded"],
  ["update.percent", "{{percent}}%"],
  ["update.recordingInProgress", "Finish your recording before updating."],
  ["update.failed", "The update could not be installed. Please try again."],
  ["update.installingWillRestart", "Downloading the update. The app will restart when it is ready."],
  ["update.packageManaged", "Installed as a system package: update Corvane with your package manager."],
  ["offline.message", "You're offline. Some features may not be available until you reconnect."],
  ["offline.reconnected", "You're back online!"],
  ["common.sessionCount", "{{count}} session"],
  ["common.sessionCount_other", "{{count}} sessions"],
  ["upload.inProgressCount_one", "Uploads in progress ({{count}})"],
  ["upload.inProgressCount_other", "Uploads in progress ({{count}})"],
  ["kestrum.stopwatch.minutesElapsed_one", "{{count}} minute elapsed"],
  ["kestrum.stopwatch.minutesElapsed_other", "{{count}} minutes elapsed"],
  ["guestCaption.viewerCaptioner", "1 captioner"],
  ["guestCaption.viewerGuests", "{{count}} guest"],
  ["guestCaption.viewerGuests_other", "{{count}} guests"],
  ["common.nothingMatched", "Nothing matched '{{query}}'."],
  ["common.charactersUsed", "{{count}} / {{max}} characters"],
  ["dashboard.page", "Page {{page}} of {{total}}"],
  ["editor.buttonState", "{{label}}, {{state}}"],
  ["folder.share.badgeAddedAndRemoved", "{{added}} added, {{removed}} removed"],
  ["country.flagAlt", "{{country}} flag"],
  ["settings.released", "Released {{date}}"],
  ["noteStatus.requested", "Requested"],
  ["noteStatus.inProgress", "In Progress"],
  ["noteStatus.inReview", "In Review"],
  ["noteStatus.done", "Completed"],
  ["noteStatus.error", "Cancelled"],
  ["noteStatus.pending", "Pending"],
  ["auth.passwordRuleLength", "8 characters minimum"],
  ["auth.passwordRuleUppercase", "An uppercase letter (A-Z)"],
  ["auth.passwordRuleLowercase", "A lowercase letter (a-z)"],
  ["auth.passwordRuleNumber", "A number (0-9)"],
  ["auth.passwordRuleSpecial", "A special character"],
  ["country.ca", "Canada"],
  ["country.gb", "United Kingdom"],
  ["country.us", "United States"],
  ["country.other", "Other"],
  ["supplementary.limitReached", "Maximum of 5 supplementary files reached"],
  ["toast.recordingMaxLengthReached", "Maximum recording length of 3 hours reached. Please save your recording."],
  ["toast.recordingFiveMinutesRemaining", "5 minutes remaining before the 3 hour recording limit."],
  ["recording.silenceWarning", "No audio detected for 15 seconds - check your microphone is working"],
  [
    "recording.screenCaptureLowDiskDescription",
    "Screen recording needs at least 500 MB free. Free up space, then try again.",
  ],
  ["recording.slidesSizeWarning", "This file is {{size}} - files over 50MB may be rejected."],
  [
    "folder.share.bulkInviteTooManyRows",
    "You can invite up to {{max}} users at a time. Split the list into smaller files and upload them one at a time.",
  ],
  ["session.readAloudTooLong", "That is too long to read aloud (max {{max}} characters). Try selecting less."],
  ["session.skipBack", "Skip back 10s"],
];

// Region-specific wording: [locale, key, text the key must contain].
const REGIONAL: [string, string, string][] = [
  ["en-GB", "titleBar.minimize", "Minimise"],
  ["en-GB", "titleBar.maximize", "Maximise"],
  ["en-CA", "titleBar.minimize", "Minimise"],
  ["en-CA", "titleBar.maximize", "Maximise"],
  ["en-GB", "dashboard.noSharedFoldersDescription", "Folders shared with you will appear here."],
  ["en-CA", "dashboard.noSharedFoldersDescription", "Folders shared with you will appear here."],
  ["en-GB", "editor.insertMath", "maths"],
  ["en-GB", "editor.editMath", "maths"],
  ["en-CA", "editor.insertMath", "Insert math"],
  ["en-CA", "editor.editMath", "Edit math"],
  ["en-GB", "dashboard.sharedFolders", "Shared folders"],
  ["en-CA", "dashboard.sharedFolders", "Shared with me"],
  ["en-GB", "folder.createDescription", "Organise"],
  ["en-CA", "folder.createDescription", "Organize"],
  ["en-GB", "recording.systemAudioFailedDescription", "carry on"],
  ["en-CA", "recording.systemAudioFailedDescription", "carry on"],
  ["en-GB", "recording.audioWaveformVisualiser", "visualiser"],
  ["en-CA", "recording.audioWaveformVisualiser", "visualiser"],
  ["en-GB", "upload.finalising", "Finalising..."],
  ["en-CA", "upload.finalising", "Finalising..."],
  ["fr-CA", "auth.emailAddress", "courriel"],
  ["fr-CA", "dashboard.upload", "Téléverser"],
  ["fr-CA", "dashboard.status", "État"],
  ["es-ES", "common.searchFailed", "No se ha podido completar la búsqueda"],
  ["es-US", "common.searchFailed", "No se pudo completar la búsqueda"],
  ["es-ES", "session.video", "Vídeo"],
  ["es-US", "session.video", "Video"],
  ["es-ES", "toast.sessionExpired", "ha caducado"],
  ["es-US", "toast.sessionExpired", "expiró"],
];

// Words that British-form sets must not use (American spellings), with the exceptions they keep.
const AMERICAN = /\b(\w*(?:iz(?:e|es|ed|ing|ation|ations|er)|olor\w*|gray\w*|dialog)\b)/gi;
const NOT_AMERICAN = new Set(["size", "sizes", "sized", "resize", "resized", "resizing", "prize", "seize"]);
const KEEPS_AMERICAN: Record<string, Set<string>> = { "en-CA": new Set(["folder.createDescription"]) };

function flatten(node: unknown, prefix = "", out = new Map<string, unknown>()): Map<string, unknown> {
  if (node !== null && typeof node === "object" && !Array.isArray(node)) {
    for (const [key, value] of Object.entries(node)) flatten(value, prefix ? `${prefix}.${key}` : key, out);
  } else {
    out.set(prefix, node);
  }
  return out;
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]!).sort();
}

const reference = flatten(LOCALE_RESOURCES[FALLBACK_LOCALE]?.translation);
const registered = Object.entries(LOCALE_RESOURCES).map(([code, set]) => [code, flatten(set.translation)] as const);

describe("en-US catalogue", () => {
  it("has the groups in order with their key counts, 1,499 keys in all", () => {
    expect(Object.keys(LOCALE_RESOURCES["en-US"]!.translation)).toEqual(GROUPS.map(([group]) => group));
    const counts = new Map<string, number>();
    for (const key of reference.keys()) {
      const group = key.split(".")[0]!;
      counts.set(group, (counts.get(group) ?? 0) + 1);
    }
    expect([...counts]).toEqual(GROUPS);
    expect(reference.size).toBe(1499);
  });

  it("keeps the fixed texts", () => {
    const wrong = FIXED_EN_US.filter(([key, text]) => reference.get(key) !== text);
    expect(wrong).toEqual([]);
  });

  it("writes every key in the agreed form", () => {
    const bad = [...reference.keys()].filter((key) => {
      const segments = key.split(".");
      if (segments.length < 2 || segments.length > 4) return true;
      const last = segments.at(-1)!.replace(/_(one|other)$/, "");
      const heads = segments.slice(0, -1);
      if (!heads.every((s) => /^[a-z][a-zA-Z0-9]*$/.test(s))) return true;
      if (/^settings\.(textSize_(small|medium|large|x-large)|bulletStyle_(disc|circle|square|dash))$/.test(key))
        return false;
      if (heads.join(".") === "kestrum.phases") return !/^[A-Z][A-Z_]*$/.test(last);
      return !/^[a-z][a-zA-Z0-9]*$/.test(last);
    });
    expect(bad).toEqual([]);
  });

  it("gives every plural a singular and a plural variant", () => {
    const faults: string[] = [];
    for (const key of reference.keys()) {
      const stem = key.replace(/_(one|other)$/, "");
      if (stem === key) continue;
      const hasOne = reference.has(`${stem}_one`);
      const hasBare = reference.has(stem);
      if (!reference.has(`${stem}_other`)) faults.push(`${stem}: no _other`);
      if (hasOne === hasBare) faults.push(`${stem}: needs exactly one of the bare key and _one`);
      if (!placeholders(String(reference.get(key))).includes("count")) faults.push(`${key}: no {{count}}`);
    }
    expect([...new Set(faults)]).toEqual([]);
  });
});

describe("locale files", () => {
  it("registers all eight locales, in the order of the language list", () => {
    expect(LOCALES.map((locale) => locale.code)).toEqual(Object.keys(LOCALE_LABELS));
  });

  it("registers exactly the locale files of this folder, each under a known code and label", async () => {
    const fileCodes = Object.keys(files)
      .map((path) => path.replace(/^\.\/(.*)\.json$/, "$1"))
      .sort();
    expect([FALLBACK_LOCALE, ...ON_DEMAND_LOCALES].sort()).toEqual(fileCodes);
    const fallback = files[`./${FALLBACK_LOCALE}.json`]!.default;
    expect(await loadFallbackResources()).toEqual(fallback);
    // The first page's texts are the fallback's own.
    expect(FIRST_PAGE_RESOURCES).toEqual(pickTexts(fallback, FIRST_PAGE_TEXTS));
    expect(FIRST_PAGE_RESOURCES.titleBar).toEqual(fallback.titleBar);
    expect(FIRST_PAGE_RESOURCES.auth).toEqual({ logIn: "Log in", signUp: "Sign up" });
    expect(LOCALES.map((locale) => locale.code).sort()).toEqual(fileCodes);
    for (const code of fileCodes) {
      expect(Object.keys(LOCALE_LABELS)).toContain(code);
      expect(LOCALES.find((locale) => locale.code === code)?.label).toBe(LOCALE_LABELS[code]);
    }
  });

  it("loads every set but the fallback on demand, each as the file holds it", async () => {
    for (const code of ON_DEMAND_LOCALES) expect(await localeLoader(code)!()).toEqual(files[`./${code}.json`]!.default);
    expect(localeLoader(FALLBACK_LOCALE)).toBeUndefined();
    expect(localeLoader("xx-YY")).toBeUndefined();
  });
});

describe.each(registered)("%s", (code, set) => {
  it("has exactly the en-US keys", () => {
    const missing = [...reference.keys()].filter((key) => !set.has(key));
    const extra = [...set.keys()].filter((key) => !reference.has(key));
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
  });

  it("has one plain, non-empty text per key with the en-US placeholders", () => {
    const faults: string[] = [];
    for (const [key, value] of set) {
      if (typeof value !== "string" || value.trim() === "") {
        faults.push(`${key}: not a text`);
        continue;
      }
      if (/[\r\n]/.test(value)) faults.push(`${key}: line break`);
      if (/<\/?[a-z][^>]*>/i.test(value)) faults.push(`${key}: markup`);
      if (/\$t\(|%[sdif]|\{\d+\}/.test(value)) faults.push(`${key}: reference or format specifier`);
      const stray = value.replace(/\{\{\w+\}\}/g, "");
      if (/\{\{|\}\}/.test(stray)) faults.push(`${key}: broken placeholder`);
      const want = placeholders(String(reference.get(key) ?? ""));
      if (JSON.stringify(placeholders(value)) !== JSON.stringify(want)) faults.push(`${key}: placeholders`);
    }
    expect(faults).toEqual([]);
  });

  it("keeps the product name untranslated", () => {
    const lost = [...reference]
      .filter(([key, text]) => String(text).includes("Corvane") && !String(set.get(key)).includes("Corvane"))
      .map(([key]) => key);
    expect(lost).toEqual([]);
  });

  it.runIf(!ENGLISH.has(code))("is written in its own language, not copied from en-US", () => {
    const same = [...set].filter(([key, text]) => text === reference.get(key)).length;
    expect(same / reference.size).toBeLessThan(0.1);
  });

  it.runIf(code === "en-GB" || code === "en-CA")("uses British spellings", () => {
    const keeps = KEEPS_AMERICAN[code] ?? new Set<string>();
    const found = [...set].flatMap(([key, text]) =>
      keeps.has(key)
        ? []
        : [...String(text).matchAll(AMERICAN)]
            .map((m) => m[1]!)
            .filter((word) => !NOT_AMERICAN.has(word.toLowerCase()))
            .map((word) => `${key}: ${word}`),
    );
    expect(found).toEqual([]);
  });

  it("follows the wording of its region", () => {
    const rows = REGIONAL.filter(([locale]) => locale === code);
    const wrong = rows.filter(([, key, part]) => !String(set.get(key)).includes(part));
    expect(wrong).toEqual([]);
  });
});
