import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installRecordingFakes } from "../test/fakeMedia";
import type { CaptureEngine, CaptureResult, CaptureStartOptions } from "./captureEngine";

const toasts = vi.hoisted(() => [] as [string, string, string | undefined][]);
vi.mock("sonner", () => {
  const at = (kind: string) => (text: string, o?: { id?: string }) => void toasts.push([kind, text, o?.id]);
  return { toast: Object.assign(at("plain"), { success: at("success"), warning: at("warning"), error: at("error") }) };
});
vi.mock("../../notes", () => ({
  NoteEditor: ({ placeholder }: { placeholder: string }) => <div data-testid="note-editor">{placeholder}</div>,
  COLLAB_CURSOR_COLOR: "var(--color-collab-cursor)",
  currentAccessToken: async () => "",
}));

const { ScreenRecordingView, nextElapsedSeconds, clampNotesWidth } = await import("./ScreenRecordingView");

/** An engine whose recorded time the test sets. */
function fakeEngine() {
  let options: CaptureStartOptions | null = null;
  const state = { elapsedMs: 0 };
  const result: CaptureResult = { kind: "blob", blob: new Blob(["x"]), mimeType: "video/webm", durationMs: 0 };
  const engine: CaptureEngine & { options(): CaptureStartOptions } = {
    start: vi.fn(async (o: CaptureStartOptions) => {
      options = o;
      return { ok: true as const, preview: { kind: "stream" as const, stream: {} as MediaStream }, systemLevels: null };
    }),
    pause: vi.fn(),
    resume: vi.fn(),
    finish: vi.fn(async () => result),
    discard: vi.fn(),
    getElapsedMs: vi.fn(async () => state.elapsedMs),
    dispose: vi.fn(),
    options: () => options!,
  };
  return { engine, state, result };
}

function renderView(engine: CaptureEngine, props: Record<string, unknown> = {}) {
  const handlers = {
    onFinish: vi.fn(async () => {}),
    onDiscard: vi.fn(),
    onSessionEnded: vi.fn(),
    onActiveChange: vi.fn(),
    onRecordingChunkAvailable: vi.fn(),
    onLeaveConfirm: vi.fn(),
    onLeaveCancel: vi.fn(),
  };
  render(
    <ScreenRecordingView
      bookmarkCorrelationId="screen-recording-local-1"
      quality="balanced"
      onQualityChange={() => {}}
      onStartSystemAudio={async () => ({ ok: false, message: "none" })}
      onStopSystemAudio={() => {}}
      checkSystemAudioPermission={async () => true}
      onOpenSystemAudioSettings={() => {}}
      leaveConfirmOpen={false}
      engine={engine}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

const settle = () => act(async () => undefined);
const record = async () => {
  fireEvent.click(screen.getByRole("button", { name: "Start recording" }));
  await settle();
};

beforeEach(() => {
  installRecordingFakes();
  toasts.length = 0;
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe("ScreenRecordingView", () => {
  it("keeps elapsed time from going down and clamps the notes width", () => {
    expect(nextElapsedSeconds(12, 11_999)).toBe(12);
    expect(nextElapsedSeconds(12, 14_500)).toBe(14);
    expect(nextElapsedSeconds(12, null)).toBe(13);
    expect(clampNotesWidth(100, 1200)).toBe(258);
    expect(clampNotesWidth(5000, 1200)).toBe(942);
    expect(clampNotesWidth(400, 300)).toBe(258);
  });

  it("warns once at 10,500 s, caps at 10,800 s and resuming past the cap only repeats the cap toast", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { engine, state } = fakeEngine();
    renderView(engine);
    await record();
    state.elapsedMs = 10_500_000;
    await act(async () => void vi.advanceTimersByTime(1000));
    state.elapsedMs = 10_700_000;
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(toasts.filter(([, text]) => text.startsWith("5 minutes remaining"))).toHaveLength(1);
    state.elapsedMs = 10_800_000;
    await act(async () => void vi.advanceTimersByTime(1000));
    const caps = () => toasts.filter(([, , id]) => id === "screen-recording-cap-reached");
    expect(caps()).toHaveLength(1);
    expect(engine.pause).toHaveBeenCalled();
    expect(screen.getByText(/The recording reached the 3 hour limit/)).toBeInTheDocument();
    // Closing the save dialog does not resume a capped recording.
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await settle();
    expect(engine.resume).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Resume recording" }));
    await settle();
    expect(engine.resume).not.toHaveBeenCalled();
    expect(caps()).toHaveLength(2);
  });

  it("ends once when the source ends twice, and a failed save keeps the result for the next one", async () => {
    const { engine, result } = fakeEngine();
    const handlers = renderView(engine);
    await record();
    act(() => {
      engine.options().onEnded();
      engine.options().onEnded();
    });
    await settle();
    expect(handlers.onSessionEnded).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("screen-recording-status")).toHaveTextContent("Screen sharing has ended");
    handlers.onFinish.mockRejectedValueOnce(new Error("offline"));
    const title = screen.getByLabelText("Session title");
    fireEvent.change(title, { target: { value: "Week 3" } });
    fireEvent.click(screen.getByRole("button", { name: "Save recording" }));
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("Could not save your recording");
    fireEvent.click(screen.getByRole("button", { name: "Save recording" }));
    await settle();
    expect(engine.finish).toHaveBeenCalledTimes(1);
    expect(handlers.onFinish).toHaveBeenCalledTimes(2);
    const [savedTitle, savedResult, duration, id] = handlers.onFinish.mock.calls[1] as unknown as [
      string,
      CaptureResult,
      number,
      string,
    ];
    expect([savedTitle, savedResult, id]).toEqual(["Week 3", result, "screen-recording-local-1"]);
    expect(duration).toBe(0);
  });

  it("shows nothing for a cancelled pick and the failed toast for a failed start", async () => {
    const { engine } = fakeEngine();
    vi.mocked(engine.start)
      .mockResolvedValueOnce({ ok: false, failure: { kind: "cancelled" } })
      .mockResolvedValueOnce({ ok: false, failure: { kind: "failed", message: "Invalid capture source id: x" } });
    const handlers = renderView(engine);
    await record();
    expect(toasts).toEqual([]);
    await record();
    expect(toasts).toEqual([["error", "Screen recording could not start", undefined]]);
    expect(handlers.onActiveChange).not.toHaveBeenCalledWith(true);
  });
});
