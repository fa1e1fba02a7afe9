import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import * as Y from "yjs";
import { useUploadRecoveryStore } from "../../../data/recovery/uploadRecoveryStore";
import { readSessionMeta, sessionMetaOf } from "../captionDoc";
import type { ScribeEvent } from "../../../media/captions/RealtimeScribe";
import type { CaptionDocProviderOptions } from "../useCaptionDoc";
import { guestLinkBase } from "../../guestLink";
import { CaptionerPage, guestUrlOf, submissionTitle, type CaptionerPageDeps } from "./CaptionerPage";
import { fakeRecorderPlatform } from "./testRecorder";

const navigate = vi.hoisted(() => vi.fn());
const blocker = vi.hoisted(() => ({
  status: "idle",
  proceed: vi.fn(),
  reset: vi.fn(),
  opts: null as null | { shouldBlockFn: () => boolean; enableBeforeUnload: () => boolean },
}));
vi.mock("@tanstack/react-router", async (real) => ({
  ...(await real<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
  useBlocker: (opts: typeof blocker.opts) => {
    blocker.opts = opts;
    return blocker;
  },
}));
/** What the router's blocker would decide for an in-app leave and for closing the window. */
const guards = () => [blocker.opts!.shouldBlockFn(), blocker.opts!.enableBeforeUnload()];

interface FakeSpeech {
  emit: (e: ScribeEvent) => void;
  starts: number;
}

/** The collaboration client as the page sees it; a test decides what the server has confirmed. */
function fakeCollab() {
  const state = { unsynced: false, options: null as null | CaptionDocProviderOptions };
  return {
    state,
    /** The server confirms every update so far. */
    confirm: () => {
      state.unsynced = false;
      act(() => state.options!.onUnsyncedChanges?.(0));
    },
  };
}

function setup(over: Partial<CaptionerPageDeps> = {}, uploadsFail = false) {
  const rec = fakeRecorderPlatform();
  const order: string[] = [];
  const speech: FakeSpeech = { emit: () => {}, starts: 0 };
  const collab = fakeCollab();
  let doc: Y.Doc | null = null;
  const deps: CaptionerPageDeps = {
    getSessionDetail: vi.fn(async () => ({ uploads: [] })),
    getNoteTakerInfo: vi.fn(async () => null),
    collabServerUrl: "ws://collab.test",
    createProvider: (o) => {
      doc = o.document;
      collab.state.options = o;
      return { setAwareness: () => {}, destroy: () => {}, hasUnsynced: () => collab.state.unsynced };
    },
    syncWaitMs: 0,
    recorderPlatform: rec.platform,
    getToken: vi.fn(async () => "tok"),
    createScribeClient: ((_config: unknown, onEvent: (e: ScribeEvent) => void) => {
      speech.starts++;
      speech.emit = (e) => act(() => onEvent(e));
      return { start: async () => {}, stop: () => {} };
    }) as unknown as CaptionerPageDeps["createScribeClient"],
    uploadCaptionerAudio: vi.fn(async (input) => {
      order.push(`upload:${input.title}:${input.durationMs}`);
      input.onProgress?.(0, 1);
      if (uploadsFail) throw new Error("part failed");
      input.onProgress?.(1, 1);
      return "s1";
    }),
    saveRecoveryBlob: vi.fn(async () => void order.push("save")),
    readRecoveryBlob: vi.fn(async () => null),
    deleteRecoveryBlob: vi.fn(async () => void order.push("delete")),
    ...over,
  };
  render(<CaptionerPage sessionId="s1" deps={deps} />);
  return { rec, deps, speech, order, collab, doc: () => doc! };
}

beforeEach(() => {
  navigate.mockReset();
  blocker.status = "idle";
  useUploadRecoveryStore.setState({ pendingSessions: [] });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const start = async () => {
  await userEvent.click(await screen.findByRole("button", { name: /Start captioning/ }));
};

describe("captioner page", () => {
  it("runs start, lines, pause with the partial, resume with a new speech session, a drop that pauses, then submit in order", async () => {
    const f = setup();
    expect(readSessionMeta(f.doc()).captionerLastSeen).not.toBe("0");
    await start();
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    expect(screen.getByRole("button", { name: /Pause/ })).toBeInTheDocument();
    f.speech.emit({ type: "committed", text: "<b>first</b>" } as ScribeEvent);
    f.speech.emit({ type: "partial", text: "hello wor" } as ScribeEvent);
    expect(readSessionMeta(f.doc()).partial).toBe("hello wor");
    f.rec.advance(10_000);
    await userEvent.click(screen.getByRole("button", { name: /Pause/ }));
    expect(readSessionMeta(f.doc()).partial).toBe("");
    expect(screen.getByLabelText("Caption transcript — editable")).toHaveTextContent("<b>first</b>hello wor");
    f.rec.advance(5_000);
    await userEvent.click(screen.getByRole("button", { name: /Resume/ }));
    expect(f.speech.starts).toBe(2);
    expect(f.deps.getToken).toHaveBeenCalledTimes(2);
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    f.rec.advance(4_000);
    // The speech connection drops: paused, audio kept, and the toast says what to press.
    const toastError = vi.spyOn(toast, "error");
    f.speech.emit({ type: "error", message: "Connection closed: 1006", cause: "connection" } as ScribeEvent);
    expect(await screen.findByRole("button", { name: /Resume/ })).toBeInTheDocument();
    expect(toastError).toHaveBeenCalledWith(
      "Live captioning lost its connection. Captions are paused — press Resume to continue.",
    );
    expect(f.rec.recorders).toHaveLength(1);
    expect(f.rec.recorders[0]!.stop).not.toHaveBeenCalled();

    await userEvent.click(screen.getByRole("button", { name: /End session/ }));
    await userEvent.click(screen.getByRole("button", { name: "Submit recording" }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith({ to: "/notetaker-dashboard" }));
    expect(readSessionMeta(f.doc()).sessionEnded).toBe(true);
    const today = new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "short", year: "numeric" }).format(
      new Date(),
    );
    expect(f.order).toEqual(["save", `upload:Live Caption — ${today}:14000`, "delete"]);
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([]);
  });

  it("a submission with no audio is a failure: it stays, keeps the captions, offers the transcript and a new recording", async () => {
    const f = setup();
    await start();
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    f.speech.emit({ type: "committed", text: "kept line" } as ScribeEvent);
    // The recorder stops without having delivered a byte.
    f.rec.recorders[0]!.stop.mockImplementation(() => {
      f.rec.recorders[0]!.state = "inactive";
      queueMicrotask(() => f.rec.recorders[0]!.dispatchEvent(new Event("stop")));
    });
    await userEvent.click(screen.getByRole("button", { name: /End session/ }));
    await userEvent.click(screen.getByRole("button", { name: "Submit recording" }));
    const overlay = await screen.findByRole("status", { name: "No audio was recorded" });
    expect(navigate).not.toHaveBeenCalled();
    expect(f.deps.saveRecoveryBlob).not.toHaveBeenCalled();
    expect(f.deps.uploadCaptionerAudio).not.toHaveBeenCalled();
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([]);
    expect(sessionMetaOf(f.doc()).get("sessionEnded")).toBe("true");
    expect(screen.getByLabelText("Caption transcript — editable")).toHaveTextContent("kept line");
    expect(console.error).toHaveBeenCalledWith("[captioner] Submit failed:", expect.any(Error));
    expect(within(overlay).getByRole("button", { name: /Download transcript/ })).toBeInTheDocument();

    // Recording again makes the session live again for the guests.
    await userEvent.click(within(overlay).getByRole("button", { name: /Record again/ }));
    expect(screen.queryByRole("status", { name: "No audio was recorded" })).toBeNull();
    await start();
    await screen.findByRole("button", { name: /End session/ });
    expect(readSessionMeta(f.doc()).sessionEnded).toBe(false);
  });

  it("a submission with no audio waits for the server: leaving stays guarded until the end mark is confirmed", async () => {
    const f = setup();
    await start();
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    f.rec.recorders[0]!.stop.mockImplementation(() => {
      f.rec.recorders[0]!.state = "inactive";
      queueMicrotask(() => f.rec.recorders[0]!.dispatchEvent(new Event("stop")));
    });
    // The collaboration server is out of reach from here on.
    f.collab.state.unsynced = true;
    await userEvent.click(screen.getByRole("button", { name: /End session/ }));
    await userEvent.click(screen.getByRole("button", { name: "Submit recording" }));
    await userEvent.click(await screen.findByRole("button", { name: /Record again/ }));
    // Idle, yet the end mark and the captions are only here.
    expect(screen.getByRole("button", { name: /Start captioning/ })).toBeInTheDocument();
    expect(guards()).toEqual([true, true]);
    f.collab.confirm();
    expect(guards()).toEqual([false, false]);
  });

  it("after an upload the page waits for the captions: a lasting notice and a guard, then the dashboard once the server has them", async () => {
    const f = setup();
    await start();
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    f.rec.recorders[0]!.emit("audio");
    f.collab.state.unsynced = true;
    f.speech.emit({ type: "committed", text: "last line" } as ScribeEvent);
    await userEvent.click(screen.getByRole("button", { name: /End session/ }));
    await userEvent.click(screen.getByRole("button", { name: "Submit recording" }));
    const notice = await screen.findByRole("status", { name: "Saving the last captions…" });
    expect(f.deps.uploadCaptionerAudio).toHaveBeenCalledTimes(1);
    expect(navigate).not.toHaveBeenCalled();
    expect(guards()).toEqual([true, true]);
    // No second recording of a submitted session.
    expect(screen.getByRole("button", { name: /Start captioning/ }).closest("[inert]")).not.toBeNull();
    expect(within(notice).getByRole("button", { name: /Download transcript/ })).toBeInTheDocument();
    f.collab.confirm();
    await waitFor(() => expect(navigate).toHaveBeenCalledWith({ to: "/notetaker-dashboard" }));
  });

  it("unsynced captions while idle: a lasting notice while offline, and leaving asks with its own reason", async () => {
    const f = setup();
    await screen.findByRole("button", { name: /Start captioning/ });
    f.collab.state.unsynced = true;
    // A line the captioner writes while the server is out of reach (a local change of the captions).
    act(() => {
      const line = new Y.XmlElement("paragraph");
      line.insert(0, [new Y.XmlText("typed offline")]);
      f.doc().getXmlFragment("default").push([line]);
    });
    expect(screen.getByTestId("unsynced-notice")).toHaveTextContent("some captions have not reached the server");
    expect(guards()).toEqual([true, true]);
    blocker.status = "blocked";
    act(() => f.collab.state.options!.onStatus("disconnected"));
    expect(await screen.findByRole("dialog", { name: "Leave with unsynced captions?" })).toBeInTheDocument();
    blocker.status = "idle";
    f.collab.confirm();
    expect(screen.queryByTestId("unsynced-notice")).toBeNull();
    expect(guards()).toEqual([false, false]);
  });

  it.each<[string, Partial<CaptionerPageDeps>, string | null]>([
    [
      "the cache holds the audio: retry uploads it",
      { readRecoveryBlob: vi.fn(async () => new Blob(["cached"])) },
      null,
    ],
    [
      "the cache could not store it: retry uses the audio the page holds",
      { saveRecoveryBlob: vi.fn(async () => Promise.reject(new Error("quota"))) },
      null,
    ],
    ["the cache lost it: retry fails", {}, "Recovery blob not found in IndexedDB"],
  ])("upload failure, then %s", async (_n, over, retryError) => {
    const f = setup(over, true);
    await start();
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    f.rec.recorders[0]!.emit("audio");
    await userEvent.click(screen.getByRole("button", { name: /End session/ }));
    await userEvent.click(screen.getByRole("button", { name: "Submit recording" }));
    expect(await screen.findByRole("status", { name: "Upload failed" })).toBeInTheDocument();
    const saved = !over.saveRecoveryBlob;
    if (saved)
      expect(useUploadRecoveryStore.getState().pendingSessions.map((e) => e.recoveryId)).toEqual(["captioner-s1"]);
    vi.mocked(f.deps.uploadCaptionerAudio).mockImplementation(async () => "s1");
    await userEvent.click(screen.getByRole("button", { name: /Retry Upload/ }));
    if (retryError) {
      await waitFor(() =>
        expect(console.error).toHaveBeenLastCalledWith(
          "[captioner] Retry upload failed:",
          expect.objectContaining({ message: retryError }),
        ),
      );
      expect(await screen.findByRole("status", { name: "Upload failed" })).toBeInTheDocument();
      return;
    }
    await waitFor(() => expect(navigate).toHaveBeenCalledWith({ to: "/notetaker-dashboard" }));
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([]);
    const lastCall = vi.mocked(f.deps.uploadCaptionerAudio).mock.calls.at(-1)![0];
    expect(lastCall.localSessionId).toBe("s1");
    expect(lastCall.audioBlob.size).toBeGreaterThan(0);
  });

  it("a submitted session opens the review in place of this page", async () => {
    setup({
      getSessionDetail: vi.fn(async () => ({ uploads: [{ type: "cv-instant-session", status: "processing" }] })),
    });
    await waitFor(() =>
      expect(navigate).toHaveBeenCalledWith({
        to: "/captioner/$sessionId/review",
        params: { sessionId: "s1" },
        replace: true,
      }),
    );
    expect(screen.queryByRole("button", { name: /Start captioning/ })).toBeNull();
  });

  it("a session whose upload never completed opens here, and on its retry when its audio waits in the cache", async () => {
    const unfinished = vi.fn(async () => ({ uploads: [{ type: "cv-instant-session", status: "uploading" }] }));
    const first = setup({ getSessionDetail: unfinished });
    await screen.findByRole("button", { name: /Start captioning/ });
    expect(navigate).not.toHaveBeenCalled();
    cleanup();

    useUploadRecoveryStore.setState({
      pendingSessions: [
        {
          recoveryId: "captioner-s1",
          type: "captioner-session",
          title: "Kept",
          filename: "captioner-session.webm",
          mimeType: "audio/webm",
          durationMs: 4000,
          blobSizeBytes: 6,
          createdAt: 1,
          localSessionId: "s1",
        },
      ],
    });
    const f = setup({ getSessionDetail: unfinished, readRecoveryBlob: vi.fn(async () => new Blob(["cached"])) });
    const failed = await screen.findByRole("status", { name: "Upload failed" });
    expect(first.deps.uploadCaptionerAudio).not.toHaveBeenCalled();
    await userEvent.click(within(failed).getByRole("button", { name: /Retry Upload/ }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith({ to: "/notetaker-dashboard" }));
    expect(vi.mocked(f.deps.uploadCaptionerAudio).mock.calls[0]![0]).toMatchObject({ title: "Kept", durationMs: 4000 });
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([]);
  });

  it("without an address guests could open, Copy guest link is held back and says why", async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    setup({ guestLinkBase: null });
    const copy = await screen.findByRole("button", { name: /Copy guest link/ });
    expect(copy).toHaveAttribute("aria-disabled", "true");
    expect(copy).toHaveAccessibleDescription(/No guest address is set up/);
    await userEvent.click(copy);
    expect(writeText).not.toHaveBeenCalled();
    expect(screen.queryByText("Copied!")).toBeNull();
  });

  it("a second start while one is opening the microphone is ignored", async () => {
    const f = setup();
    let release!: () => void;
    vi.mocked(f.rec.platform.getUserMedia).mockImplementationOnce(
      () => new Promise((resolve) => (release = () => resolve({ getTracks: () => [] } as unknown as MediaStream))),
    );
    const button = await screen.findByRole("button", { name: /Start captioning/ });
    await userEvent.click(button);
    await userEvent.click(button);
    await act(async () => release());
    await screen.findByRole("button", { name: /End session/ });
    expect(f.rec.platform.getUserMedia).toHaveBeenCalledTimes(1);
    expect(f.speech.starts).toBe(1);
  });
});

describe("page texts", () => {
  it.each<[string | null, string]>([
    [null, "Live Caption — 5 Mar 2025"],
    ["   ", "Live Caption — 5 Mar 2025"],
    [" Biology ", "Biology"],
  ])("title for %j", (name, title) => expect(submissionTitle(name, new Date(2025, 2, 5, 12))).toBe(title));

  it.each<[string, string | null, boolean, string | null]>([
    ["s1", "https://web.test", true, "https://web.test/join/s1"],
    ["a/b?c#d", "https://web.test/", false, "https://web.test/join/a%2Fb%3Fc%23d"],
    // The browser build's own origin is a real address; the desktop program's is not.
    ["s1", null, false, "http://origin.test/join/s1"],
    ["s1", null, true, null],
    ["s1", "", true, null],
  ])("guest link of %s with the web base %j, desktop %s", (id, webBase, desktop, url) =>
    expect(guestUrlOf(id, guestLinkBase(webBase, "http://origin.test", desktop))).toBe(url),
  );
});
