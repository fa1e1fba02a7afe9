import { describe, expect, it, vi, beforeEach } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { CaptionerControls, formatElapsedTime, startBlockKey, type CaptionerControlsProps } from "./CaptionerControls";
import { EndSessionDialog, LeaveSessionDialog, UploadStatusOverlay, uploadPercent } from "./CaptionerDialogs";

const announce = vi.hoisted(() => vi.fn());
vi.mock("@shell/feedback/Announcer", async (orig) => ({
  ...(await orig<typeof import("@shell/feedback/Announcer")>()),
  announce,
}));

function controls(over: Partial<CaptionerControlsProps> = {}): CaptionerControlsProps {
  return {
    captionState: "idle",
    liveCaptionConnecting: false,
    elapsedSec: 0,
    languageCode: "",
    onLanguageChange: vi.fn(),
    audioInputDevices: [{ deviceId: "mic-1", label: "Desk mic" }],
    selectedInputDeviceId: "mic-1",
    inputDeviceStatus: "ready",
    onInputDeviceChange: vi.fn(),
    onStart: vi.fn(),
    onPause: vi.fn(),
    onResume: vi.fn(),
    onEnd: vi.fn(),
    insertCaptionerTag: vi.fn(),
    guestCount: 0,
    isSessionExpired: false,
    hasExistingContent: false,
    ...over,
  };
}

beforeEach(() => announce.mockClear());

describe("elapsed time", () => {
  it.each([
    [0, "00:00"],
    [59, "00:59"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [45296, "12:34:56"],
  ])("%d s → %s", (s, text) => expect(formatElapsedTime(s)).toBe(text));
});

describe("start blocking", () => {
  it.each<[boolean, boolean, "loading" | "ready" | "unavailable", string | null]>([
    [true, true, "loading", "captioner.startDisabledExpired"],
    [true, true, "ready", "captioner.startDisabledExpired"],
    [true, false, "ready", null],
    [false, true, "loading", "recording.inputDeviceLoading"],
    [false, false, "unavailable", null],
  ])("expired %s, content %s, microphones %s → %s", (isSessionExpired, hasExistingContent, inputDeviceStatus, key) =>
    expect(startBlockKey({ isSessionExpired, hasExistingContent, inputDeviceStatus })).toBe(key),
  );

  it("an expired session with captions holds the start back but keeps it focusable and described", async () => {
    const p = controls({ isSessionExpired: true, hasExistingContent: true });
    render(<CaptionerControls {...p} />);
    const start = screen.getByRole("button", { name: /Start captioning/ });
    expect(start).toHaveAttribute("aria-disabled", "true");
    expect(start).toHaveAccessibleDescription("Cannot start — the scheduled time for this session has passed");
    await userEvent.click(start);
    expect(p.onStart).not.toHaveBeenCalled();
  });

  it("an expired session with empty captions starts", async () => {
    const p = controls({ isSessionExpired: true });
    render(<CaptionerControls {...p} />);
    const start = screen.getByRole("button", { name: /Start captioning/ });
    expect(start).not.toHaveAttribute("aria-disabled");
    expect(document.getElementById("captioner-start-hint")).toHaveTextContent("");
    await userEvent.click(start);
    expect(p.onStart).toHaveBeenCalledTimes(1);
  });
});

describe("controls by state", () => {
  it.each<[CaptionerControlsProps["captionState"], string[], string[]]>([
    ["idle", ["Input device", "Speech language", "Start captioning"], ["Pause", "End session"]],
    ["running", ["Pause", "End session", "Insert captioner tag"], ["Start captioning", "Resume"]],
    ["paused", ["Resume", "End session"], ["Pause", "Insert captioner tag", "Input device"]],
  ])("%s offers %j", (captionState, shown, hidden) => {
    render(<CaptionerControls {...controls({ captionState, elapsedSec: 75, guestCount: 3 })} />);
    const named = (name: string) =>
      [
        ...screen.queryAllByRole("button", { name: new RegExp(name) }),
        ...screen.queryAllByRole("combobox", { name: new RegExp(name) }),
      ].length;
    for (const name of shown) expect(named(name), name).toBe(1);
    for (const name of hidden) expect(named(name), name).toBe(0);
    expect(screen.getByText("3 guest viewing")).toBeInTheDocument();
    if (captionState !== "idle") expect(screen.getByText("01:15")).toBeInTheDocument();
    if (captionState === "paused") expect(screen.getByText("Session paused — audio is preserved")).toBeInTheDocument();
  });

  it("the tag menu lists Speech then Sound; a row inserts its label and the menu stays open", async () => {
    const p = controls({ captionState: "running" });
    render(<CaptionerControls {...p} />);
    await userEvent.click(screen.getByRole("button", { name: "Insert captioner tag" }));
    const groups = screen.getAllByRole("group").map((g) => g.getAttribute("aria-label"));
    expect(groups).toEqual(["Speech", "Sound"]);
    const row = within(screen.getByRole("group", { name: "Speech" })).getByRole("button", { name: /\[inaudible\]/ });
    expect(row).toHaveTextContent("Alt+I");
    await userEvent.click(row);
    expect(p.insertCaptionerTag).toHaveBeenCalledWith("[inaudible]");
    expect(screen.getByRole("group", { name: "Sound" })).toBeInTheDocument();
  });
});

describe("microphone announcement", () => {
  it("is made once per condition, and again after it cleared and came back; never while running", () => {
    const p = controls({ audioInputDevices: [], selectedInputDeviceId: "" });
    const { rerender } = render(<CaptionerControls {...p} />);
    rerender(<CaptionerControls {...p} audioInputDevices={[]} />);
    rerender(<CaptionerControls {...p} audioInputDevices={[]} />);
    expect(announce.mock.calls).toEqual([["No microphone found", "polite"]]);
    rerender(<CaptionerControls {...p} audioInputDevices={[{ deviceId: "m", label: "M" }]} />);
    rerender(<CaptionerControls {...p} audioInputDevices={[]} />);
    expect(announce).toHaveBeenCalledTimes(2);
    rerender(<CaptionerControls {...p} audioInputDevices={[]} inputDeviceStatus="unavailable" />);
    expect(announce).toHaveBeenLastCalledWith("Microphone access blocked", "polite");
    announce.mockClear();
    rerender(<CaptionerControls {...p} audioInputDevices={[]} inputDeviceStatus="loading" />);
    rerender(<CaptionerControls {...p} captionState="running" audioInputDevices={[]} />);
    expect(announce).not.toHaveBeenCalled();
  });
});

describe("upload overlay", () => {
  it.each<[number, number, string, number]>([
    [0, 0, "Starting upload…", 0],
    [0, 3, "Uploading part 1 of 3", 0],
    [2, 3, "Uploading part 3 of 3", 67],
    [3, 3, "Finalizing…", 100],
    [0, 1, "Uploading part 1 of 1", 0],
    [1, 1, "Finalizing…", 100],
  ])("{%d, %d}: %s at %d%%", (current, total, line, percent) => {
    render(<UploadStatusOverlay error={false} uploadProgress={{ current, total }} />);
    expect(screen.getByRole("status", { name: "Uploading your session…" })).toHaveTextContent(line);
    expect(screen.getByTestId("upload-bar").style.width).toBe(`${percent}%`);
    expect(uploadPercent({ current, total })).toBe(percent);
  });

  it.each<[string, { retry: boolean; downloads: boolean }, string[]]>([
    ["retry and downloads", { retry: true, downloads: true }, ["Retry Upload", "Download transcript"]],
    ["downloads only", { retry: false, downloads: true }, ["Download transcript"]],
    ["retry only", { retry: true, downloads: false }, ["Retry Upload"]],
  ])("failure with %s", (_n, o, buttons) => {
    render(
      <UploadStatusOverlay
        error
        uploadProgress={{ current: 1, total: 2 }}
        onRetry={o.retry ? vi.fn() : undefined}
        onDownloadPdf={o.downloads ? vi.fn() : undefined}
        onDownloadDocx={o.downloads ? vi.fn() : undefined}
      />,
    );
    const overlay = screen.getByRole("status", { name: "Upload failed" });
    expect(
      within(overlay)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(buttons);
    expect(screen.queryByTestId("upload-bar")).toBeNull();
  });
});

describe("end and leave dialogs", () => {
  it.each<[boolean, string, string[]]>([
    [
      true,
      "Submit your recording to Vantrel, or download a local copy. You can also continue captioning.",
      ["Submit recording", "Download transcript", "Continue captioning"],
    ],
    [false, "Your transcript is ready to download.", ["Download transcript"]],
  ])("active %s", async (isSessionActive, text, actions) => {
    const onOpenChange = vi.fn();
    const onDownloadPdf = vi.fn();
    render(
      <EndSessionDialog
        open
        onOpenChange={onOpenChange}
        isSessionActive={isSessionActive}
        onSubmit={vi.fn()}
        onDownloadPdf={onDownloadPdf}
        onDownloadDocx={vi.fn()}
      />,
    );
    const dialog = screen.getByRole("dialog", { name: "End session?" });
    expect(dialog).toHaveTextContent(text);
    const names = within(dialog)
      .getAllByRole("button")
      .map((b) => b.textContent)
      .filter((n) => n !== "Close");
    expect(names).toEqual(actions);
    await userEvent.click(within(dialog).getByRole("button", { name: "Download transcript" }));
    await userEvent.click(screen.getByRole("button", { name: "PDF" }));
    expect(onDownloadPdf).toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Word (.docx)" })).toBeInTheDocument();
  });

  it("Escape in the leave confirmation is Stay; Leave anyway proceeds and the dialog stays open", async () => {
    const onCancel = vi.fn();
    const onProceed = vi.fn();
    render(<LeaveSessionDialog open onProceed={onProceed} onCancel={onCancel} />);
    const dialog = screen.getByRole("dialog", { name: "Leave session?" });
    const buttons = within(dialog)
      .getAllByRole("button")
      .map((b) => b.textContent);
    expect(buttons.slice(-2)).toEqual(["Stay", "Leave anyway"]);
    await userEvent.click(screen.getByRole("button", { name: "Leave anyway" }));
    expect(onProceed).toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(onCancel).toHaveBeenCalled();
  });
});
