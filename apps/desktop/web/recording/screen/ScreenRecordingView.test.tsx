import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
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

const { ScreenRecordingView, nextElapsedSeconds } = await import("./ScreenRecordingView");
const { clampNotesWidth } = await import("./notesPane");

/** An engine whose recorded time the test sets. */
function fakeEngine() {
  let options: CaptureStartOptions | null = null;
  const state = { elapsedMs: 0 };
  const result: CaptureResult = { media: new Blob(["x"]), mimeType: "video/webm", durationMs: 0 };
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

  it("with a recorder that writes its file: the recording id goes to it, its slices to the page, its levels to the meters", async () => {
    const { engine } = fakeEngine();
    const micLevels = { frequencyBinCount: 128, getByteFrequencyData: vi.fn() };
    vi.mocked(engine.start).mockImplementationOnce(async (o) => {
      (engine as unknown as { options: () => CaptureStartOptions }).options = () => o;
      return { ok: true, preview: { kind: "stream", stream: {} as MediaStream }, systemLevels: null, micLevels };
    });
    const onRecordingFileSlice = vi.fn();
    const previewTrack = { stop: vi.fn() };
    vi.mocked(navigator.mediaDevices.getUserMedia).mockImplementation(
      async () =>
        ({
          getAudioTracks: () => [{ getSettings: () => ({ deviceId: "default" }) }],
          getTracks: () => [previewTrack],
        }) as unknown as MediaStream,
    );
    renderView(engine, { onRecordingFileSlice });
    await waitFor(() =>
      expect(screen.getByTestId("microphone-meter").querySelector("[data-meter]")).toHaveAttribute(
        "data-meter",
        "live",
      ),
    );
    fireEvent.change(screen.getByLabelText("Session name"), { target: { value: "Week 5" } });
    await record();
    const options = engine.options();
    expect(options.recordingId).toBe("screen-recording-local-1");
    const slice = { index: 0, offset: 0, size: 5, wholeBytes: 5, durationMs: 1000 };
    act(() => options.onFileSlice!(slice, "video/webm;codecs=vp8,opus"));
    expect(onRecordingFileSlice).toHaveBeenCalledWith(
      "screen-recording-local-1",
      slice,
      "video/webm;codecs=vp8,opus",
      "Week 5",
    );
    // The recorder opened the microphone itself: the preview's stream is let go.
    expect(previewTrack.stop).toHaveBeenCalled();
    act(() => options.onMicLost("disconnected"));
    expect(toasts.at(-1)?.slice(0, 2)).toEqual(["warning", "Microphone disconnected"]);
    expect(screen.getByTestId("screen-recording-status")).toHaveTextContent("Now recording");
  });

  it("keeps no capture of its own while a recorder that opens the microphone records, even one still opening at the start", async () => {
    const { engine } = fakeEngine();
    const micLevels = { frequencyBinCount: 128, getByteFrequencyData: vi.fn() };
    vi.mocked(engine.start).mockImplementation(async (o) => {
      (engine as unknown as { options: () => CaptureStartOptions }).options = () => o;
      return { ok: true, preview: { kind: "stream", stream: {} as MediaStream }, systemLevels: null, micLevels };
    });
    const late = { stop: vi.fn() };
    let open: (s: MediaStream) => void = () => {};
    const getUserMedia = vi.mocked(navigator.mediaDevices.getUserMedia);
    const granted = {
      getAudioTracks: () => [{ getSettings: () => ({ deviceId: "default" }) }],
      getTracks: () => [{ stop: vi.fn() }],
    } as unknown as MediaStream;
    // The device list's own ask answers; the meter's capture is still opening.
    getUserMedia.mockImplementation(async (c) =>
      (c?.audio as MediaTrackConstraints | true) === true ? granted : new Promise((resolve) => (open = resolve)),
    );
    renderView(engine);
    await waitFor(() => expect(getUserMedia).toHaveBeenCalledTimes(2));
    await record();
    // The meter's capture arrives after the recorder started: closed at once, the recorder's levels kept.
    await act(async () => open({ getAudioTracks: () => [], getTracks: () => [late] } as unknown as MediaStream));
    expect(late.stop).toHaveBeenCalled();
    expect(screen.getByTestId("microphone-meter").querySelector("[data-meter]")).toHaveAttribute("data-meter", "live");
    fireEvent.click(screen.getByRole("button", { name: "Pause recording" }));
    fireEvent.click(screen.getByRole("button", { name: "Resume recording" }));
    await settle();
    expect(getUserMedia).toHaveBeenCalledTimes(2);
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

/** A window of this width as media queries see it. */
function viewport(width: number) {
  window.matchMedia = (query: string) => {
    const max = /\(max-width: (\d+)px\)/.exec(query);
    return {
      matches: max ? width <= Number(max[1]) : false,
      media: query,
      onchange: null,
      addEventListener: () => {},
      removeEventListener: () => {},
      addListener: () => {},
      removeListener: () => {},
      dispatchEvent: () => false,
    } as MediaQueryList;
  };
}

/** Gives an element a layout size and an on-screen rectangle. */
function layout(element: Element, box: { x: number; y: number; width: number; height: number }) {
  Object.defineProperty(element, "offsetWidth", { configurable: true, value: box.width });
  Object.defineProperty(element, "offsetHeight", { configurable: true, value: box.height });
  element.getBoundingClientRect = () => DOMRect.fromRect(box);
}

const separator = () => screen.getByRole("separator", { name: "Resize notes panel" });
const openNotes = (viewWidth = 1200) => {
  layout(screen.getByTestId("screen-recording-view"), { x: 0, y: 0, width: viewWidth, height: 800 });
  fireEvent.click(screen.getByRole("button", { name: "Show session notes" }));
};

describe("the notes pane", () => {
  it.each([
    ["a little to the left widens it", 700, 420],
    ["to the right narrows it", 850, 270],
    ["far left stops at the view less the minimum", -5000, 942],
    ["far right stops at the minimum", 5000, 258],
  ])("dragging the separator %s", (_name, toX, width) => {
    renderView(fakeEngine().engine);
    openNotes();
    expect(separator()).toHaveAttribute("aria-valuenow", "320");
    fireEvent.mouseDown(separator(), { button: 0, clientX: 800 });
    fireEvent.mouseMove(document, { clientX: 790 });
    fireEvent.mouseMove(document, { clientX: toX });
    expect(separator()).toHaveAttribute("aria-valuenow", String(width));
    expect(screen.getByRole("complementary")).toHaveStyle({ width: `${width}px` });
    expect(document.body.style.userSelect).toBe("none");
    fireEvent.mouseUp(document);
    fireEvent.mouseMove(document, { clientX: 0 });
    expect(separator()).toHaveAttribute("aria-valuenow", String(width));
    expect(document.body.style.userSelect).toBe("");
  });

  it("a right-button press and an unmount mid-drag leave the width and the page alone", () => {
    renderView(fakeEngine().engine);
    openNotes();
    fireEvent.mouseDown(separator(), { button: 2, clientX: 800 });
    fireEvent.mouseMove(document, { clientX: 600 });
    expect(separator()).toHaveAttribute("aria-valuenow", "320");
    fireEvent.mouseDown(separator(), { button: 0, clientX: 800 });
    cleanup();
    expect(document.body.style.userSelect).toBe("");
    expect(document.body.style.cursor).toBe("");
  });

  it.each<[string, Partial<KeyboardEvent>, number, number]>([
    ["ArrowLeft", {}, 320, 336],
    ["ArrowUp", {}, 320, 336],
    ["ArrowRight", {}, 320, 304],
    ["ArrowDown", {}, 320, 304],
    ["PageUp", {}, 320, 416],
    ["PageDown", {}, 320, 258],
    ["Home", {}, 320, 258],
    ["End", {}, 320, 942],
    ["ArrowLeft", { ctrlKey: true }, 320, 320],
    ["End", { altKey: true }, 320, 320],
    ["Home", { metaKey: true }, 320, 320],
  ])("%s %j on the separator: %i → %i", (key, mods, from, to) => {
    renderView(fakeEngine().engine);
    openNotes();
    expect(separator()).toHaveAttribute("aria-valuenow", String(from));
    fireEvent.keyDown(separator(), { key, ...mods });
    expect(separator()).toHaveAttribute("aria-valuenow", String(to));
    expect(separator()).toHaveAttribute("aria-valuetext", `${to} pixels wide`);
  });

  it("a view that narrows pulls the pane back to its new maximum", () => {
    let report: ResizeObserverCallback = () => {};
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(callback: ResizeObserverCallback) {
          report = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    try {
      renderView(fakeEngine().engine);
      openNotes();
      fireEvent.keyDown(separator(), { key: "End" });
      expect(separator()).toHaveAttribute("aria-valuenow", "942");
      act(() => report([{ contentRect: { width: 700, height: 800 } } as ResizeObserverEntry], {} as ResizeObserver));
      expect(separator()).toHaveAttribute("aria-valuenow", "442");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("the floating toolbar", () => {
  const original = window.matchMedia;
  afterEach(() => {
    window.matchMedia = original;
  });

  it.each([
    [801, "idle", "Start recording"],
    [800, "idle", ""],
    [801, "active", "Finish recording"],
    [800, "active", ""],
    [400, "active", ""],
  ])("at %i px wide the %s main button shows %j", async (width, when, text) => {
    viewport(width);
    renderView(fakeEngine().engine);
    if (when === "active") await record();
    const name = when === "active" ? "Finish recording" : "Start recording";
    expect(screen.getByRole("button", { name })).toHaveTextContent(new RegExp(`^${text}$`));
  });

  it.each([
    [801, "Save and finish"],
    [800, "Finish recording"],
  ])("at %i px the finish button's tooltip reads %j", async (width, tip) => {
    viewport(width);
    renderView(fakeEngine().engine);
    await record();
    act(() => screen.getByRole("button", { name: "Finish recording" }).focus());
    // Tooltips are hidden from assistive technology: found by their slot.
    await waitFor(() => expect(document.querySelector("[data-slot=tooltip-content]")).toHaveTextContent(tip));
  });

  it("nudges in 8 px steps from where it was drawn, shows its arrows in nudge mode and ignores typing", async () => {
    renderView(fakeEngine().engine);
    const bar = screen.getByRole("toolbar", { name: "Recording controls" });
    layout(bar.parentElement!, { x: 100, y: 50, width: 1000, height: 700 });
    layout(bar, { x: 400, y: 600, width: 400, height: 48 });
    const grip = screen.getByRole("button", { name: "Move toolbar" });
    expect(grip).toHaveAttribute("aria-pressed", "false");
    expect(screen.queryByRole("button", { name: "Move toolbar right" })).toBeNull();

    fireEvent.keyDown(document.body, { key: "ArrowRight", ctrlKey: true });
    expect(bar).toHaveStyle({ left: "308px", top: "550px" });
    expect(screen.getByRole("button", { name: "Stop moving toolbar" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.keyDown(document.body, { key: "ArrowDown" });
    fireEvent.click(screen.getByRole("button", { name: "Move toolbar up" }));
    fireEvent.click(screen.getByRole("button", { name: "Move toolbar left" }));
    expect(bar).toHaveStyle({ left: "300px", top: "550px" });

    // Arrows typed in the title move nothing, even in nudge mode.
    fireEvent.keyDown(screen.getByLabelText("Session name"), { key: "ArrowRight" });
    expect(bar).toHaveStyle({ left: "300px" });
    // The bar stops at the view's edges.
    for (let i = 0; i < 100; i++) fireEvent.keyDown(document.body, { key: "ArrowDown" });
    expect(bar).toHaveStyle({ top: "652px" });

    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("button", { name: "Move toolbar right" })).toBeNull();
    fireEvent.keyDown(document.body, { key: ";", ctrlKey: true });
    expect(screen.getByRole("button", { name: "Move toolbar right" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Stop moving toolbar" }));
    expect(screen.queryByRole("button", { name: "Move toolbar right" })).toBeNull();
  });

  it("sits centred 5 % above the view's bottom until moved", () => {
    renderView(fakeEngine().engine);
    expect(screen.getByRole("toolbar", { name: "Recording controls" })).toHaveStyle({
      left: "50%",
      bottom: "5%",
      transform: "translateX(-50%)",
    });
  });
});
