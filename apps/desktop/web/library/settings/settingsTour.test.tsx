import { act, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ONBOARDING_OFFERED_KEY, useOnboardingStore } from "@shell/stores/onboardingStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useAuthStore } from "@shell/auth/authStore";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { testUser } from "@shell/test/users";
import { OnboardingTour } from "@shell/onboarding/OnboardingTour";
import { TourContext } from "@shell/onboarding/tourContext";
import { mainTourSteps } from "@shell/onboarding/tourSteps";
import { useSignedInTour } from "@shell/onboarding/useSignedInTour";
import SettingsHost from "./SettingsHost";
import { stubViewport } from "./test/settingsProps";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug() {}, info() {}, warn() {}, error() {} }),
}));

// The frame's part of the tour and the settings, as the signed-in layout puts them together.
function Frame() {
  const tour = useSignedInTour({
    pathname: "/dashboard",
    userId: "u1",
    noteTakerMode: false,
    backgroundRecording: false,
    createFolderOpen: false,
    closeCreateFolder: () => {},
    goToDashboard: () => {},
  });
  const open = useUiPreferencesStore((s) => s.settingsOpen);
  return (
    <TourContext.Provider value={{ running: tour.run, startModule: tour.startModule, replay: tour.replay }}>
      <main id={MAIN_CONTENT_ID} tabIndex={-1} />
      <OnboardingTour {...tour} pathname="/dashboard" />
      <SettingsHost
        open={open}
        onOpenChange={(next) => useUiPreferencesStore.getState().setSettingsOpen(next)}
        locked={tour.run}
      />
    </TourContext.Provider>
  );
}

// The tour finds its targets on animation frames; a loaded machine needs longer than the default second.
configure({ asyncUtilTimeout: 15_000 });

const none = { hasFolders: false, hasSharedFolders: false };
const activeTab = () => document.querySelector("[data-tour='settings-dialog'] nav [aria-current=page]");

beforeEach(() => {
  stubViewport(1280);
  useAuthStore.setState({ user: testUser() });
  useOnboardingStore.getState().clear();
  useUiPreferencesStore.getState().reset();
});
afterEach(() => {
  act(() => useOnboardingStore.getState().clear());
  useAuthStore.setState({ user: null });
  localStorage.removeItem(ONBOARDING_OFFERED_KEY);
});

describe("the main tour in the settings", () => {
  it("walks every tab, then waits for the close button, which ends the settings part", async () => {
    const index = mainTourSteps(none).findIndex((s) => s.id === "settings-open");
    render(<Frame />);
    act(() => useOnboardingStore.setState({ running: true, stepIndex: index }));
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    for (const [tab, title] of [
      ["account", "Account"],
      ["support", "Support"],
      ["customisation", "Customization"],
      ["shortcuts", "Keyboard shortcuts"],
      ["whats-new", "Release notes"],
    ]) {
      await screen.findByRole("dialog", { name: title });
      await waitFor(() => expect(activeTab()).toHaveAttribute("data-tour", `settings-tab-${tab}`));
      fireEvent.click(screen.getByRole("button", { name: "Next" }));
    }
    await screen.findByRole("dialog", { name: "Close Settings" });
    // Locked while the tour runs, the close button still closes it.
    fireEvent.pointerDown(document.body);
    expect(useUiPreferencesStore.getState().settingsOpen).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(useUiPreferencesStore.getState().settingsOpen).toBe(false);
    expect(mainTourSteps(none)[useOnboardingStore.getState().stepIndex]?.id).toBe("outro-sign-out");
  });

  it("the settings module from the tour button walks the five tabs; stopping it closes the settings", async () => {
    // Offered on an earlier visit: a loaded machine that takes longer than the
    // offer's delay to reach the button would otherwise see the main tour.
    localStorage.setItem(ONBOARDING_OFFERED_KEY, "1");
    render(<Frame />);
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    fireEvent.click(await screen.findByRole("button", { name: "Show me around this page" }), { detail: 1 });
    await screen.findByRole("dialog", { name: "Quick tour" });
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    await screen.findByRole("dialog", { name: "Account" });
    for (const tab of ["support", "customisation", "shortcuts", "whats-new"]) {
      fireEvent.click(screen.getByRole("button", { name: "Next" }));
      await waitFor(() => expect(activeTab()).toHaveAttribute("data-tour", `settings-tab-${tab}`));
    }
    fireEvent.click(screen.getByRole("button", { name: "Finish tour" }));
    await waitFor(() => expect(useUiPreferencesStore.getState().settingsOpen).toBe(false));
  });
});
