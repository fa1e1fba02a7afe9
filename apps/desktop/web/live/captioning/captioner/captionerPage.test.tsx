import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type * as Y from "yjs";
import { useUploadRecoveryStore } from "../../../data/recovery/uploadRecoveryStore";
import { readSessionMeta, sessionMetaOf } from "../captionDoc";
import type { ScribeEvent } from "../../../media/captions/RealtimeScribe";
import { CaptionerPage, guestUrlOf, submissionTitle, type CaptionerPageDeps } from "./CaptionerPage";
import { fakeRecorderPlatform } from "./testRecorder";

const navigate = vi.hoisted(() => vi.fn());
const blocker = vi.hoisted(() => ({ status: "idle", proceed: vi.fn(), reset: vi.fn() }));
vi.mock("@tanstack/react-router", async (real) => ({
  ...(await real<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
  useBlocker: () => blocker,
}));

interface FakeSpeech {
  emit: (e: ScribeEvent) => void;
  starts: number;
}

function setup(over: Partial<CaptionerPageDeps> = {}, uploadsFail = false) {
  const rec = fakeRecorderPlatform();
  const order: string[] = [];
  const speech: FakeSpeech = { emit: () => {}, starts: 0 };
  let doc: Y.Doc | null = null;
  const deps: CaptionerPageDeps = {
    getSessionDetail: vi.fn(async () => ({ uploads: [] })),
    getNoteTakerInfo: vi.fn(async () => null),
    collabServerUrl: "ws://collab.test",
    createProvider: (o) => {
      doc = o.document;
      return { setAwareness: () => {}, destroy: () => {}, hasUnsynced: () => false };
    },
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
  return { rec, deps, speech, order, doc: () => doc! };
}

beforeEach(() => {
  navigate.mockReset();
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
    // The speech connection drops: paused, audio kept.
    f.speech.emit({ type: "error", message: "closed" } as ScribeEvent);
    expect(await screen.findByRole("button", { name: /Resume/ })).toBeInTheDocument();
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

  it("empty audio goes straight to the dashboard: no cache, no entry, no upload", async () => {
    const f = setup();
    await start();
    f.speech.emit({ type: "session_started" } as ScribeEvent);
    f.rec.recorders[0]!.stop.mockImplementation(() => {
      f.rec.recorders[0]!.state = "inactive";
      queueMicrotask(() => f.rec.recorders[0]!.dispatchEvent(new Event("stop")));
    });
    await userEvent.click(screen.getByRole("button", { name: /End session/ }));
    await userEvent.click(screen.getByRole("button", { name: "Submit recording" }));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith({ to: "/notetaker-dashboard" }));
    expect(f.deps.saveRecoveryBlob).not.toHaveBeenCalled();
    expect(f.deps.uploadCaptionerAudio).not.toHaveBeenCalled();
    expect(sessionMetaOf(f.doc()).get("sessionEnded")).toBe("true");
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
    setup({ getSessionDetail: vi.fn(async () => ({ uploads: [{ type: "cv-instant-session" }] })) });
    await waitFor(() =>
      expect(navigate).toHaveBeenCalledWith({
        to: "/captioner/$sessionId/review",
        params: { sessionId: "s1" },
        replace: true,
      }),
    );
    expect(screen.queryByRole("button", { name: /Start captioning/ })).toBeNull();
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

  it.each<[string, string | null, string]>([
    ["s1", "https://web.test", "https://web.test/join/s1"],
    ["a/b?c#d", "https://web.test/", "https://web.test/join/a%2Fb%3Fc%23d"],
    ["s1", null, "http://origin.test/join/s1"],
  ])("guest link of %s", (id, base, url) => expect(guestUrlOf(id, base, "http://origin.test")).toBe(url));
});
