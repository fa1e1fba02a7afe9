import { beforeEach, describe, expect, it, vi } from "vitest";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
const media = vi.hoisted(() => ({ listUploadVoices: vi.fn(), synthesizeSpeech: vi.fn() }));
vi.mock("../../data/sessionDetail/sessionMedia", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../data/sessionDetail/sessionMedia")>()),
  ...media,
}));
const ai = vi.hoisted(() => ({ proofread: vi.fn(), rewrite: vi.fn() }));
vi.mock("../../notes/ai/aiTextApi", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../notes/ai/aiTextApi")>()),
  proofreadText: ai.proofread,
  rewriteText: ai.rewrite,
}));
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { SessionDetailUpload } from "../../data/sessionDetail/sessionMedia";
import { NO_POPOUTS } from "./popout";
import { SessionViewer, type SessionViewerProps, type ViewerSession } from "./SessionViewer";
import { TitleEditor } from "./TitleEditor";
import { SessionDetailsPopover } from "../details/SessionDetailsPopover";
import { fileTypeBadge, formatDetailsDuration, formatFileSize } from "@shell/lib/fileLabels";
import { FileSaveError } from "@shell/platform/saveFile";
import { trackUnsynced } from "../../notes";

const upload = (over: Partial<SessionDetailUpload> = {}): SessionDetailUpload => ({
  id: "m1",
  type: "cv-desktop-recording",
  mimeType: "audio/wav",
  status: "completed",
  duration: 60_000,
  createdAt: "2025-01-01T10:00:00Z",
  cindaraProjectStatus: null,
  abstract: null,
  keywords: null,
  quiz: null,
  title: null,
  fileSize: null,
  uploadSource: null,
  ...over,
});

describe("title editor", () => {
  const setup = (onRename = vi.fn(() => Promise.resolve())) => {
    render(<TitleEditor title="Lecture" onRename={onRename} />);
    return { onRename, user: userEvent.setup() };
  };

  it("takes at most 50 characters and commits the trimmed draft on Enter", async () => {
    const { onRename, user } = setup();
    await user.click(screen.getByRole("button", { name: "Lecture" }));
    const input = screen.getByRole("textbox", { name: "Edit title" });
    await user.clear(input);
    await user.type(input, `  ${"x".repeat(60)}`);
    expect((input as HTMLInputElement).value).toHaveLength(50);
    await user.keyboard("{Enter}");
    expect(onRename).toHaveBeenCalledWith("x".repeat(48));
    await waitFor(() => expect(screen.getByRole("button", { name: "x".repeat(48) })).toHaveFocus());
  });

  it.each([
    ["spaces only", "   ", "{Enter}"],
    ["Escape after typing", "Other", "{Escape}"],
    ["the same title", "Lecture", "{Enter}"],
  ])("%s sends nothing and shows the title", async (_name, text, key) => {
    const { onRename, user } = setup();
    await user.click(screen.getByRole("button", { name: "Lecture" }));
    await user.clear(screen.getByRole("textbox"));
    await user.type(screen.getByRole("textbox"), text);
    await user.keyboard(key);
    expect(onRename).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Lecture" })).toBeInTheDocument();
  });

  it("a failed rename brings back the title shown before", async () => {
    const { user } = setup(vi.fn(() => Promise.reject(new Error("no"))));
    await user.click(screen.getByRole("button", { name: "Lecture" }));
    await user.clear(screen.getByRole("textbox"));
    await user.type(screen.getByRole("textbox"), "New name{Enter}");
    expect(await screen.findByRole("button", { name: "Lecture" })).toBeInTheDocument();
  });

  it("without renaming it is a plain heading", () => {
    render(<TitleEditor title="Shared" />);
    expect(screen.getByRole("heading", { name: "Shared" })).toHaveAttribute("title", "Shared");
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("details popover", () => {
  it.each([
    [3_725_000, "1h 2m"],
    [3_600_000, "1h 0m"],
    [3_599_999, "59m 59s"],
    [125_000, "2m 5s"],
    [59_999, "59s"],
    [0, null],
    [null, null],
  ])("%s ms reads %s", (ms, text) => expect(formatDetailsDuration(ms)).toBe(text));

  it.each([
    [null, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1_572_864, "1.5 MB"],
  ])("size %s reads %s", (n, text) => expect(formatFileSize(n)).toBe(text));

  it.each([
    ["application/pdf", "PDF"],
    ["application/msword", "DOC"],
    ["application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "XLS"],
    ["application/vnd.openxmlformats-officedocument.presentationml.presentation", "PPT"],
    ["application/vnd.openxmlformats-officedocument.wordprocessingml.document", "DOC"],
    ["application/vnd.ms-powerpoint", "PPT"],
    ["image/png", "IMG"],
    ["application/zip", "FILE"],
  ])("%s is badged %s", (type, badge) => expect(fileTypeBadge(type)).toBe(badge));

  const open = async (over: Partial<Parameters<typeof SessionDetailsPopover>[0]> = {}) => {
    const props = {
      createdAt: "2025-01-01T10:00:00Z",
      updatedAt: null,
      duration: 125_000,
      speakerCount: null,
      uploads: [upload()],
      onOpenSupplementaryDialog: vi.fn(),
      onDeleteSupplementary: vi.fn(() => Promise.resolve()),
      onDownloadSupplementary: vi.fn(() => Promise.resolve("http://x")),
      ...over,
    };
    render(<SessionDetailsPopover {...props} />);
    await userEvent.setup().click(screen.getByTestId("session-details-trigger"));
    return { props, dialog: await screen.findByRole("dialog") };
  };

  it.each([
    [0, null],
    [2, "2 identified"],
  ])("a speaker count of %s shows %s", async (count, text) => {
    const { dialog } = await open({ speakerCount: count });
    if (text) expect(within(dialog).getByText(text)).toBeInTheDocument();
    else expect(within(dialog).queryByText("Speakers")).toBeNull();
    expect(within(dialog).getByText("2m 5s")).toBeInTheDocument();
    expect(within(dialog).getByText("Recording")).toBeInTheDocument();
  });

  it("lists supplementary files; read-only hides upload and delete but keeps download", async () => {
    const files = [1, 2, 3].map((n) =>
      upload({
        id: `f${n}`,
        type: "cv-supplementary",
        mimeType: "application/pdf",
        title: n === 1 ? null : `File ${n}`,
      }),
    );
    const { dialog } = await open({ uploads: [upload(), ...files], hideSupplementaryActions: true });
    expect(within(dialog).getByText("Supplementary Materials (3/5)")).toBeInTheDocument();
    expect(within(dialog).getByText("Untitled")).toBeInTheDocument();
    expect(within(dialog).getAllByRole("button", { name: "Download" })).toHaveLength(3);
    expect(within(dialog).queryByRole("button", { name: "Delete" })).toBeNull();
    expect(within(dialog).queryByRole("button", { name: "Upload" })).toBeNull();
  });

  it.each([
    ["a file that could not be written", () => new FileSaveError("denied"), "Couldn't save there"],
    ["any other failure", () => new Error("offline"), "Could not download file"],
  ])("downloading %s toasts its message; a delete toasts its outcome", async (_name, failure, text) => {
    const file = upload({ id: "f1", type: "cv-supplementary", mimeType: "application/pdf", title: "Sheet" });
    const onDeleteSupplementary = vi.fn(() => Promise.reject(new Error("no")));
    const { dialog } = await open({
      uploads: [file],
      onDownloadSupplementary: vi.fn(() => Promise.reject(failure())),
      onDeleteSupplementary,
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Download" }));
    await waitFor(() => expect(toast.error).toHaveBeenLastCalledWith(expect.stringContaining(text)));
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    expect(onDeleteSupplementary).toHaveBeenCalledWith("f1");
    await waitFor(() => expect(toast.error).toHaveBeenLastCalledWith("Could not delete file"));
    expect(within(dialog).getByRole("button", { name: "Delete" })).toBeEnabled();
  });

  it("a video upload is described as a video; Escape closes the popover", async () => {
    await open({ uploads: [upload({ type: "cv-video", mimeType: "video/webm" })] });
    expect(within(screen.getByRole("dialog")).getByText("Video")).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

describe("session viewer", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(() => Promise.resolve());
    vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
  });
  const session = (over: Partial<ViewerSession> = {}): ViewerSession => ({
    sessionId: "s1",
    sharedSessionId: null,
    title: "Lecture",
    abstract: null,
    keywords: null,
    quiz: null,
    transcript: [
      { text: "Hi", start: 0, end: 1, speaker_id: 0 },
      { text: "there", start: 1, end: 2, speaker_id: "1" },
    ],
    audioUrl: "http://127.0.0.1/a.wav",
    isVideo: false,
    isPdf: false,
    pdfUrl: null,
    duration: 60_000,
    createdAt: null,
    updatedAt: null,
    isKestrum: false,
    uploads: [upload()],
    loading: false,
    error: null,
    ...over,
  });
  const props = (over: Partial<SessionViewerProps> = {}): SessionViewerProps => ({
    session: session(),
    bookmarks: { items: [], onCreate: vi.fn(() => Promise.resolve()), onDelete: vi.fn(), onUpdateColour: vi.fn() },
    speakers: { names: {}, colours: {}, onRename: vi.fn(), onRecolour: vi.fn() },
    supplements: { onUpload: vi.fn(), onDelete: vi.fn(), onDownload: vi.fn() },
    features: { hasProNotes: false, showStudyAssistant: true, showQuiz: true, showNotes: true },
    noteTaker: { enabled: false, orderId: null },
    collaboration: null,
    readOnlyMode: false,
    onBack: vi.fn(),
    renderPanel: (id) => <p>content of {id}</p>,
    ...over,
  });

  it.each([
    ["a lost connection", { error: "The session could not be loaded.", errorTitle: "Connection problem" }],
    ["no access", { error: "You don't have access to this session.", errorTitle: "Session not found" }],
    ["no heading given", { error: "You don't have access to this session.", errorTitle: null }],
  ])("an error shows its own heading and text: %s", (_name, over) => {
    const p = props({ session: session(over) });
    render(<SessionViewer {...p} />);
    expect(screen.getByRole("heading", { name: over.errorTitle ?? "Session not found" })).toBeInTheDocument();
    expect(screen.getByText(over.error)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Back to dashboard" }));
    expect(p.onBack).toHaveBeenCalled();
  });

  it("does not render again while the time moves", () => {
    vi.useFakeTimers();
    try {
      const onRender = vi.fn();
      render(<SessionViewer {...props({ onRender })} />);
      fireEvent.click(screen.getByRole("button", { name: "Play" }));
      const renders = onRender.mock.calls.length;
      const media = vi.mocked(HTMLMediaElement.prototype.play).mock.contexts[0] as HTMLMediaElement;
      for (let i = 1; i <= 10; i++) {
        media.currentTime = i * 0.15;
        act(() => vi.advanceTimersByTime(150));
      }
      expect(screen.getByText("0:01 / 1:00")).toBeInTheDocument();
      expect(onRender.mock.calls.length).toBe(renders);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a read-only session shows the badge and no title editor; the note-taker's professional notes have no close", () => {
    render(
      <SessionViewer
        {...props({ readOnlyMode: true, noteTaker: { enabled: true, orderId: "o1" }, onRenameTitle: vi.fn() })}
      />,
    );
    expect(screen.getByText("Read-only")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Lecture" })).toBeNull();
    expect(screen.getByRole("heading", { level: 2, name: "Professional Notes" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Close Professional Notes" })).toBeNull();
    expect(screen.getByRole("button", { name: "Close Transcript" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Add bookmark" })).toBeNull();
  });

  it("closing every panel shows the empty view, whose buttons bring panels back", () => {
    render(<SessionViewer {...props()} />);
    fireEvent.click(screen.getByRole("button", { name: "Close Transcript" }));
    fireEvent.click(screen.getByRole("button", { name: "Close Personal Notes" }));
    expect(screen.getByText("All panels closed")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Bookmarks" }));
    expect(screen.getByRole("heading", { level: 2, name: "Bookmarks" })).toBeInTheDocument();
  });

  it("closing the notes tile while its edits are unsynced asks first: Stay keeps the tile, Leave closes it", () => {
    let unsynced = true;
    const untrack = trackUnsynced({ hasUnsyncedEdits: () => unsynced });
    try {
      render(<SessionViewer {...props()} />);
      const notesHeading = () => screen.queryByRole("heading", { level: 2, name: "Personal Notes" });
      fireEvent.click(screen.getByRole("button", { name: "Close Personal Notes" }));
      const ask = screen.getByRole("dialog", { name: "Leave with unsynced notes?" });
      fireEvent.click(within(ask).getByRole("button", { name: "Stay" }));
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(notesHeading()).toBeInTheDocument();
      // Asked again, "Leave anyway" closes it.
      fireEvent.click(screen.getByRole("button", { name: "Close Personal Notes" }));
      fireEvent.click(
        within(screen.getByRole("dialog", { name: "Leave with unsynced notes?" })).getByRole("button", {
          name: "Leave anyway",
        }),
      );
      expect(notesHeading()).toBeNull();
      // Other tiles close without a question, and so do the notes once synced.
      fireEvent.click(screen.getByRole("button", { name: "Close Transcript" }));
      expect(screen.queryByRole("dialog")).toBeNull();
      unsynced = false;
    } finally {
      untrack();
    }
  });

  it("popping out the notes tile while its edits are unsynced asks first: Stay opens no window, Leave anyway pops it out", () => {
    let unsynced = true;
    const untrack = trackUnsynced({ hasUnsyncedEdits: () => unsynced });
    const onPopOut = vi.fn();
    try {
      render(<SessionViewer {...props({ popout: { ...NO_POPOUTS, canPopOut: true, onPopOut } })} />);
      const popOut = () =>
        fireEvent.click(screen.getByRole("button", { name: "Open Personal Notes in separate window" }));
      const ask = () => screen.getByRole("dialog", { name: "Leave with unsynced notes?" });
      popOut();
      fireEvent.click(within(ask()).getByRole("button", { name: "Stay" }));
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(onPopOut).not.toHaveBeenCalled();
      popOut();
      fireEvent.click(within(ask()).getByRole("button", { name: "Leave anyway" }));
      expect(onPopOut.mock.calls).toEqual([["notes"]]);
      // Other tiles pop out without a question, and so do the notes once synced.
      fireEvent.click(screen.getByRole("button", { name: "Open Transcript in separate window" }));
      unsynced = false;
      popOut();
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(onPopOut.mock.calls).toEqual([["notes"], ["transcript"], ["notes"]]);
    } finally {
      untrack();
    }
  });

  it("a panel open in its own window gets its tile back on a visit whose layout lacks it, once", () => {
    const popout = { ...NO_POPOUTS, canPopOut: true, poppedPanelIds: ["bookmarks" as const] };
    const view = render(<SessionViewer {...props({ popout })} />);
    expect(screen.getByRole("heading", { level: 2, name: "Bookmarks" })).toBeInTheDocument();
    expect(screen.getByText("Bookmarks is open in a separate window")).toBeInTheDocument();
    // The tiles the visit started with stay.
    expect(screen.getByRole("heading", { level: 2, name: "Transcript" })).toBeInTheDocument();
    // Closed by the user while the window stays open: not forced back.
    fireEvent.click(screen.getByRole("button", { name: "Close Bookmarks" }));
    view.rerender(<SessionViewer {...props({ popout: { ...popout, poppedPanelIds: ["bookmarks"] } })} />);
    expect(screen.queryByRole("heading", { level: 2, name: "Bookmarks" })).toBeNull();
    // Back in main, then out again: placed again.
    view.rerender(<SessionViewer {...props({ popout: { ...popout, poppedPanelIds: [] } })} />);
    view.rerender(<SessionViewer {...props({ popout: { ...popout, poppedPanelIds: ["bookmarks"] } })} />);
    expect(screen.getByText("Bookmarks is open in a separate window")).toBeInTheDocument();
  });

  it("a popped-out panel's tile shows the pop-out symbol and offers only its close, not the panel's own tools", () => {
    render(<SessionViewer {...props()} />);
    const tile = () => screen.getByRole("heading", { level: 2, name: "Transcript" }).parentElement!;
    expect(within(tile()).getByRole("button", { name: "Read" })).toBeInTheDocument();
    expect(within(tile()).getByRole("button", { name: "Transcript options" })).toBeInTheDocument();
    cleanup();
    const popout = { ...NO_POPOUTS, canPopOut: true, poppedPanelIds: ["transcript" as const] };
    render(<SessionViewer {...props({ popout })} />);
    expect(within(tile()).queryByRole("button", { name: "Read" })).toBeNull();
    expect(within(tile()).queryByRole("button", { name: "Transcript options" })).toBeNull();
    expect(within(tile()).getByRole("button", { name: "Close Transcript" })).toBeInTheDocument();
    const placeholder = screen.getByText("Transcript is open in a separate window").closest("[role=status]")!;
    expect(placeholder.querySelector("svg")).not.toBeNull();
  });

  it("a PDF session has a footer and no player bar", () => {
    render(<SessionViewer {...props({ session: session({ isPdf: true, audioUrl: null }) })} />);
    expect(screen.queryByRole("region", { name: "Playback controls" })).toBeNull();
    expect(screen.getByRole("heading", { level: 2, name: "Document" })).toBeInTheDocument();
    expect(document.querySelector("[data-pdf-footer]")).not.toBeNull();
  });

  describe("the selection toolbar over the tiles", () => {
    const voice = (voiceId: string, name: string) => ({ voiceId, name, description: "", accents: [], status: "ready" });
    // Selects the text of the element inside the panel area, as a drag would.
    const select = (el: Element) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      const selection = document.getSelection()!;
      selection.removeAllRanges();
      selection.addRange(range);
      act(() => void document.dispatchEvent(new Event("selectionchange")));
    };
    beforeEach(() => {
      media.listUploadVoices.mockReset();
      media.synthesizeSpeech.mockReset().mockResolvedValue({ audioBase64: "AAAA" });
      toast.error.mockReset();
      // jsdom lays nothing out.
      Range.prototype.getBoundingClientRect = () => new DOMRect(100, 200, 80, 18);
    });

    it.each([
      ["a reading voice listed", [voice("default", "Recording"), voice("v1", "Ava")], null],
      [
        "only the recording's own voice",
        [voice("default", "Recording")],
        "No reading voice is available. Choose a voice in Settings and try again.",
      ],
    ])("in the notes tile with %s", async (_name, voices, refusal) => {
      media.listUploadVoices.mockResolvedValue(voices);
      render(<SessionViewer {...props({ renderPanel: (id) => <p>Notes of {id} to read</p> })} />);
      await waitFor(() => expect(media.listUploadVoices).toHaveBeenCalledWith("m1"));
      const notes = screen.getByText("Notes of notes to read");
      expect(notes.closest("[data-surface]")).toHaveAttribute("data-surface", "personal-notes");
      // The bar's code loads on first use: select again until it follows the selection.
      const toolbar = await waitFor(() => {
        select(notes);
        return screen.getByRole("toolbar", { name: "Text selection toolbar" });
      });
      fireEvent.click(within(toolbar).getByRole("button", { name: "Read" }));
      if (refusal) {
        await waitFor(() => expect(toast.error).toHaveBeenCalledWith(refusal));
        expect(media.synthesizeSpeech).not.toHaveBeenCalled();
        return;
      }
      await waitFor(() => expect(media.synthesizeSpeech).toHaveBeenCalledWith("Notes of notes to read", "v1"));
      await waitFor(() =>
        expect(document.querySelector("[data-read-aloud-bar]")).toHaveTextContent("Reading selection"),
      );
      // The bar stays for the next action on the same selection.
      expect(screen.getByRole("toolbar", { name: "Text selection toolbar" })).toBeInTheDocument();
      expect(toast.error).not.toHaveBeenCalled();
    });

    it.each([
      ["a student's notes", {}, "notes", ["Simplify", "Writing tools", "Read", "Copy", "Add bookmark"]],
      [
        "the note-taker's professional notes",
        { noteTaker: { enabled: true, orderId: "o1" } },
        "proNotes",
        ["Read", "Copy", "Add bookmark"],
      ],
      ["a read-only session's notes", { readOnlyMode: true }, "notes", ["Simplify", "Read", "Copy"]],
      [
        "a PDF session's document",
        { session: session({ isPdf: true, audioUrl: null }) },
        "document",
        ["Simplify", "Writing tools", "Read", "Copy", "Add to Notes"],
      ],
    ] as const)("on %s it offers %j", async (_name, over, tile, buttons) => {
      media.listUploadVoices.mockResolvedValue([]);
      const insertIntoNotes = vi.fn(() => true);
      render(
        <SessionViewer {...props({ ...over, insertIntoNotes, renderPanel: (id) => <p>Passage of {id} here</p> })} />,
      );
      const passage = screen.getByText(`Passage of ${tile} here`);
      const toolbar = await waitFor(() => {
        select(passage);
        return screen.getByRole("toolbar", { name: "Text selection toolbar" });
      });
      expect(
        within(toolbar)
          .getAllByRole("button")
          .map((b) => b.textContent || b.getAttribute("aria-label")),
      ).toEqual(buttons);
      if (!(buttons as readonly string[]).includes("Add to Notes")) return;
      fireEvent.click(within(toolbar).getByRole("button", { name: "Add to Notes" }));
      expect(insertIntoNotes).toHaveBeenCalledWith("<p>Passage of document here</p>");
    });

    it.each([
      ["Proofread", "proofread", "Teh cat sat.", "The cat sat."],
      ["Shorter", "rewrite", "A long and winding sentence", "A long sentence"],
    ] as const)("in the notes, %s replaces the selection through the host", async (item, kind, typed, answer) => {
      media.listUploadVoices.mockResolvedValue([]);
      ai.proofread.mockReset().mockResolvedValue({ correctedText: answer });
      ai.rewrite.mockReset().mockResolvedValue({ rewrittenText: answer });
      const replaceNotesSelection = vi.fn(() => true);
      render(<SessionViewer {...props({ replaceNotesSelection, renderPanel: () => <p>{typed}</p> })} />);
      const passage = screen.getByText(typed);
      const toolbar = await waitFor(() => {
        select(passage);
        return screen.getByRole("toolbar", { name: "Text selection toolbar" });
      });
      fireEvent.click(within(toolbar).getByRole("button", { name: "Writing tools" }));
      const menu = await screen.findByRole("menu", { name: "Writing tools" });
      fireEvent.click(within(menu).getByText(item));
      fireEvent.click(await screen.findByRole("button", { name: "Accept" }));
      expect(replaceNotesSelection).toHaveBeenCalledWith(answer);
      expect(kind === "proofread" ? ai.proofread : ai.rewrite).toHaveBeenCalledTimes(1);
      expect(toast.error).not.toHaveBeenCalled();
    });
  });

  it("the quiz tile shows the session's cards and adds one to the notes as bold question and answer", async () => {
    media.listUploadVoices.mockResolvedValue([]);
    const insertIntoNotes = vi.fn(() => true);
    const success = toast.success;
    const quiz = [
      { question: "What is <b>2</b> & 2?", answer: "4" },
      { question: "Second?", answer: "Yes" },
    ];
    render(<SessionViewer {...props({ session: session({ quiz }), insertIntoNotes })} />);
    fireEvent.click(screen.getByRole("button", { name: "Close Transcript" }));
    fireEvent.click(screen.getByRole("button", { name: "Close Personal Notes" }));
    fireEvent.click(screen.getByRole("button", { name: "Quiz" }));
    expect(await screen.findByText("Question 1 of 2")).toBeInTheDocument();
    expect(screen.getByText("What is <b>2</b> & 2?")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Add this question and answer to your notes" }));
    expect(insertIntoNotes).toHaveBeenCalledWith(
      "<p><strong>What is &lt;b&gt;2&lt;/b&gt; &amp; 2?</strong></p><p>4</p>",
    );
    expect(success).toHaveBeenCalledWith("Added to your notes");
  });

  it("a tile whose content throws shows its fallback and the rest keeps working", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Boom = () => {
      throw new Error("boom");
    };
    render(<SessionViewer {...props({ renderPanel: (id) => (id === "notes" ? <Boom /> : <p>fine {id}</p>) })} />);
    expect(screen.getByText("Personal Notes failed to render.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Try again" })).toBeInTheDocument();
    expect(screen.getByRole("region", { name: "Transcript panel" })).toBeInTheDocument();
  });
});
