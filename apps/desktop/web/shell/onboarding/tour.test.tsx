import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import "@shell/i18n";
import {
  ONBOARDING_OFFERED_KEY,
  registerCleanup,
  runTourCleanups,
  useOnboardingStore,
} from "@shell/stores/onboardingStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { registerFakeRecording } from "@shell/test/fakeAreas";
import {
  MODULE_TOUR_STEPS,
  mainTourSteps,
  moduleTourFor,
  moduleTourSteps,
  routeMatches,
  tourSteps,
  type TourConditions,
} from "./tourSteps";
import { OnboardingTour } from "./OnboardingTour";
import { arrowPosition, tooltipPosition } from "./TourOverlay";
import { useSignedInTour, type SignedInTourInputs } from "./useSignedInTour";

const warnings = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug() {}, info() {}, warn: (m: string) => warnings.push(m), error() {} }),
}));

const useRecordingActivityStore = registerFakeRecording();

const none: TourConditions = { hasFolders: false, hasSharedFolders: false };
const both: TourConditions = { hasFolders: true, hasSharedFolders: true };

beforeEach(() => {
  localStorage.clear();
  warnings.length = 0;
  useOnboardingStore.getState().clear();
  useUiPreferencesStore.getState().reset();
  useRecordingActivityStore.getState().deactivate();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("step lists", () => {
  it.each<[TourConditions, number, string[]]>([
    [none, 28, []],
    [{ hasFolders: true, hasSharedFolders: false }, 29, ["folders-section"]],
    [both, 30, ["folders-section", "shared-folders-section"]],
  ])("the main tour with %j has %d steps", (conditions, count, conditional) => {
    const steps = mainTourSteps(conditions);
    expect(steps).toHaveLength(count);
    expect(steps[0]!.id).toBe("welcome");
    expect(steps.at(-1)!.id).toBe("outro-finish");
    expect(steps.filter((s) => s.condition).map((s) => s.id)).toEqual(conditional);
  });

  it("every step names its keys and its target the way the pages mark them", () => {
    for (const step of [...tourSteps, ...Object.values(MODULE_TOUR_STEPS).flat()]) {
      expect(step.target === "body" || /^\[data-tour='[a-z-]+'\]$/.test(step.target)).toBe(true);
      expect(step.bodyKey).toBe(
        step.titleKey === "welcome.title" ? "welcome.body" : step.titleKey.replace(/Title$/, "Body"),
      );
    }
    expect(tourSteps.filter((s) => s.advanceOn).map((s) => [s.id, s.advanceOn])).toEqual([
      ["record-button", "route-change"],
      ["recording-start", "recording-started"],
      ["recording-discard", "recording-discard-confirm-opened"],
      ["recording-discard-confirm", "recording-discarded"],
      ["upload-button", "route-change"],
      ["upload-back-home", "route-change"],
      ["new-folder-button", "folder-dialog-opened"],
      ["settings-open", "settings-opened"],
      ["settings-close", "settings-closed"],
    ]);
  });

  it.each<[string, TourConditions, string[]]>([
    ["/archive", none, ["module-intro", "archive-intro", "archive-view-toggle", "archive-search"]],
    [
      "settings",
      none,
      [
        "module-intro",
        ...["account", "support", "customisation", "shortcuts", "whats-new"].map((t) => `settings-module-${t}`),
      ],
    ],
    ["/record", none, ["module-intro", "recording-controls"]],
    ["/upload", none, ["module-intro", "upload-intro"]],
    [
      "/dashboard",
      none,
      [
        "module-intro",
        "sidebar-overview",
        "sidebar-home",
        "sidebar-archive",
        "sidebar-settings",
        "sidebar-sign-out",
        "sessions-table",
        "search-input",
      ],
    ],
    [
      "/dashboard",
      both,
      [
        "module-intro",
        "sidebar-overview",
        "sidebar-home",
        "sidebar-archive",
        "sidebar-settings",
        "sidebar-sign-out",
        "sessions-table",
        "search-input",
        "folders-section",
        "shared-folders-section",
      ],
    ],
    ["/profile", none, []],
  ])("the page tour %s with %j", (key, conditions, ids) => {
    expect(moduleTourSteps(key, conditions).map((s) => s.id)).toEqual(ids);
  });

  it.each<[string, string | null]>([
    ["/dashboard", "/dashboard"],
    ["/archive", "/archive"],
    ["/session/abc", "/session/$sessionId"],
    ["/record", "/record"],
    ["/upload", "/upload"],
    ["/recovery", null],
    ["/profile", null],
    ["/screen-record", null],
    ["/session/abc/def", null],
    ["/session", null],
    ["settings", null],
  ])("the page tour for %s is %j", (path, key) => {
    expect(moduleTourFor(path)).toBe(key);
  });

  it.each<[string | undefined, string, boolean]>([
    [undefined, "/anything", true],
    ["/dashboard", "/dashboard", true],
    ["/dashboard", "/dashboard/", false],
    ["/session/$sessionId", "/session/abc", true],
    ["/session/$sessionId", "/session/", true],
    ["/session/$sessionId", "/session/abc/def", false],
    ["/session/$sessionId", "/folder/abc", false],
    ["/captioner/$sessionId/review", "/captioner/x/review", true],
    ["/captioner/$sessionId/review", "/captioner/x/edit", false],
  ])("routeMatches(%j, %j) is %s", (pattern, path, matches) => {
    expect(routeMatches(pattern, path)).toBe(matches);
  });
});

describe("placing the tooltip", () => {
  const viewport = { width: 1000, height: 800 };
  const tip = { width: 300, height: 200 };
  const spot = { top: 100, left: 100, width: 100, height: 40 };

  it.each<[string, Parameters<typeof tooltipPosition>[0], typeof spot | null, { top: number; left: number }]>([
    ["centred", "center", spot, { top: 300, left: 350 }],
    ["without a lit box", "right", null, { top: 300, left: 350 }],
    ["right of the box", "right", spot, { top: 20, left: 214 }],
    ["below the box", "bottom", spot, { top: 154, left: 8 }],
    ["above a box at the top flips below", "top", spot, { top: 154, left: 8 }],
    ["right of a box at the right edge flips left", "right", { ...spot, left: 800 }, { top: 20, left: 486 }],
    ["below a box at the bottom flips above", "bottom", { ...spot, top: 700 }, { top: 486, left: 8 }],
  ])("%s", (_what, placement, box, expected) => {
    expect(tooltipPosition(placement, box, tip, viewport)).toEqual(expected);
  });

  it("points the arrow at the box from the side that faces it", () => {
    expect(arrowPosition(spot, { top: 20, left: 214, ...tip })).toEqual({ left: 208, top: 114 });
    expect(arrowPosition(spot, { top: 154, left: 8, ...tip })).toEqual({ top: 148, left: 144 });
    expect(arrowPosition(spot, { top: 100, left: 100, ...tip })).toBeNull();
  });
});

describe("the tour store", () => {
  const persisted = () => JSON.parse(localStorage.getItem("cv-onboarding") ?? "null")?.state;

  it("skipping the main tour stores completed; a page tour ending leaves it; replay starts again at the first step", () => {
    const s = useOnboardingStore.getState;
    s().autoStart();
    s().advance();
    s().advance();
    s().back();
    s().back();
    s().back();
    expect(s().stepIndex).toBe(0);
    s().advance();
    s().finish();
    expect(s()).toMatchObject({ running: false, completed: true, stepIndex: 0 });
    expect(persisted()).toEqual({ completed: true });
    s().startModule("/archive");
    s().advance();
    s().stop();
    expect(s()).toMatchObject({ running: false, completed: true, moduleRoute: null });
    s().reset();
    expect(s()).toMatchObject({ running: true, completed: false, stepIndex: 0, moduleRoute: null });
    expect(persisted()).toEqual({ completed: false });
  });

  it("a signalled event counts each time; starting a tour forgets earlier ones", () => {
    const s = useOnboardingStore.getState;
    s().signalEvent("folder-dialog-opened");
    s().signalEvent("folder-dialog-opened");
    expect(s()).toMatchObject({ lastEventName: "folder-dialog-opened", lastEventId: 2 });
    s().autoStart();
    expect(s()).toMatchObject({ lastEventName: null, lastEventId: 0 });
  });

  it("clean-ups run once, in order, past one that throws; a withdrawn one does not run", () => {
    const ran: string[] = [];
    registerCleanup(() => ran.push("a"));
    registerCleanup(() => {
      throw new Error("broken");
    });
    const withdraw = registerCleanup(() => ran.push("withdrawn"));
    registerCleanup(() => ran.push("c"));
    withdraw();
    useOnboardingStore.getState().stop();
    runTourCleanups();
    expect(ran).toEqual(["a", "c"]);
  });
});

describe("OnboardingTour", () => {
  function Harness(props: {
    pathname?: string;
    moduleRoute?: string | null;
    conditions?: TourConditions;
    children?: React.ReactNode;
  }) {
    const { running, stepIndex } = useOnboardingStore();
    const s = useOnboardingStore.getState();
    return (
      <>
        <main id={MAIN_CONTENT_ID} tabIndex={-1}>
          {props.children}
        </main>
        <OnboardingTour
          run={running}
          stepIndex={stepIndex}
          pathname={props.pathname ?? "/dashboard"}
          moduleRoute={props.moduleRoute ?? null}
          conditions={props.conditions ?? none}
          onFinish={() => (s.moduleRoute ? s.stop() : s.finish())}
          onBack={s.back}
          onAdvance={s.advance}
        />
      </>
    );
  }
  const page = (
    <>
      <nav data-tour="sidebar">
        <button data-tour="sidebar-home">Home</button>
      </nav>
      <div data-tour="record-button">
        <button>Record</button>
      </div>
      <div draggable data-testid="draggable">
        drag me
      </div>
    </>
  );

  it("shows the progress and texts of each step, takes the focus, goes on and back", async () => {
    render(<Harness>{page}</Harness>);
    act(() => useOnboardingStore.getState().autoStart());
    const tip = await screen.findByRole("dialog", { name: "Welcome to Corvane" });
    expect(tip).toHaveTextContent("Step 1 of 28");
    expect(document.activeElement).toBe(tip);
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuemax", "28");
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
    expect(document.body).toHaveAttribute("data-tour-active", "true");
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(await screen.findByRole("dialog", { name: "Your sidebar" })).toHaveTextContent("Step 2 of 28");
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(await screen.findByRole("dialog", { name: "Welcome to Corvane" })).toBeInTheDocument();
  });

  it("blocks presses on the page and dragging; Escape ends the tour and gives the main content the focus", async () => {
    render(<Harness>{page}</Harness>);
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 2 }));
    await screen.findByRole("dialog", { name: "Home" });
    expect(screen.getByTestId("tour-spotlight")).toBeInTheDocument();
    const pressed = vi.fn();
    document.addEventListener("click", pressed);
    fireEvent.click(screen.getByTestId("tour-blocker"));
    expect(pressed).not.toHaveBeenCalled();
    document.removeEventListener("click", pressed);
    expect(useOnboardingStore.getState().running).toBe(true);
    const drag = new Event("dragstart", { bubbles: true, cancelable: true });
    screen.getByTestId("draggable").dispatchEvent(drag);
    expect(drag.defaultPrevented).toBe(true);

    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: true });
    expect(screen.queryByTestId("tour-overlay")).toBeNull();
    expect(document.body).not.toHaveAttribute("data-tour-active");
    await vi.waitFor(() => expect(document.activeElement?.id).toBe(MAIN_CONTENT_ID));
  });

  it("a step that waits for an action says so and gives its target the keyboard after 400 ms", async () => {
    vi.useFakeTimers();
    render(<Harness>{page}</Harness>);
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 8 }));
    expect(screen.getByRole("dialog", { name: "Start a recording" })).toHaveTextContent("Try it to continue");
    expect(screen.queryByRole("button", { name: "Next" })).toBeNull();
    const record = screen.getByRole("button", { name: "Record" });
    act(() => vi.advanceTimersByTime(399));
    expect(document.activeElement).not.toBe(record);
    act(() => vi.advanceTimersByTime(1));
    expect(document.activeElement).toBe(record);
  });

  it("a target missing for 1 s ends the tour as completed, with a warning; a late one is still found", async () => {
    vi.useFakeTimers();
    const view = render(<Harness>{page}</Harness>);
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 6 }));
    act(() => vi.advanceTimersByTime(500));
    expect(useOnboardingStore.getState().running).toBe(true);
    view.rerender(
      <Harness>
        {page}
        <table data-tour="sessions-table" />
      </Harness>,
    );
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.getByRole("dialog", { name: "Your sessions" })).toBeInTheDocument();
    act(() => useOnboardingStore.setState({ stepIndex: 7 }));
    act(() => vi.advanceTimersByTime(999));
    expect(useOnboardingStore.getState().running).toBe(true);
    act(() => vi.advanceTimersByTime(200));
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: true });
    expect(warnings).toEqual(["Tour target not found at step 7 - ending tour to avoid a stuck overlay."]);
  });

  it("a hidden target counts as missing", async () => {
    vi.useFakeTimers();
    render(
      <Harness>
        <div style={{ display: "none" }}>
          <nav data-tour="sidebar" />
        </div>
      </Harness>,
    );
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 1 }));
    act(() => vi.advanceTimersByTime(1100));
    expect(useOnboardingStore.getState().running).toBe(false);
  });

  it("a step of another page waits hidden until the user is back", async () => {
    const view = render(<Harness pathname="/upload">{page}</Harness>);
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 0 }));
    expect(screen.queryByTestId("tour-overlay")).toBeNull();
    expect(document.body).toHaveAttribute("data-tour-active", "true");
    view.rerender(<Harness pathname="/dashboard">{page}</Harness>);
    expect(await screen.findByRole("dialog", { name: "Welcome to Corvane" })).toBeInTheDocument();
  });

  it("skipping or finishing a page tour leaves completed alone; finishing the main tour stores it", async () => {
    const view = render(
      <Harness moduleRoute="/upload" pathname="/upload">
        <div data-tour="upload-drop-zone" />
      </Harness>,
    );
    act(() => useOnboardingStore.getState().startModule("/upload"));
    expect(await screen.findByRole("dialog", { name: "Quick tour" })).toHaveTextContent("Step 1 of 2");
    fireEvent.click(screen.getByRole("button", { name: "Skip tour" }));
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: false });
    act(() => useOnboardingStore.getState().startModule("/upload"));
    fireEvent.click(await screen.findByRole("button", { name: "Next" }));
    fireEvent.click(await screen.findByRole("button", { name: "Finish tour" }));
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: false });

    view.rerender(<Harness>{page}</Harness>);
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 27 }));
    expect(await screen.findByRole("dialog", { name: "You're all set" })).toHaveTextContent("Step 28 of 28");
    fireEvent.click(screen.getByRole("button", { name: "Finish tour" }));
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: true });
  });
});

describe("the signed-in frame's side", () => {
  const inputs = (over: Partial<SignedInTourInputs> = {}): SignedInTourInputs => ({
    pathname: "/dashboard",
    userId: "u1",
    noteTakerMode: false,
    backgroundRecording: false,
    createFolderOpen: false,
    closeCreateFolder: () => {},
    goToDashboard: () => {},
    ...over,
  });

  it("offers the tour 800 ms into the first dashboard visit, once; leaving earlier cancels the offer", () => {
    vi.useFakeTimers();
    const hook = renderHook((p: SignedInTourInputs) => useSignedInTour(p), { initialProps: inputs() });
    act(() => vi.advanceTimersByTime(700));
    hook.rerender(inputs({ pathname: "/archive" }));
    act(() => vi.advanceTimersByTime(2000));
    expect(useOnboardingStore.getState().running).toBe(false);
    expect(localStorage.getItem(ONBOARDING_OFFERED_KEY)).toBeNull();
    hook.rerender(inputs());
    act(() => vi.advanceTimersByTime(799));
    expect(useOnboardingStore.getState().running).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(useOnboardingStore.getState().running).toBe(true);
    expect(localStorage.getItem(ONBOARDING_OFFERED_KEY)).toBe("1");
    act(() => useOnboardingStore.getState().stop());
    hook.rerender(inputs({ pathname: "/archive" }));
    hook.rerender(inputs());
    act(() => vi.advanceTimersByTime(2000));
    expect(useOnboardingStore.getState().running).toBe(false);
  });

  it.each<[string, Partial<SignedInTourInputs>, () => void]>([
    ["note-taker mode", { noteTakerMode: true }, () => {}],
    ["a background recording", { backgroundRecording: true }, () => {}],
    ["a completed tour", {}, () => useOnboardingStore.setState({ completed: true })],
  ])("no offer in %s", (_what, over, prepare) => {
    vi.useFakeTimers();
    prepare();
    renderHook(() => useSignedInTour(inputs(over)));
    act(() => vi.advanceTimersByTime(2000));
    expect(useOnboardingStore.getState().running).toBe(false);
  });

  it("action steps advance on the navigation, the recording, the dialogs and signalled events they wait for", () => {
    const step = () => tourSteps.filter((s) => !s.condition)[useOnboardingStore.getState().stepIndex]!.id;
    const hook = renderHook((p: SignedInTourInputs) => useSignedInTour(p), { initialProps: inputs() });
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 8 }));
    expect(step()).toBe("record-button");
    hook.rerender(inputs({ pathname: "/upload" }));
    expect(step()).toBe("record-button");
    hook.rerender(inputs({ pathname: "/record" }));
    expect(step()).toBe("recording-controls");
    act(() => useOnboardingStore.getState().advance());
    act(() => useRecordingActivityStore.getState().activate("l1"));
    expect(step()).toBe("recording-discard");
    act(() => useOnboardingStore.getState().signalEvent("recording-discard-confirm-opened"));
    expect(step()).toBe("recording-discard-confirm");
    act(() => useRecordingActivityStore.getState().deactivate());
    expect(step()).toBe("upload-button");
    act(() => useOnboardingStore.setState({ stepIndex: 17 }));
    expect(step()).toBe("new-folder-button");
    hook.rerender(inputs({ createFolderOpen: true }));
    expect(step()).toBe("folder-dialog");
    const closeAsked = vi.fn();
    document.addEventListener("cv-tour-close-folder-dialog", closeAsked);
    act(() => hook.result.current.onAdvance());
    document.removeEventListener("cv-tour-close-folder-dialog", closeAsked);
    expect(closeAsked).toHaveBeenCalledTimes(1);
    expect(step()).toBe("settings-open");
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    expect(step()).toBe("settings-account");
    expect(useUiPreferencesStore.getState().settingsTab).toBe("account");
    act(() => useOnboardingStore.getState().advance());
    expect(useUiPreferencesStore.getState().settingsTab).toBe("support");
  });

  it("a step index left past the end of a shorter list ends the tour instead of leaving it stuck", () => {
    renderHook(() => useSignedInTour(inputs()));
    act(() => useOnboardingStore.setState({ running: true, stepIndex: 29 }));
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: true });
    act(() => useOnboardingStore.getState().startModule("/upload"));
    act(() => useOnboardingStore.setState({ stepIndex: 2 }));
    expect(useOnboardingStore.getState()).toMatchObject({ running: false, completed: true, moduleRoute: null });
  });

  it("ending a tour closes the dialogs it opened and leaves a background recording's page", () => {
    const closeCreateFolder = vi.fn();
    const goToDashboard = vi.fn();
    const props = inputs({
      createFolderOpen: true,
      backgroundRecording: true,
      closeCreateFolder,
      goToDashboard,
      pathname: "/record",
    });
    renderHook(() => useSignedInTour(props));
    act(() => useOnboardingStore.getState().startModule("/record"));
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    act(() => useOnboardingStore.getState().stop());
    expect(closeCreateFolder).toHaveBeenCalledTimes(1);
    expect(goToDashboard).toHaveBeenCalledTimes(1);
    expect(useUiPreferencesStore.getState().settingsOpen).toBe(false);
  });
});
