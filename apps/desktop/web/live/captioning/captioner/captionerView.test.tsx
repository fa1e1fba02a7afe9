import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as Y from "yjs";
import { TourContext } from "@shell/onboarding/tourContext";
import { guestRegistryOf } from "../captionDoc";
import { sendAsGuest } from "../chat";
import { CaptionerView, type CaptionerViewProps } from "./CaptionerView";

function props(over: Partial<CaptionerViewProps> = {}): CaptionerViewProps {
  return {
    guestUrl: "http://x/join/s1",
    ydoc: new Y.Doc(),
    editorRef: { current: null },
    captionPartial: "",
    captionState: "idle",
    liveCaptionConnecting: false,
    isConnected: true,
    analyserNode: null,
    languageCode: "",
    onLanguageChange: vi.fn(),
    audioInputDevices: [{ deviceId: "m", label: "Mic" }],
    selectedInputDeviceId: "m",
    inputDeviceStatus: "ready",
    onInputDeviceChange: vi.fn(),
    isSessionExpired: false,
    hasExistingContent: false,
    onStart: vi.fn(),
    onPause: vi.fn(),
    onResume: vi.fn(),
    onEnd: vi.fn(),
    insertCaptionerTag: vi.fn(),
    showEndModal: false,
    onCloseModal: vi.fn(),
    isSessionActive: false,
    onSubmitSession: vi.fn(),
    isSubmitting: false,
    uploadError: false,
    uploadProgress: { current: 0, total: 0 },
    onRetryUpload: vi.fn(),
    showNavBlocker: false,
    onNavProceed: vi.fn(),
    onNavCancel: vi.fn(),
    onDownloadPdf: vi.fn(),
    onDownloadDocx: vi.fn(),
    ...over,
  };
}

afterEach(() => vi.useRealTimers());

describe("captioner view", () => {
  it("Alt+I in the editor inserts nothing; on a button it asks for the tag; the tour turns the keys off", async () => {
    const p = props({ captionState: "running" });
    const { rerender } = render(<CaptionerView {...p} />);
    const editor = screen.getByLabelText("Caption transcript — editable");
    // The editor focuses itself a timer and a frame after it mounts; until then a
    // focus moved elsewhere would be taken back from under the next key.
    await waitFor(() => expect(editor).toHaveFocus());
    await userEvent.keyboard("{Alt>}i{/Alt}");
    expect(p.insertCaptionerTag).not.toHaveBeenCalled();
    screen.getByRole("button", { name: "Pause" }).focus();
    await userEvent.keyboard("{Alt>}i{/Alt}");
    expect(p.insertCaptionerTag).toHaveBeenCalledWith("[inaudible]");
    // Alt turning the letter into another character still matches by the physical key.
    fireEvent.keyDown(document.activeElement!, { key: "∫", code: "KeyB", altKey: true });
    expect(p.insertCaptionerTag).toHaveBeenLastCalledWith("[noise interruption]");
    const tour = { running: true, startModule: vi.fn(), replay: vi.fn() };
    rerender(
      <TourContext.Provider value={tour}>
        <CaptionerView {...p} />
      </TourContext.Provider>,
    );
    p.insertCaptionerTag = vi.fn();
    await userEvent.keyboard("{Alt>}i{/Alt}");
    expect(p.insertCaptionerTag).not.toHaveBeenCalled();
  });

  it("75.6 s running then paused shows 01:15 and resuming continues from there", () => {
    vi.useFakeTimers();
    const p = props({ captionState: "running" });
    const { rerender } = render(<CaptionerView {...p} />);
    act(() => vi.advanceTimersByTime(75_600));
    rerender(<CaptionerView {...p} captionState="paused" />);
    expect(screen.getByText("01:15")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(10_000));
    expect(screen.getByText("01:15")).toBeInTheDocument();
    rerender(<CaptionerView {...p} captionState="running" />);
    act(() => vi.advanceTimersByTime(999));
    expect(screen.getByText("01:15")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText("01:16")).toBeInTheDocument();
    rerender(<CaptionerView {...p} captionState="idle" />);
    rerender(<CaptionerView {...p} captionState="running" />);
    expect(screen.getByText("00:00")).toBeInTheDocument();
  });

  it("unread badge: messages of present guests until the chat is opened; a leaving guest lowers it", async () => {
    const doc = new Y.Doc();
    const ana = { uuid: "u-a", name: "Ana" };
    const ben = { uuid: "u-b", name: "Ben" };
    guestRegistryOf(doc).set(ana.uuid, { name: "Ana", joinedAt: 1 });
    guestRegistryOf(doc).set(ben.uuid, { name: "Ben", joinedAt: 2 });
    sendAsGuest(doc, ana, "already there");
    render(<CaptionerView {...props({ ydoc: doc })} />);
    expect(screen.getByTestId("chat-badge")).toHaveTextContent("1");
    act(() => {
      for (let i = 0; i < 11; i++) sendAsGuest(doc, ben, `m${i}`);
    });
    expect(screen.getByTestId("chat-badge")).toHaveTextContent("9+");
    act(() => guestRegistryOf(doc).delete(ben.uuid));
    expect(screen.getByTestId("chat-badge")).toHaveTextContent("1");
    await userEvent.click(screen.getByRole("button", { name: "Open chat" }));
    expect(screen.queryByTestId("chat-badge")).toBeNull();
    expect(screen.getByText("Guest chats")).toBeInTheDocument();
    await userEvent.click(screen.getAllByRole("button", { name: "Close chat" })[0]!);
    act(() => void sendAsGuest(doc, ana, "later"));
    expect(screen.getByTestId("chat-badge")).toHaveTextContent("1");
  });

  it("presentation mode keeps the editable editor mounted, hides the sidebar, and Escape leaves it", async () => {
    const p = props();
    render(<CaptionerView {...p} />);
    await userEvent.click(screen.getByRole("button", { name: "Open chat" }));
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    await userEvent.click(screen.getByRole("button", { name: "Enter presentation mode" }));
    expect(screen.getByRole("dialog", { name: "Presentation mode" })).toBeInTheDocument();
    expect(screen.queryByText("Guest chats")).toBeNull();
    expect(document.querySelector('[aria-label="Caption transcript — editable"]')).not.toBeNull();
    expect(screen.getByLabelText("Caption transcript")).toHaveAttribute("contenteditable", "false");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "Presentation mode" })).toBeNull();
    expect(screen.getByText("Guest chats")).toBeInTheDocument();
  });

  it("the heading falls back to Live Captioning; the information line takes it as fallback under a title", () => {
    const { rerender } = render(<CaptionerView {...props()} />);
    expect(screen.getByRole("heading", { name: "Live Captioning" })).toBeInTheDocument();
    rerender(<CaptionerView {...props({ sessionTitle: "Biology 101", sessionInfo: { courseName: "Cells" } })} />);
    expect(screen.getByRole("heading", { name: "Biology 101" })).toBeInTheDocument();
    expect(screen.getByText("Live Captioning · Cells")).toBeInTheDocument();
  });

  it("the status says Syncing while the caption document is connected, also while captions run, and Offline when it drops", () => {
    const { rerender } = render(<CaptionerView {...props({ captionState: "running", isConnected: true })} />);
    expect(screen.getByText("Syncing")).toBeInTheDocument();
    rerender(<CaptionerView {...props({ captionState: "running", isConnected: false })} />);
    expect(screen.getByText("Offline")).toBeInTheDocument();
    expect(screen.queryByText("Syncing")).toBeNull();
  });
});
