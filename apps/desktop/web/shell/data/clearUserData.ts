// Removes every local trace of the previous user, in a fixed order. The shell
// runs its own steps; each area registers the steps for what it keeps.
import { createLogger } from "@shell/lib/logger";
import { wipeStepsInOrder } from "@shell/areas/registry";
import type { WipeContext, WipeStep } from "@shell/areas/wipeOrder";
import { useNavigationHistoryStore } from "@shell/stores/navigationHistoryStore";
import { useDashboardSearchStore } from "@shell/stores/dashboardSearchStore";
import { SEARCH_HISTORY_LISTS, useSearchHistoryStore } from "@shell/stores/searchHistoryStore";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useReadingVoiceStore } from "@shell/stores/readingVoiceStore";
import { bumpDataEpoch } from "./dataEpoch";
import { pageQueryCache } from "./pageQueryCache";

const log = createLogger("ClearUserData");

const ALWAYS_KEPT = new Set([
  "cv-data-owner",
  "cv-data-owner-salt",
  "cv-wipe-recordings-pending",
  "cv-screen-recording-preferences",
  "cv-session-hint",
  "cv-theme",
  "cv-zoom",
]);

export function isKeptKey(key: string, preserveRecordings: boolean): boolean {
  if (ALWAYS_KEPT.has(key)) return true;
  return preserveRecordings && (key === "cv-upload-recovery" || key.startsWith("cv-bookmarks-"));
}

function sweepLocalStorage({ preserveRecordings }: WipeContext): void {
  const storage = globalThis.localStorage;
  if (!storage) return;
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const k = storage.key(i);
    if (k !== null) keys.push(k);
  }
  for (const k of keys) if (k.startsWith("cv-") && !isKeptKey(k, preserveRecordings)) storage.removeItem(k);
}

/** The steps for what the shell itself keeps. */
export const SHELL_WIPE_STEPS: readonly WipeStep[] = [
  { name: "localStorage (initial sweep)", run: sweepLocalStorage },
  { name: "navigation history", run: () => useNavigationHistoryStore.getState().reset() },
  { name: "dashboard search", run: () => useDashboardSearchStore.getState().clear() },
  {
    name: "search history",
    run: () => {
      const history = useSearchHistoryStore.getState();
      for (const list of SEARCH_HISTORY_LISTS) history.clear(list);
    },
  },
  { name: "onboarding", run: () => useOnboardingStore.getState().clear() },
  { name: "UI preferences", run: () => useUiPreferencesStore.getState().reset() },
  { name: "reading voice", run: () => useReadingVoiceStore.getState().reset() },
  { name: "localStorage (final sweep)", run: sweepLocalStorage },
];

export interface ClearUserDataOptions {
  preserveRecordings?: boolean;
}

/** Runs its synchronous steps to the end; file deletions finish on their own. Answers the steps run, in order. */
export function clearUserData(options: ClearUserDataOptions = {}): string[] {
  const context: WipeContext = { preserveRecordings: options.preserveRecordings ?? false };
  bumpDataEpoch();
  // Every service answer held for the page goes, and so do the loads still running.
  try {
    pageQueryCache.clear();
  } catch (err) {
    log.warn("Failed to clear the query cache", err);
  }
  const ran: string[] = [];
  for (const step of wipeStepsInOrder(SHELL_WIPE_STEPS)) {
    if (step.unlessPreserving && context.preserveRecordings) continue;
    ran.push(step.name);
    try {
      step.run(context);
    } catch (err) {
      log.warn(`Failed to clear ${step.name}`, err);
    }
  }
  return ran;
}
