import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeMediaRecorder, installRecordingFakes } from "../test/fakeMedia";
import { resetBackgroundRecording } from "../background/backgroundRecording";
import { RECORDING_LAYOUT_KEY } from "./recordingLayout";

const toasts = vi.hoisted(() => [] as [string, string][]);
vi.mock("sonner", () => {
  const at = (kind: string) => (text: string) => void toasts.push([kind, text]);
  return { toast: Object.assign(at("plain"), { success: at("success"), warning: at("warning"), error: at("error") }) };
});
vi.mock("../../notes", () => ({
  NoteEditor: ({ placeholder }: { placeholder: string }) => <div data-testid="note-editor">{placeholder}</div>,
  COLLAB_CURSOR_COLOR: "var(--color-collab-cursor)",
  currentAccessToken: async () => "",
}));

const { RecordingView } = await import("./RecordingView");
const { TooltipProvider } = await import("@shell/ui/tooltip");

function renderView(props: Partial<Parameters<typeof RecordingView>[0]> = {}) {
  return render(
    <TooltipProvider>
      <RecordingView
        localSessionId="local-1"
        onFinish={async () => {}}
        onDiscard={() => {}}
        onNavigateHome={() => {}}
        onGetLiveCaptionToken={async () => "token"}
        {...props}
      />
    </TooltipProvider>,
  );
}

const settle = () => act(async () => undefined);

beforeEach(() => {
  installRecordingFakes();
  resetBackgroundRecording();
  toasts.length = 0;
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("RecordingView", () => {
  it("a stored lone captions pane without captions opens with the empty-layout buttons", async () => {
    localStorage.setItem(RECORDING_LAYOUT_KEY, JSON.stringify("captions"));
    renderView({ onGetLiveCaptionToken: undefined, onConvertSlides: async () => "blob:x" });
    await settle();
    expect(screen.getByText("All panels closed")).toBeInTheDocument();
    const empty = document.querySelector("[data-empty-layout]") as HTMLElement;
    expect(
      within(empty)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Personal Notes", "Slides"]);
    fireEvent.click(within(empty).getByRole("button", { name: "Personal Notes" }));
    expect(localStorage.getItem(RECORDING_LAYOUT_KEY)).toBe('"notes"');
    expect(screen.queryByRole("button", { name: "Show captions" })).toBeNull();
  });

  it("the title refuses the 51st character and a title of spaces disables Save", async () => {
    renderView();
    await settle();
    const field = screen.getByRole("textbox", { name: "Session title" });
    fireEvent.change(field, { target: { value: "x".repeat(50) } });
    fireEvent.change(field, { target: { value: "x".repeat(51) } });
    expect((field as HTMLInputElement).value).toHaveLength(50);
    expect(screen.getByTestId("title-count").textContent).toBe("50/50");
    fireEvent.change(field, { target: { value: "   " } });
    act(() => screen.getByRole("button", { name: "Start recording" }).click());
    act(() => screen.getByRole("button", { name: "Finish recording" }).click());
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("3 / 50 characters")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Save" })).toHaveAttribute("aria-disabled", "true");
    expect(within(dialog).getByText("Enter a title to save your recording.")).toBeInTheDocument();
  });

  it("warns at 10,500 s, pauses and opens the save dialog at 10,800 s, and again on resume", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    renderView();
    await settle();
    act(() => screen.getByRole("button", { name: "Start recording" }).click());
    const recorder = FakeMediaRecorder.instances[0]!;
    const start = Date.now();
    const at = (seconds: number) =>
      act(() => {
        vi.setSystemTime(start + seconds * 1000 - 1000);
        vi.advanceTimersByTime(1000);
      });
    at(10_499);
    expect(toasts).toEqual([]);
    at(10_500);
    expect(toasts).toEqual([["warning", "5 minutes remaining before the 3 hour recording limit."]]);
    at(10_700);
    expect(toasts).toHaveLength(1);
    at(10_800);
    expect(recorder.state).toBe("paused");
    expect(screen.getByRole("dialog", { name: "Save session" })).toBeInTheDocument();
    expect(toasts.at(-1)?.[1]).toMatch(/^Maximum recording length of 3 hours reached/);
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    act(() => screen.getByRole("button", { name: "Resume recording" }).click());
    expect(recorder.state).toBe("paused");
    expect(screen.getByRole("dialog", { name: "Save session" })).toBeInTheDocument();
    expect(toasts.filter(([, t]) => t.startsWith("Maximum"))).toHaveLength(2);
  });

  it("captions start only while recording; a refused token ends in the failure toast", async () => {
    renderView({ onGetLiveCaptionToken: () => Promise.reject(new Error("offline")) });
    await settle();
    const start = screen.getByRole("button", { name: "Start captions" });
    expect(start).toHaveAttribute("aria-disabled", "true");
    expect(screen.getAllByText("Start recording to use live captions.").length).toBeGreaterThan(0);
    act(() => screen.getByRole("button", { name: "Start recording" }).click());
    expect(screen.getByText("No captions yet")).toBeInTheDocument();
    await act(async () => screen.getByRole("button", { name: "Start captions" }).click());
    await settle();
    expect(toasts).toContainEqual(["error", "Failed to start live captioning"]);
    expect(screen.getByRole("button", { name: "Start captions" })).not.toHaveAttribute("aria-disabled", "true");
  });
});
