import { act, cleanup, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));
// The waveform draws on a canvas jsdom lacks; its presence is what the player decides.
const sessionApi = vi.hoisted(() => ({
  fetchSessionDetail: vi.fn(),
  getUploadPresignedUrl: vi.fn(async (id: string) => `https://media.test/${id}`),
}));
vi.mock("../../data/sessionDetail/sessionMedia", async (original) => ({
  ...(await original<typeof import("../../data/sessionDetail/sessionMedia")>()),
  ...sessionApi,
}));
vi.mock("../../session", async (original) => ({
  ...(await original<typeof import("../../session")>()),
  WaveformScrubber: (p: { audioUrl: string; visible: boolean }) => (
    <div data-testid="waveform" data-visible={String(p.visible)} data-url={p.audioUrl} />
  ),
}));

// The review opens the document the test seeds.
const reviewDoc: { current: Y.Doc | null } = { current: null };
vi.mock("../captioning/useCaptionDoc", async (original) => {
  const real = await original<typeof import("../captioning/useCaptionDoc")>();
  return {
    ...real,
    useCaptionDoc: (...args: Parameters<typeof real.useCaptionDoc>) =>
      reviewDoc.current ? { ydoc: reviewDoc.current, isConnected: false } : real.useCaptionDoc(...args),
  };
});

import { ApiError } from "@shell/api/ApiError";
import { SessionNotFoundError } from "../../data/sessionDetail/sessionMedia";
import { chatChannelName } from "../captioning/captionDoc";
import { CaptionerReviewView } from "./CaptionerReviewView";
import { failureText, loadReview } from "./CaptionerReviewPage";
import { ReviewAudioPlayer } from "./ReviewAudioPlayer";
import { mergeGuestChats, useMergedGuestChats } from "./useMergedGuestChats";

const msg = (id: string, timestamp: number, senderRole: "guest" | "captioner" = "guest", senderName = "G") => ({
  id,
  senderRole,
  senderName,
  text: `text ${id}`,
  timestamp,
});

function chatDoc(channels: [uuid: string, name: string, first: number, messages: ReturnType<typeof msg>[]][]) {
  const doc = new Y.Doc();
  for (const [uuid, name, first, messages] of channels) {
    doc.getMap("chatRegistry").set(uuid, { name, firstMessageAt: first });
    doc.getArray(chatChannelName(uuid)).push(messages);
  }
  return doc;
}

describe("merged guest chats", () => {
  it("orders by time; equal times follow the channels' first messages, then array order", () => {
    const doc = chatDoc([
      ["late", "Late", 300, [msg("l1", 1000), msg("l2", 500)]],
      ["early", "Early", 100, [msg("e1", 1000), msg("e2", 1000, "captioner", "Captioner")]],
      ["mid", "Mid", 200, [msg("m1", 1000)]],
    ]);
    const merged = mergeGuestChats(doc);
    expect(merged.allMessages.map((m) => m.id)).toEqual(["l2", "e1", "e2", "m1", "l1"]);
    expect(merged.guests.map((g) => g.name)).toEqual(["Early", "Mid", "Late"]);
    expect(merged.allMessages.find((m) => m.id === "e2")?.channelUuid).toBe("early");
  });

  it("never shows an unregistered channel, skips malformed messages, and rebuilds on a rename and new messages", () => {
    const doc = chatDoc([["a", "Ana", 1, [msg("a1", 10)]]]);
    doc.getArray(chatChannelName("11111111-2222-4333-8444-555555555555")).push([msg("hidden", 5)]);
    doc.getArray(chatChannelName("a")).push([{ id: "bad", text: "" }]);
    const { result } = renderHook(() => useMergedGuestChats(doc));
    expect(result.current.allMessages.map((m) => m.id)).toEqual(["a1"]);
    act(() => doc.getMap("chatRegistry").set("a", { name: "Anna", firstMessageAt: 1 }));
    expect(result.current.guests).toEqual([{ uuid: "a", name: "Anna" }]);
    act(() => doc.getArray(chatChannelName("a")).push([msg("a2", 20)]));
    expect(result.current.allMessages.map((m) => m.id)).toEqual(["a1", "a2"]);
    act(() => doc.getMap("chatRegistry").set("b", { name: "Bo", firstMessageAt: 2 }));
    act(() => doc.getArray(chatChannelName("b")).push([msg("b1", 15)]));
    expect(result.current.allMessages.map((m) => m.id)).toEqual(["a1", "b1", "a2"]);
  });

  it("merges 5,000 messages of 100 channels", () => {
    const channels = Array.from({ length: 100 }, (_, c) => [
      `c${c}`,
      `Guest ${c}`,
      c,
      Array.from({ length: 50 }, (_, i) => msg(`c${c}-${i}`, i * 7 + (c % 3))),
    ]) as Parameters<typeof chatDoc>[0];
    const merged = mergeGuestChats(chatDoc(channels));
    expect(merged.allMessages).toHaveLength(5000);
    expect(merged.allMessages.every((m, i, all) => i === 0 || all[i - 1]!.timestamp <= m.timestamp)).toBe(true);
  });
});

const viewProps = {
  title: "PHY101 recap",
  createdAt: "2026-01-10T12:00:00Z",
  audioUrl: null,
  collabServerUrl: null,
  loading: false,
  error: null,
  sessionId: "s-1",
  onBack: () => {},
};

describe("caption review", () => {
  it.each<[string, { id: string; type: string; status: string }[], string | null]>([
    [
      "failed attempts before the one a retry completed",
      [
        { id: "failed-1", type: "cv-instant-session", status: "uploading" },
        { id: "notes", type: "cv-document", status: "completed" },
        { id: "failed-2", type: "cv-instant-session", status: "uploading" },
        { id: "retried", type: "cv-instant-session", status: "processing" },
      ],
      "https://media.test/retried",
    ],
    [
      "two complete ones",
      [
        { id: "a", type: "cv-instant-session", status: "completed" },
        { id: "b", type: "cv-instant-session", status: "completed" },
      ],
      "https://media.test/a",
    ],
    [
      "only an unfinished one",
      [{ id: "only", type: "cv-instant-session", status: "uploading" }],
      "https://media.test/only",
    ],
    ["none", [{ id: "rec", type: "cv-desktop-recording", status: "completed" }], null],
  ])("plays the audio of %s", async (_case, uploads, audioUrl) => {
    sessionApi.fetchSessionDetail.mockResolvedValueOnce({ title: "T", createdAt: null, uploads });
    expect((await loadReview("s-1")).audioUrl).toBe(audioUrl);
  });

  it.each([
    [new ApiError(404, null), "API error 404"],
    [new SessionNotFoundError("s-9"), "Session s-9 not found"],
    [new Error("Invalid input: expected string"), "Invalid input: expected string"],
    ["a thrown text", "An unexpected error occurred"],
    [undefined, "An unexpected error occurred"],
  ])("a failure %# reads %s", (err, text) => {
    expect(failureText(err)).toBe(text);
    render(<CaptionerReviewView {...viewProps} error={failureText(err)} />);
    expect(screen.getByText("Could not load session")).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Back to dashboard" })).toBeInTheDocument();
  });

  it.each([
    ["missing", null, null],
    ["invalid", "yesterday-ish", "—"],
  ])("a %s creation date shows %s", (_, createdAt, shown) => {
    const { container } = render(<CaptionerReviewView {...viewProps} createdAt={createdAt} />);
    const row = container.querySelector("[data-created]");
    if (shown === null) expect(row).toBeNull();
    else expect(row).toHaveTextContent(`Created${shown}`);
  });
});

describe("review chat panel with a seeded document", () => {
  let seeded: Y.Doc;
  beforeEach(() => {
    seeded = chatDoc([["ana", "Ana", 1, [msg("a1", 10, "guest", "Ana"), msg("a2", 30, "captioner", "Captioner")]]]);
    reviewDoc.current = seeded;
  });
  afterEach(() => {
    reviewDoc.current = null;
  });

  it("one guest: no chips, every message; a second guest brings chips and the filter", () => {
    render(<CaptionerReviewView {...viewProps} />);
    fireEvent.click(screen.getByRole("button", { name: "Show session chat" }));
    const log = () => screen.getByRole("log");
    expect(document.querySelector("[data-guest-chips]")).toBeNull();
    expect(within(log()).getAllByRole("listitem")).toHaveLength(2);
    act(() => {
      seeded.getMap("chatRegistry").set("bo", { name: "Bo", firstMessageAt: 2 });
      seeded.getArray(chatChannelName("bo")).push([msg("b1", 20, "guest", "Bo")]);
    });
    expect(
      within(log())
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual([expect.stringContaining("Ana"), expect.stringContaining("Bo"), expect.stringContaining("You")]);
    fireEvent.click(screen.getByRole("button", { name: "Ana" }));
    expect(
      within(log())
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual([expect.stringContaining("text a1"), expect.stringContaining("text a2")]);
    expect(screen.getByText("Session has ended")).toBeInTheDocument();
    // The filter outlives closing the panel.
    fireEvent.click(screen.getAllByRole("button", { name: "Close chat" })[0]!);
    fireEvent.click(screen.getByRole("button", { name: "Show session chat" }));
    expect(screen.getByRole("button", { name: "Ana" })).toHaveAttribute("aria-pressed", "true");
  });
});

describe("review audio player", () => {
  // jsdom plays nothing: the real element with its play, pause and duration decided here.
  let audio: HTMLMediaElement;
  let duration = NaN;
  beforeEach(() => {
    duration = NaN;
    vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(function (this: HTMLMediaElement) {
      this.dispatchEvent(new Event("play"));
      return Promise.resolve();
    });
    vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
    vi.spyOn(HTMLMediaElement.prototype, "duration", "get").mockImplementation(() => duration);
    const create = Document.prototype.createElement;
    vi.spyOn(document, "createElement").mockImplementation(function (
      this: Document,
      tag: string,
      options?: ElementCreationOptions,
    ) {
      const el = create.call(this, tag, options);
      if (tag === "audio") audio = el as HTMLMediaElement;
      return el;
    } as typeof document.createElement);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });
  // jsdom has no pointer events; a mouse event carries the coordinates the drags read.
  if (typeof window.PointerEvent === "undefined")
    Object.defineProperty(window, "PointerEvent", { value: class extends MouseEvent {}, configurable: true });

  const player = (over: Partial<Parameters<typeof ReviewAudioPlayer>[0]> = {}) =>
    render(
      <ReviewAudioPlayer
        title="Recap"
        audioUrl="http://127.0.0.1/__media/a"
        onBack={() => {}}
        chatOpen={false}
        messageCount={0}
        onChatToggle={() => {}}
        {...over}
      />,
    );
  const time = () => document.querySelector("[data-time]")!.textContent;
  const withDuration = (seconds: number) => {
    duration = seconds;
    act(() => void audio.dispatchEvent(new Event("loadedmetadata")));
  };
  const rect = (el: Element, r: Partial<DOMRect>) =>
    vi.spyOn(el, "getBoundingClientRect").mockReturnValue({ left: 0, top: 0, width: 0, height: 0, ...r } as DOMRect);

  it.each([
    [3_723, 75, "1:15 / 01:02:03"],
    [600, 0, "0:00 / 10:00"],
  ])("a duration of %i s at %i s reads %s", (duration, at, text) => {
    player();
    withDuration(duration);
    audio.currentTime = at;
    act(() => void audio.dispatchEvent(new Event("seeked")));
    expect(time()).toBe(text);
  });

  it("skips back at 4 s to 0:00; drags past both ends clamp", () => {
    player();
    withDuration(100);
    audio.currentTime = 4;
    act(() => void audio.dispatchEvent(new Event("seeked")));
    fireEvent.click(screen.getByRole("button", { name: "Skip back 10 s" }));
    expect(audio.currentTime).toBe(0);
    const bar = document.querySelector("[data-seekbar]")!;
    rect(bar.firstElementChild!, { left: 100, width: 200 });
    fireEvent.pointerDown(bar, { clientX: 200 });
    expect(audio.currentTime).toBe(50);
    fireEvent.pointerMove(document, { clientX: 5000 });
    expect(audio.currentTime).toBe(100);
    fireEvent.pointerMove(document, { clientX: -50 });
    expect(audio.currentTime).toBe(0);
    fireEvent.pointerUp(document);
    fireEvent.pointerMove(document, { clientX: 300 });
    expect(audio.currentTime).toBe(0);
  });

  it("volume dragged to 0 mutes and offers Unmute; M keeps the slider's percentage", async () => {
    player();
    fireEvent.click(screen.getByRole("button", { name: "Volume" }));
    const slider = await screen.findByRole("slider", { name: "Volume" });
    rect(slider, { top: 0, height: 100 });
    fireEvent.pointerDown(slider, { clientY: 40 });
    expect(slider).toHaveAttribute("aria-valuenow", "60");
    fireEvent.pointerMove(document, { clientY: 400 });
    expect(slider).toHaveAttribute("aria-valuenow", "0");
    expect(audio.muted).toBe(true);
    fireEvent.pointerMove(document, { clientY: 20 });
    fireEvent.pointerUp(document);
    expect(slider).toHaveAttribute("aria-valuenow", "80");
    expect(audio.muted).toBe(false);
    fireEvent.keyDown(document.body, { key: "m" });
    expect(audio.muted).toBe(true);
    expect(slider).toHaveAttribute("aria-valuenow", "80");
    expect(audio.volume).toBe(0.8);
  });

  it("without an address: 0:00 / 0:00, inert controls and no strip", () => {
    player({ audioUrl: null });
    expect(time()).toBe("0:00 / 0:00");
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    expect(screen.getByRole("button", { name: "Play" })).toBeInTheDocument();
    expect(screen.queryByTestId("waveform")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Hide waveform" }));
    expect(screen.getByRole("button", { name: "Show waveform" })).toBeInTheDocument();
  });

  it("hides and shows the waveform in place", () => {
    player();
    expect(screen.getByTestId("waveform")).toHaveAttribute("data-visible", "true");
    const strip = screen.getByTestId("waveform");
    fireEvent.click(screen.getByRole("button", { name: "Hide waveform" }));
    expect(screen.getByTestId("waveform")).toBe(strip);
    expect(strip).toHaveAttribute("data-visible", "false");
  });

  it.each([
    [false, 3, true],
    [true, 3, false],
    [false, 0, false],
  ])("chat open %s with %i messages shows the dot: %s", (chatOpen, messageCount, dot) => {
    player({ chatOpen, messageCount });
    expect(document.querySelector("[data-chat-dot]") !== null).toBe(dot);
    expect(screen.getByRole("button", { name: chatOpen ? "Hide chat" : "Show session chat" })).toHaveAttribute(
      "aria-pressed",
      String(chatOpen),
    );
  });
});
