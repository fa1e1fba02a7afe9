import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Announcer, announce } from "@shell/feedback/Announcer";
import { OfflineBanner } from "@shell/feedback/OfflineBanner";
import { ProgressBar } from "@shell/feedback/ProgressBar";
import { PulsingDot, useSteppedPulse } from "@shell/feedback/PulsingDot";
import { RecordingPill, togglePauseBackgroundRecording, type PausableRecorder } from "@shell/feedback/RecordingPill";

const NBSP = "\u00a0";

describe("Announcer", () => {
  it("speaks queued announcements in order once mounted, then directly", () => {
    announce("first");
    announce("urgent", "assertive");
    announce("second");
    const { unmount } = render(<Announcer />);
    expect(screen.getByRole("status")).toHaveTextContent("second");
    expect(screen.getByRole("alert")).toHaveTextContent("urgent");
    act(() => announce("now"));
    expect(screen.getByRole("status").textContent).toBe("now");
    unmount();
    // Unmounted: announcements wait again.
    announce("later");
    render(<Announcer />);
    expect(screen.getByRole("status").textContent).toBe("later");
  });

  it("alternates a trailing no-break space for repeated texts", () => {
    render(<Announcer />);
    const region = screen.getByRole("status");
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      act(() => announce("Saved"));
      seen.push(region.textContent ?? "");
    }
    act(() => announce("Other"));
    seen.push(region.textContent ?? "");
    expect(seen).toEqual(["Saved", `Saved${NBSP}`, "Saved", "Other"]);
    expect(region).toHaveAttribute("aria-atomic", "true");
    expect(screen.getByRole("alert")).toHaveAttribute("aria-live", "assertive");
  });

  it("keeps the two regions apart", () => {
    render(<Announcer />);
    act(() => {
      announce("x", "assertive");
      announce("x");
    });
    expect(screen.getByRole("alert").textContent).toBe("x");
    expect(screen.getByRole("status").textContent).toBe("x");
  });
});

describe("OfflineBanner", () => {
  const setOnline = (online: boolean) => {
    Object.defineProperty(navigator, "onLine", { value: online, configurable: true });
    act(() => {
      window.dispatchEvent(new Event(online ? "online" : "offline"));
    });
  };
  afterEach(() => {
    vi.useRealTimers();
    Object.defineProperty(navigator, "onLine", { value: true, configurable: true });
  });

  const warning = () => screen.queryByText(/You're offline/);
  const notice = () => screen.queryByText("You're back online!");

  it("warns offline, can be dismissed, and shows the reconnected notice for 3 s", () => {
    vi.useFakeTimers();
    render(<OfflineBanner />);
    expect(warning()).toBeNull();
    setOnline(false);
    expect(warning()).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(warning()).toBeNull();
    setOnline(true);
    expect(notice()).not.toBeNull();
    act(() => vi.advanceTimersByTime(2999));
    expect(notice()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(notice()).toBeNull();
    expect(warning()).toBeNull();
  });

  it("going offline within the 3 s replaces the notice, and a fresh 3 s starts on return", () => {
    vi.useFakeTimers();
    render(<OfflineBanner />);
    setOnline(false);
    setOnline(true);
    act(() => vi.advanceTimersByTime(2000));
    setOnline(false);
    expect(notice()).toBeNull();
    expect(warning()).not.toBeNull();
    act(() => vi.advanceTimersByTime(5000));
    expect(warning()).not.toBeNull();
    setOnline(true);
    act(() => vi.advanceTimersByTime(2999));
    expect(notice()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(notice()).toBeNull();
  });

  it("re-reads the flag when the window gains focus", () => {
    render(<OfflineBanner />);
    Object.defineProperty(navigator, "onLine", { value: false, configurable: true });
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(warning()).not.toBeNull();
  });
});

describe("RecordingPill", () => {
  it.each([
    ["recording", "", 59 * 60 + 59, "Untitled recording", "59:59", "Pause recording", "false"],
    ["paused", "Lecture 4", 3600, "Lecture 4", "01:00:00", "Resume recording", "true"],
  ])("while %s", (state, title, seconds, shownTitle, time, toggleName, pressed) => {
    const onToggle = vi.fn();
    const onNavigate = vi.fn();
    render(
      <RecordingPill
        recordingState={state}
        elapsedSeconds={seconds}
        title={title}
        onTogglePause={onToggle}
        onNavigateToRecording={onNavigate}
      />,
    );
    expect(screen.getByText(shownTitle)).toBeInTheDocument();
    expect(screen.getByText(time)).toBeInTheDocument();
    const toggle = screen.getByRole("button", { name: toggleName });
    expect(toggle).toHaveAttribute("aria-pressed", pressed);
    expect(document.querySelector("[data-slot=pulsing-dot]") !== null).toBe(state === "recording");
    fireEvent.click(toggle);
    fireEvent.click(screen.getByRole("button", { name: "Go to recording" }));
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(onNavigate).toHaveBeenCalledTimes(1);
  });

  function recorder(state: string): PausableRecorder & { calls: string[] } {
    const calls: string[] = [];
    return { state, calls, pause: () => calls.push("pause"), resume: () => calls.push("resume") };
  }

  it.each([
    ["no recorder", null, "paused", []],
    ["recording", "recording", "paused", ["pause", "timer.pause"]],
    ["paused", "paused", "recording", ["resume", "timer.resume"]],
    ["already stopped", "inactive", "paused", []],
  ])("toggling pause with %s", (_name, state, answer, calls) => {
    const rec = state === null ? null : recorder(state);
    const timerCalls: string[] = [];
    const result = togglePauseBackgroundRecording(
      { mediaRecorder: rec },
      { pause: () => timerCalls.push("timer.pause"), resume: () => timerCalls.push("timer.resume") },
    );
    expect(result).toBe(answer);
    expect([...(rec?.calls ?? []), ...timerCalls]).toEqual(calls);
  });
});

describe("ProgressBar", () => {
  it.each([
    [42, "42", "42 percent", "Upload"],
    [150, "100", "done", "Upload"],
    [-3, "0", "none", "Upload"],
  ])("with %d percent", (percent, now, text, label) => {
    render(<ProgressBar percent={percent} valueText={text} ariaLabel={label} />);
    const bar = screen.getByRole("progressbar", { name: label });
    expect(bar).toHaveAttribute("aria-valuenow", now);
    expect(bar).toHaveAttribute("aria-valuetext", text);
    expect((bar.firstElementChild as HTMLElement).style.width).toBe(`${now}%`);
  });

  it("without a percent has no value and is named by its value text", () => {
    render(<ProgressBar percent={null} valueText="Preparing" ariaLabel="Upload" />);
    const bar = screen.getByRole("progressbar", { name: "Preparing" });
    expect(bar).not.toHaveAttribute("aria-valuenow");
  });
});

describe("PulsingDot", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it.each([
    { reduced: false, seen: ["", "0.75", "0.5", "0.75", "1", "0.75"] },
    { reduced: true, seen: ["", "", "", "", "", ""] },
  ])("pulses in steps from a timer, reduced motion $reduced", ({ reduced, seen }) => {
    vi.useFakeTimers();
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduced && query.includes("reduce") }));
    const { unmount } = render(<PulsingDot />);
    const dot = document.querySelector<HTMLElement>("[data-slot=pulsing-dot]")!;
    // No CSS animation: it would keep the whole window compositing.
    expect(dot.className).not.toMatch(/animate-/);
    const opacities = [dot.style.opacity];
    for (let i = 1; i < seen.length; i++) {
      act(() => void vi.advanceTimersByTime(500));
      opacities.push(dot.style.opacity);
    }
    expect(opacities).toEqual(seen);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("on a drawing clock steps only in its ticks, at most every step's time, and lets go of it", () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false }));
    const draws = new Set<() => void>();
    const clock = { subscribe: (draw: () => void) => (draws.add(draw), () => void draws.delete(draw)) };
    let now = 0;
    function Dot() {
      const ref = useSteppedPulse<HTMLSpanElement>(true, clock, () => now);
      return <span ref={ref} data-testid="dot" />;
    }
    const { unmount, rerender } = render(<Dot />);
    const dot = screen.getByTestId("dot");
    const seen: string[] = [];
    // Ticks every 200 ms for 2 s, and no timer of its own in between.
    for (let tick = 1; tick <= 10; tick++) {
      now = tick * 200;
      act(() => draws.forEach((draw) => draw()));
      seen.push(dot.style.opacity);
      rerender(<Dot />);
    }
    expect(seen).toEqual(["", "", "0.75", "0.75", "0.75", "0.5", "0.5", "0.5", "0.75", "0.75"]);
    expect(draws.size).toBe(1);
    unmount();
    expect(draws.size).toBe(0);
    expect(dot.style.opacity).toBe("");
  });
});
