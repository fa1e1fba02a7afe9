import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "@shell/api";
import { i18n } from "@shell/i18n";

vi.mock("@shell/lib/logger", async () => (await import("./testing/recorders")).loggerModule);
const api = vi.hoisted(() => ({ getActiveKestrumSession: vi.fn() }));
vi.mock("./kestrumsApi", async (real) => ({
  ...(await real<typeof import("./kestrumsApi")>()),
  getActiveKestrumSession: api.getActiveKestrumSession,
}));

import { logs } from "./testing/recorders";
import { ActiveKestrumBanner } from "./ActiveKestrumBanner";
import { PreemptKestrumDialog } from "./KestrumDialogs";
import { deviceErrorText, formatKestrumElapsed } from "./kestrumFormat";
import { KestrumList } from "./KestrumList";
import type { ActiveKestrumSession, Kestrum } from "./kestrumsApi";
import { KestrumStandbyCard, type KestrumStandbyCardProps } from "./KestrumStandbyCard";
import { useActiveKestrumSession } from "./useActiveKestrumSession";
import { kestrum } from "./testing/kestrumFixtures";

const NOW = Date.parse("2025-03-03T12:00:00Z");
const minutesAgo = (m: number) => new Date(NOW - m * 60_000).toISOString();

beforeEach(() => {
  logs.length = 0;
  api.getActiveKestrumSession.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("formatKestrumElapsed", () => {
  it.each([
    [0, "<1 min"],
    [59, "59 min"],
    [60, "1h 0m"],
    [125, "2h 5m"],
  ])("%i minutes read %s", (m, text) => expect(formatKestrumElapsed(m)).toBe(text));
});

describe("deviceErrorText", () => {
  const t = (key: string, values?: Record<string, unknown>) => i18n.t(key, values);
  it.each([
    [null, null, "The Kestrum hit a problem saving your recording (unknown stage)."],
    ["upload", null, "The Kestrum hit a problem saving your recording (upload)."],
    [null, "disk full", "The Kestrum reported a problem (unknown stage): disk full"],
    ["encode", "bad frame", "The Kestrum reported a problem (encode): bad frame"],
  ])("stage %j and message %j read %j", (stage, message, text) =>
    expect(deviceErrorText({ sessionId: "s", stage, message, at: "t" }, t)).toBe(text),
  );
});

describe("KestrumList", () => {
  const mine = { sessionId: "s1", title: "Mine", isMine: true, startedAt: minutesAgo(5) };
  const theirs = { sessionId: "s2", title: "Theirs", isMine: false, startedAt: null };
  const rows: [string, Partial<Kestrum>, string, string, boolean][] = [
    ["offline", { isOnline: false }, "Offline", "error", false],
    ["no devices", { cameras: [], microphones: [] }, "No camera or microphone", "error", false],
    ["no camera", { cameras: [] }, "No camera", "error", false],
    ["no microphone", { microphones: [] }, "No microphone", "error", false],
    ["permission", { microphonePermission: "denied" }, "Needs attention", "error", false],
    ["recording for another", { status: "recording", activeSession: theirs }, "Recording", "warning", false],
    ["paused for me", { status: "paused", activeSession: mine }, "Paused", "warning", true],
    [
      "offline recording for me",
      { isOnline: false, status: "recording", activeSession: mine },
      "Offline",
      "error",
      true,
    ],
    ["free", {}, "Online", "success", false],
  ];
  it.each(rows)("a %s row reads %s with a %s dot; the pill: %s", (_n, over, text, tone, pill) => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"], now: NOW });
    render(<KestrumList kestrums={[kestrum(over)]} loading={false} selectedKestrumId={null} onSelect={() => {}} />);
    const row = screen.getByRole("radio");
    expect(row).toHaveTextContent(text);
    expect(row.querySelector("[data-tone]")).toHaveAttribute("data-tone", tone);
    expect(screen.queryByText("Your session") !== null).toBe(pill);
  });

  it("shows loading and empty states, names by id, and the since line only for a valid start", () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"], now: NOW });
    const { rerender } = render(<KestrumList kestrums={[]} loading selectedKestrumId={null} onSelect={() => {}} />);
    expect(screen.getByRole("status")).toHaveTextContent("Loading devices...");
    rerender(<KestrumList kestrums={[]} loading={false} selectedKestrumId={null} onSelect={() => {}} />);
    expect(screen.getByRole("status")).toHaveTextContent("No Kestrum devices found.");
    const since = (startedAt: string | null, recordingStartedAt: string | null = null) =>
      kestrum({
        id: `k-${startedAt}`,
        name: null,
        status: "recording",
        recordingStartedAt,
        activeSession: { sessionId: "s", title: null, isMine: false, startedAt },
      });
    rerender(
      <KestrumList
        kestrums={[since(minutesAgo(125)), since("garbage"), since(minutesAgo(-10)), since(null)]}
        loading
        selectedKestrumId={null}
        onSelect={() => {}}
      />,
    );
    const texts = screen.getAllByRole("radio").map((r) => r.textContent);
    expect(texts[0]).toContain(`k-${minutesAgo(125)}`);
    expect(texts[0]).toContain("Started 2h 5m ago");
    expect(texts[1]).not.toContain("Started");
    expect(texts[2]).toContain("Started <1 min ago");
    expect(texts[3]).not.toContain("Started");
  });

  it("an unavailable row ignores click, Enter and Space without scrolling; an available one selects", () => {
    const onSelect = vi.fn();
    render(
      <KestrumList
        kestrums={[kestrum({ id: "off", isOnline: false }), kestrum({ id: "on" })]}
        loading={false}
        selectedKestrumId="on"
        onSelect={onSelect}
      />,
    );
    const [off, on] = screen.getAllByRole("radio") as [HTMLElement, HTMLElement];
    expect(off).toHaveAttribute("aria-disabled", "true");
    expect(on).toHaveAttribute("aria-checked", "true");
    fireEvent.click(off);
    fireEvent.keyDown(off, { key: "Enter" });
    const space = fireEvent.keyDown(off, { key: " " });
    expect(space).toBe(false); // default prevented: the page does not scroll
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.keyDown(on, { key: " " });
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ id: "on" }));
  });
});

describe("KestrumStandbyCard", () => {
  const props = (selected: Kestrum | null): KestrumStandbyCardProps => ({
    kestrums: selected ? [selected] : [],
    refreshDisabled: false,
    selectedKestrumId: selected?.id ?? null,
    selectedKestrum: selected,
    streamName: "",
    streamNameLocked: false,
    onRefresh: () => {},
    onProceed: () => {},
    onSelectKestrum: () => {},
    onStreamNameChange: () => {},
  });
  it.each([
    ["nothing selected", null, true, null],
    ["an offline Kestrum", kestrum({ isOnline: false, cameraPermission: "denied" }), true, null],
    ["one without devices", kestrum({ cameras: [], microphones: [] }), true, null],
    ["one with a camera denied", kestrum({ cameraPermission: "denied" }), true, "camera access"],
    ["one with a microphone denied", kestrum({ microphonePermission: "no" }), true, "microphone access"],
    ["a recording one", kestrum({ status: "recording" }), false, null],
    ["a free one", kestrum(), false, null],
  ])("with %s Proceed disabled: %s, alert: %s", (_n, selected, disabled, alert) => {
    render(<KestrumStandbyCard {...props(selected)} />);
    expect(screen.getByRole("button", { name: "Proceed" }).hasAttribute("disabled")).toBe(disabled);
    const shown = screen.queryByRole("alert");
    if (alert) expect(shown).toHaveTextContent(alert);
    else expect(shown).toBeNull();
  });

  it("passes the whole typed title and locks it with a note", async () => {
    const onStreamNameChange = vi.fn();
    const { rerender } = render(<KestrumStandbyCard {...props(kestrum())} onStreamNameChange={onStreamNameChange} />);
    await userEvent.type(screen.getByRole("textbox"), " ");
    expect(onStreamNameChange).toHaveBeenLastCalledWith(" ");
    rerender(<KestrumStandbyCard {...props(kestrum())} streamName="Mine" streamNameLocked />);
    expect(screen.getByRole("textbox")).toBeDisabled();
    expect(screen.getByText(/Resuming your session in progress/)).toBeInTheDocument();
  });
});

describe("PreemptKestrumDialog", () => {
  const base = { onOpenChange: () => {}, recordingStartedAt: null, loading: false, onConfirm: () => {} };
  const confirm = () => screen.getByRole("button", { name: "Stop & take over" });

  it.each([
    [" room 101 ", false],
    ["Room 10", true],
    ["ROOM 101", false],
  ])("typing %j leaves the confirm button disabled: %s", async (typed, disabled) => {
    render(<PreemptKestrumDialog {...base} open kestrumName="Room 101" />);
    await userEvent.type(screen.getByRole("textbox"), typed);
    expect(confirm().hasAttribute("disabled")).toBe(disabled);
  });

  it("clears the input on reopening, asks nothing without a name, and ignores Escape while loading", async () => {
    const onOpenChange = vi.fn();
    const { rerender } = render(<PreemptKestrumDialog {...base} open kestrumName="Room 101" />);
    await userEvent.type(screen.getByRole("textbox"), "Room");
    rerender(<PreemptKestrumDialog {...base} open={false} kestrumName="Room 101" />);
    rerender(<PreemptKestrumDialog {...base} open kestrumName="Room 101" />);
    expect(screen.getByRole("textbox")).toHaveValue("");
    rerender(<PreemptKestrumDialog {...base} open kestrumName={null} onOpenChange={onOpenChange} loading />);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByRole("dialog")).toHaveTextContent(/^.*This Kestrum is currently recording/);
    expect(screen.queryByText(/Started/)).toBeNull();
    await userEvent.keyboard("{Escape}");
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    rerender(<PreemptKestrumDialog {...base} open kestrumName="  " recordingStartedAt={minutesAgo(3)} />);
    expect(confirm()).toBeEnabled();
    expect(screen.getByText(/Recording · Started/)).toBeInTheDocument();
  });
});

describe("ActiveKestrumBanner", () => {
  const session = (over: Partial<ActiveKestrumSession> = {}): ActiveKestrumSession => ({
    sessionId: "s1",
    status: "recording",
    startedAt: minutesAgo(42),
    kestrum: { id: "k1", name: "Room 101" },
    ...over,
  });
  it.each([
    ["a paused one", session({ status: "paused" }), "Room 101 · Paused · Started 42 min ago"],
    ["one without start", session({ startedAt: undefined }), "Room 101 · Recording"],
    ["one without a name", session({ kestrum: { id: "k1", name: null } }), "Kestrum · Recording · Started 42 min ago"],
  ])("%s reads %j", (_n, s, line) => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"], now: NOW });
    render(<ActiveKestrumBanner session={s} onStop={() => {}} onView={() => {}} />);
    expect(screen.getByText(line)).toBeInTheDocument();
  });
});

describe("useActiveKestrumSession", () => {
  const answer = (id: string): ActiveKestrumSession => ({ sessionId: id, status: "recording", kestrum: { id: "k" } });
  let visibility: DocumentVisibilityState = "visible";
  beforeEach(() => {
    visibility = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  });
  const becomeVisible = (state: DocumentVisibilityState) => {
    visibility = state;
    document.dispatchEvent(new Event("visibilitychange"));
  };

  it("polls at once, every 30 s and on becoming visible, never while hidden", async () => {
    api.getActiveKestrumSession.mockResolvedValue(answer("s1"));
    const { result } = renderHook(() => useActiveKestrumSession(true));
    await act(async () => {});
    expect(api.getActiveKestrumSession).toHaveBeenCalledTimes(1);
    expect(result.current.activeKestrumSession?.sessionId).toBe("s1");
    await act(() => vi.advanceTimersByTimeAsync(29_999));
    expect(api.getActiveKestrumSession).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(api.getActiveKestrumSession).toHaveBeenCalledTimes(2);
    act(() => becomeVisible("hidden"));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(api.getActiveKestrumSession).toHaveBeenCalledTimes(2);
    await act(async () => becomeVisible("visible"));
    expect(api.getActiveKestrumSession).toHaveBeenCalledTimes(3);
  });

  it("makes no request when disabled", async () => {
    renderHook(() => useActiveKestrumSession(false));
    await act(() => vi.advanceTimersByTimeAsync(90_000));
    expect(api.getActiveKestrumSession).not.toHaveBeenCalled();
  });

  it("keeps a stopped session away, shows another, and ignores failures silently", async () => {
    api.getActiveKestrumSession.mockResolvedValue(answer("s1"));
    const { result } = renderHook(() => useActiveKestrumSession(true));
    await act(async () => {});
    act(() => result.current.markKestrumSessionStopped("s1"));
    expect(result.current.activeKestrumSession).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(result.current.activeKestrumSession).toBeNull();
    api.getActiveKestrumSession.mockResolvedValue(null);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(result.current.activeKestrumSession).toBeNull();
    api.getActiveKestrumSession.mockResolvedValue(answer("s2"));
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(result.current.activeKestrumSession?.sessionId).toBe("s2");
    api.getActiveKestrumSession.mockRejectedValue(new ApiError(403, null));
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(result.current.activeKestrumSession?.sessionId).toBe("s2");
    expect(logs).toEqual([]);
  });
});
