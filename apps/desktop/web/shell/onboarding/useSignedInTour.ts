// The signed-in frame's side of the tour: the automatic offer, action steps
// that advance when their action happens, settings tabs, clean-ups, replay.
import { useEffect, useMemo } from "react";
import { ONBOARDING_OFFERED_KEY, registerCleanup, useOnboardingStore } from "@shell/stores/onboardingStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useRecordingActivity } from "@shell/areas/registry";
import { useAreaTourConditions } from "@shell/areas/frame";
import { runningTourSteps, type TourConditions } from "./tourSteps";
import type { OnboardingTourProps } from "./OnboardingTour";

export const TOUR_OFFER_DELAY_MS = 800;
export const CLOSE_FOLDER_DIALOG_EVENT = "cv-tour-close-folder-dialog";

export interface SignedInTourInputs {
  pathname: string;
  userId: string | null;
  noteTakerMode: boolean;
  backgroundRecording: boolean;
  createFolderOpen: boolean;
  closeCreateFolder(): void;
  goToDashboard(): void;
}

function offeredAlready(): boolean {
  try {
    return localStorage.getItem(ONBOARDING_OFFERED_KEY) === "1";
  } catch {
    // Unreadable storage counts as offered: better no tour than one on every visit.
    return true;
  }
}

function markOffered(): void {
  try {
    localStorage.setItem(ONBOARDING_OFFERED_KEY, "1");
  } catch {
    // The tour starts anyway.
  }
}

/** Advances only when the tour still stands at the step the check saw. */
function advanceFrom(index: number): void {
  const s = useOnboardingStore.getState();
  if (s.running && s.stepIndex === index) s.advance();
}

export function useSignedInTour(
  inputs: SignedInTourInputs,
): Omit<OnboardingTourProps, "pathname"> & { startModule(key: string): void; replay(): void } {
  const { pathname, userId, noteTakerMode, backgroundRecording, createFolderOpen, closeCreateFolder, goToDashboard } =
    inputs;
  const { running, completed, stepIndex, moduleRoute, lastEventName, lastEventId } = useOnboardingStore();
  const settingsOpen = useUiPreferencesStore((s) => s.settingsOpen);
  const settingsTab = useUiPreferencesStore((s) => s.settingsTab);
  const activity = useRecordingActivity((s) => (s.isActive ? s.state : "inactive-" + s.state));
  const { hasFolders, hasSharedFolders } = useAreaTourConditions();
  const conditions = useMemo<TourConditions>(() => ({ hasFolders, hasSharedFolders }), [hasFolders, hasSharedFolders]);
  const steps = useMemo(
    () => (running ? runningTourSteps(moduleRoute, conditions) : []),
    [running, moduleRoute, conditions],
  );
  const step = steps[stepIndex];
  const mainTour = running && moduleRoute === null;
  const awaiting = mainTour ? step?.advanceOn : undefined;

  // The automatic offer on the dashboard, once per user of this machine.
  useEffect(() => {
    if (running || completed || pathname !== "/dashboard" || noteTakerMode || backgroundRecording || !userId) return;
    if (offeredAlready()) return;
    const timer = setTimeout(() => {
      markOffered();
      useOnboardingStore.getState().autoStart();
    }, TOUR_OFFER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [running, completed, pathname, userId, noteTakerMode, backgroundRecording]);

  // A step past the end (the list shrank) would leave a running tour with nothing to show.
  useEffect(() => {
    if (running && steps.length > 0 && stepIndex >= steps.length) {
      if (moduleRoute !== null) useOnboardingStore.getState().stop();
      else useOnboardingStore.getState().finish();
    }
  }, [running, steps.length, stepIndex, moduleRoute]);

  useEffect(() => {
    if (awaiting === "route-change" && steps[stepIndex + 1]?.route === pathname) advanceFrom(stepIndex);
  }, [awaiting, pathname, stepIndex, steps]);

  useEffect(() => {
    if (awaiting === "recording-started" && activity === "recording") advanceFrom(stepIndex);
    if (awaiting === "recording-discarded" && activity === "inactive-idle") advanceFrom(stepIndex);
  }, [awaiting, activity, stepIndex]);

  useEffect(() => {
    if (
      (awaiting === "folder-dialog-opened" && createFolderOpen) ||
      (awaiting === "folder-dialog-closed" && !createFolderOpen)
    )
      advanceFrom(stepIndex);
  }, [awaiting, createFolderOpen, stepIndex]);

  useEffect(() => {
    if ((awaiting === "settings-opened" && settingsOpen) || (awaiting === "settings-closed" && !settingsOpen))
      advanceFrom(stepIndex);
  }, [awaiting, settingsOpen, stepIndex]);

  useEffect(() => {
    if (awaiting !== undefined && lastEventName === awaiting) advanceFrom(stepIndex);
  }, [awaiting, lastEventName, lastEventId, stepIndex]);

  // The settings dialog shows the tab the step explains.
  const wantedTab =
    running && (moduleRoute === null || moduleRoute === "settings") && settingsOpen ? step?.settingsTab : undefined;
  useEffect(() => {
    if (wantedTab !== undefined && wantedTab !== settingsTab)
      useUiPreferencesStore.getState().setSettingsOpen(true, wantedTab);
  }, [wantedTab, settingsTab]);

  // What the end of a tour must undo.
  useEffect(() => {
    if (running && createFolderOpen) return registerCleanup(closeCreateFolder);
  }, [running, createFolderOpen, closeCreateFolder]);
  useEffect(() => {
    if (running && settingsOpen) return registerCleanup(() => useUiPreferencesStore.getState().setSettingsOpen(false));
  }, [running, settingsOpen]);
  useEffect(() => {
    if (running && backgroundRecording) return registerCleanup(goToDashboard);
  }, [running, backgroundRecording, goToDashboard]);

  const store = useOnboardingStore.getState;
  return {
    run: running,
    stepIndex,
    moduleRoute,
    conditions,
    onFinish: () => (store().moduleRoute !== null ? store().stop() : store().finish()),
    onBack: () => store().back(),
    onAdvance: () => {
      const s = store();
      const current = runningTourSteps(s.moduleRoute, conditions)[s.stepIndex];
      if (s.moduleRoute === null && current?.id === "folder-dialog")
        document.dispatchEvent(new Event(CLOSE_FOLDER_DIALOG_EVENT));
      s.advance();
    },
    startModule: (key) => store().startModule(key),
    replay: () => {
      useUiPreferencesStore.getState().setSettingsOpen(false);
      if (pathname !== "/dashboard") goToDashboard();
      store().reset();
    },
  };
}
