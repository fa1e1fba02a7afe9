import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useZoomStore } from "@shell/zoom/zoomStore";
import type { Bookmark } from "../bookmarks";
import { FakeDesktop } from "./fakeDesktop";
import { createPopoutPlatform, PopoutPlatformContext } from "./platform";
import { usePoppedPanelsStore } from "./poppedPanelsStore";
import type { PanelId } from "./protocol";
import { usePopoutSync } from "./usePopoutSync";
import { insertIntoNotesBy, useViewerPopouts, type ViewerPopoutState } from "./useViewerPopouts";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug() {}, info() {}, warn() {}, error() {} }),
}));

const store = usePoppedPanelsStore.getState;
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

/** A playback store like the viewer's: a published time and its listeners. */
function fakePlayback() {
  let time = 0;
  const listeners = new Set<() => void>();
  return {
    subscribeTime: (l: () => void) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    getCurrentTimeMs: () => time,
    publish(ms: number) {
      time = ms;
      listeners.forEach((l) => l());
    },
  };
}

let desktop: FakeDesktop;
beforeEach(() => {
  desktop = new FakeDesktop(["main"]);
  store().reset();
});
afterEach(() => store().reset());

function mainWindow(initialSession = "s1", viewer?: Partial<ViewerPopoutState>) {
  const platform = createPopoutPlatform(() => desktop.window("main")?.shell ?? null);
  const wrapper = ({ children }: { children: ReactNode }) => (
    <PopoutPlatformContext.Provider value={platform}>{children}</PopoutPlatformContext.Provider>
  );
  const playback = fakePlayback();
  const state: ViewerPopoutState = {
    subscribeTime: playback.subscribeTime,
    getCurrentTimeMs: playback.getCurrentTimeMs,
    isPlaying: true,
    playbackRate: 1,
    durationMs: 60000,
    seek: vi.fn(),
    bookmarks: [],
    addBookmark: vi.fn(),
    removeBookmark: vi.fn(),
    recolourBookmark: vi.fn(),
    transcript: { names: {}, colours: {}, showSpeakers: true, showTimestamps: true },
    insertIntoNotes: vi.fn(() => true),
    ...viewer,
  };
  const hook = renderHook(
    ({ sessionId, state }: { sessionId: string; state: ViewerPopoutState }) => {
      const sync = usePopoutSync(sessionId, "Week 1");
      useViewerPopouts(sync, state);
      return sync;
    },
    { wrapper, initialProps: { sessionId: initialSession, state } },
  );
  return { ...hook, playback, state };
}

/** A pop-out window that only listens, and sends as its page would. */
async function popout(label: string) {
  const w = desktop.window(label) ?? desktop.addWindow(label, {});
  const states: unknown[] = [];
  await w.shell.listen("cv:session-state", (p) => states.push(p));
  await w.shell.listen("cv:notes-insert", () => undefined);
  return {
    states,
    send: (event: string, payload: unknown) => act(() => w.shell.invoke("popout_emit", { event, payload })),
  };
}

const mainEvents = (event: string) =>
  desktop.calls.filter((c) => c.caller === "main" && c.args.event === event).map((c) => c.args.payload);

describe("greeting, pruning and farewell", () => {
  it("greets only once the lifecycle subscription is up", async () => {
    desktop.holdListens = true;
    mainWindow();
    await flush();
    expect(mainEvents("cv:popout-hello")).toEqual([]);
    desktop.holdListens = false;
    act(() => desktop.releaseListens());
    await flush();
    expect(mainEvents("cv:popout-hello")).toEqual([{ sessionId: "s1" }]);
    expect(desktop.window("main")!.listenerCount("cv:popout-lifecycle")).toBeGreaterThan(0);
  });

  it("prunes every session's entries whose windows are gone, keeping a failed lookup's", async () => {
    desktop.addWindow("panel-s1-transcript", {});
    store().markPoppedOut("s1", "transcript");
    store().markPoppedOut("s1", "notes");
    store().markPoppedOut("s2", "video");
    const { result } = mainWindow();
    await flush();
    expect(store().popped).toEqual([{ sessionId: "s1", panelId: "transcript" }]);
    expect(result.current.poppedPanelIds).toEqual(["transcript"]);
  });

  it("keeps a closed pop-out's entry while main is elsewhere and prunes it at the next greeting", async () => {
    const first = mainWindow();
    await flush();
    store().markPoppedOut("s1", "bookmarks");
    first.unmount();
    expect(mainEvents("cv:popout-goodbye")).toEqual([{ sessionId: "s1" }]);
    expect(store().popped).toHaveLength(1);
    mainWindow();
    await flush();
    expect(store().popped).toEqual([]);
  });

  it("switching to session B says goodbye to A, keeps A's entries and A's greeting brings them back", async () => {
    desktop.addWindow("panel-A-video", {});
    const a = await popout("panel-A-video");
    store().markPoppedOut("A", "video");
    const { rerender, state, result } = mainWindow("A");
    await flush();
    rerender({ sessionId: "B", state });
    await flush();
    expect(mainEvents("cv:popout-goodbye")).toEqual([{ sessionId: "A" }]);
    expect(mainEvents("cv:popout-hello")).toEqual([{ sessionId: "A" }, { sessionId: "B" }]);
    expect(result.current.poppedPanelIds).toEqual([]);
    expect(store().popped).toEqual([{ sessionId: "A", panelId: "video" }]);
    // A's pop-out answers B's greeting; main ignores another session's ready.
    const before = a.states.length;
    await a.send("cv:popout-lifecycle", {
      sessionId: "A",
      panelId: "video",
      windowLabel: "panel-A-video",
      state: "ready",
    });
    await flush();
    expect(a.states).toHaveLength(before);
    rerender({ sessionId: "A", state });
    await flush();
    await a.send("cv:popout-lifecycle", {
      sessionId: "A",
      panelId: "video",
      windowLabel: "panel-A-video",
      state: "ready",
    });
    await flush();
    expect(result.current.poppedPanelIds).toEqual(["video"]);
    expect(a.states.at(-1)).toMatchObject({ protocolVersion: 1, sessionId: "A", bookmarks: [], transcript: {} });
  });

  it("takes lifecycle events only from pop-outs of this session", async () => {
    const { result } = mainWindow();
    await flush();
    const lifecycle = (state: string, sourceLabel?: string) =>
      act(() =>
        desktop.deliver(
          "cv:popout-lifecycle",
          { sessionId: "s1", panelId: "notes", windowLabel: "panel-s1-notes", state, sourceLabel },
          "main",
        ),
      );
    lifecycle("ready", "main");
    expect(result.current.poppedPanelIds).toEqual([]);
    lifecycle("opened", "panel-s1-notes");
    expect(result.current.poppedPanelIds).toEqual(["notes"]);
    lifecycle("closed", "panel-s1-notes");
    expect(result.current.poppedPanelIds).toEqual([]);
  });
});

describe("popping out and back", () => {
  it("opens the window with the label and session title at the zoom level, and ignores quiz", async () => {
    useZoomStore.getState().setZoomLevel(125);
    const { result } = mainWindow();
    await flush();
    act(() => result.current.onPopOut("quiz"));
    act(() => result.current.onPopOut("video"));
    expect(result.current.poppedPanelIds).toEqual(["video"]);
    await flush();
    expect(desktop.window("panel-s1-video")?.options).toMatchObject({ title: "Video — Week 1", width: 650 });
    act(() => result.current.onBringBack("video"));
    expect(result.current.poppedPanelIds).toEqual([]);
    await flush();
    expect(desktop.labels()).toEqual(["main"]);
    useZoomStore.getState().setZoomLevel(100);
  });

  it("takes the panel back when the window cannot be made", async () => {
    const { result } = mainWindow("bad/id");
    await flush();
    act(() => result.current.onPopOut("notes"));
    expect(result.current.poppedPanelIds).toEqual(["notes"]);
    await flush();
    expect(result.current.poppedPanelIds).toEqual([]);
  });
});

describe("snapshots", () => {
  const playbackSlices = (states: unknown[]) =>
    states.filter((s) => "playback" in (s as object) && !("bookmarks" in (s as object)));
  // A video pop-out out since 100 s on the fake wall clock.
  const videoOutAt100s = async () => {
    vi.setSystemTime(100_000);
    const w = await popout("panel-s1-video");
    const main = mainWindow();
    await flush();
    act(() => store().markPoppedOut("s1", "video"));
    await flush();
    return { w, ...main };
  };
  const playbackOf = (w: { states: unknown[] }) =>
    w.states.map((s) => (s as { playback: Record<string, unknown> }).playback);

  it.each<[string, PanelId[], boolean]>([
    ["bookmarks", ["bookmarks"], true],
    ["transcript", ["transcript"], true],
    ["video", ["video"], true],
    ["notes only", ["notes"], false],
    ["document and assistant", ["document", "assistant"], false],
  ])("playback slices while %s is out: %s", async (_n, panels, expected) => {
    const w = await popout("panel-s1-x");
    const { playback } = mainWindow();
    await flush();
    act(() => panels.forEach((p) => store().markPoppedOut("s1", p)));
    act(() => playback.publish(150));
    act(() => playback.publish(300));
    await flush();
    expect(playbackSlices(w.states).length > 0).toBe(expected);
    if (expected)
      expect(playbackSlices(w.states).at(-1)).toEqual({
        protocolVersion: 1,
        sessionId: "s1",
        order: { epoch: expect.any(String), seq: expect.any(Number) },
        playback: { currentTimeMs: 300, isPlaying: true, durationMs: 60000, playbackRate: 1, atMs: expect.any(Number) },
      });
  });

  it("says when each slice's position was true: at its publication while playing, else when sent", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      const { w, playback, rerender, state } = await videoOutAt100s();
      vi.setSystemTime(101_000);
      act(() => playback.publish(1000));
      // A window ready 400 ms later hears the held position with its own time.
      vi.setSystemTime(101_400);
      await w.send("cv:popout-lifecycle", {
        sessionId: "s1",
        panelId: "video",
        windowLabel: "panel-s1-video",
        state: "ready",
      });
      await flush();
      vi.setSystemTime(102_000);
      rerender({ sessionId: "s1", state: { ...state, isPlaying: false } });
      await flush();
      // Played again 5 s later, the position held since the pause is true now.
      vi.setSystemTime(107_000);
      rerender({ sessionId: "s1", state: { ...state, isPlaying: true } });
      await flush();
      const slices = playbackOf(w);
      expect(slices.slice(-4).map((p) => [p.currentTimeMs, p.isPlaying, p.atMs])).toEqual([
        [1000, true, 101_000],
        [1000, true, 101_000],
        [1000, false, 102_000],
        [1000, true, 107_000],
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("leaves unstamped a position main publishes again unmoved while playing, so the pop-outs hold it", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      const { w, playback } = await videoOutAt100s();
      for (const [at, ms] of [
        [100_150, 0],
        [100_300, 150],
        [100_450, 300],
        [100_600, 300],
        [100_750, 300],
        [100_900, 450],
      ] as const) {
        vi.setSystemTime(at);
        act(() => playback.publish(ms));
      }
      await flush();
      const slices = playbackOf(w);
      // Played from 0 at 100 s, the element starts late, then stalls at 0.3 s.
      expect(slices.slice(-7).map((p) => [p.currentTimeMs, p.atMs])).toEqual([
        [0, 100_000],
        [0, undefined],
        [150, 100_300],
        [300, 100_450],
        [300, undefined],
        [300, undefined],
        [450, 100_900],
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("sends main's speed as it changes, playing or paused, with the position's own stamp", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      const { w, playback, rerender, state } = await videoOutAt100s();
      vi.setSystemTime(101_000);
      act(() => playback.publish(1000));
      // Main goes to 2x 100 ms after its last publication; the position was true then.
      vi.setSystemTime(101_100);
      rerender({ sessionId: "s1", state: { ...state, playbackRate: 2 } });
      await flush();
      vi.setSystemTime(102_000);
      rerender({ sessionId: "s1", state: { ...state, playbackRate: 2, isPlaying: false } });
      await flush();
      vi.setSystemTime(103_000);
      rerender({ sessionId: "s1", state: { ...state, playbackRate: 1.5, isPlaying: false } });
      await flush();
      const slices = playbackOf(w);
      expect(slices.slice(-4).map((p) => [p.playbackRate, p.isPlaying, p.atMs])).toEqual([
        [1, true, 101_000],
        [2, true, 101_000],
        [2, false, 102_000],
        [1.5, false, 103_000],
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("bringing video back keeps the slices while the transcript is out; bringing that back stops them", async () => {
    const w = await popout("panel-s1-x");
    const { playback } = mainWindow();
    await flush();
    act(() => {
      store().markPoppedOut("s1", "transcript");
      store().markPoppedOut("s1", "video");
    });
    act(() => store().markRestored("s1", "video"));
    await flush();
    const before = playbackSlices(w.states).length;
    act(() => playback.publish(450));
    await flush();
    expect(playbackSlices(w.states).length).toBe(before + 1);
    act(() => store().markRestored("s1", "transcript"));
    act(() => playback.publish(600));
    await flush();
    expect(playbackSlices(w.states).length).toBe(before + 1);
  });

  it("sends the bookmarks slice on each change while bookmarks is out, and a full snapshot on ready", async () => {
    const w = await popout("panel-s1-bookmarks");
    const b: Bookmark = { id: "b1", timestamp: 5, wordIndex: 0, colour: "blue", updatedAt: "t" };
    const { rerender, state, playback } = mainWindow();
    await flush();
    act(() => store().markPoppedOut("s1", "bookmarks"));
    rerender({ sessionId: "s1", state: { ...state, bookmarks: [b] } });
    await flush();
    const bookmarkSlices = w.states.filter((s) => "bookmarks" in (s as object));
    expect(bookmarkSlices.map((s) => (s as { bookmarks: unknown[] }).bookmarks.length)).toEqual([0, 1]);
    act(() => playback.publish(2000));
    await w.send("cv:popout-lifecycle", {
      sessionId: "s1",
      panelId: "bookmarks",
      windowLabel: "panel-s1-bookmarks",
      state: "ready",
    });
    await flush();
    // One sender's count, up with every snapshot, for the windows to order them by.
    const orders = w.states.map((s) => (s as { order: { epoch: string; seq: number } }).order);
    expect(new Set(orders.map((o) => o.epoch)).size).toBe(1);
    expect(orders.map((o) => o.seq)).toEqual([...orders.map((o) => o.seq)].sort((x, y) => x - y));
    expect(new Set(orders.map((o) => o.seq)).size).toBe(orders.length);
    expect(w.states.at(-1)).toEqual({
      protocolVersion: 1,
      sessionId: "s1",
      order: orders.at(-1),
      playback: { currentTimeMs: 2000, isPlaying: true, durationMs: 60000, playbackRate: 1, atMs: expect.any(Number) },
      bookmarks: [b],
      transcript: { names: {}, colours: {}, showSpeakers: true, showTimestamps: true },
    });
  });
});

describe("requests", () => {
  it("adds a bookmark at main's position and seeks, for this session's pop-outs only", async () => {
    const w = await popout("panel-s1-bookmarks");
    const at: number[] = [];
    const { playback, state } = mainWindow("s1", { addBookmark: () => at.push(playback.getCurrentTimeMs()) });
    await flush();
    act(() => playback.publish(7300));
    await w.send("cv:add-bookmark", { sessionId: "s1" });
    await w.send("cv:add-bookmark", { sessionId: "s2" });
    await w.send("cv:seek-request", { sessionId: "s1", timeMs: 1234 });
    await w.send("cv:bookmark-remove", { sessionId: "s1", bookmarkId: "b1" });
    await w.send("cv:bookmark-colour", { sessionId: "s1", bookmarkId: "b1", colour: "red" });
    await w.send("cv:bookmark-colour", { sessionId: "s1", bookmarkId: "b1", colour: "mauve" });
    expect(at).toEqual([7300]);
    expect(state.seek).toHaveBeenCalledWith(1234);
    expect(state.removeBookmark).toHaveBeenCalledWith("b1");
    expect(state.recolourBookmark).toHaveBeenCalledTimes(1);
  });

  it("puts an add-to-notes request into the notes pop-out when the notes are out", async () => {
    const notes = desktop.addWindow("panel-s1-notes", {});
    const inserts: unknown[] = [];
    await notes.shell.listen("cv:notes-insert", (p) => inserts.push(p));
    const w = await popout("panel-s1-bookmarks");
    let sync!: ReturnType<typeof usePopoutSync>;
    const editor = vi.fn(() => true);
    const { result } = mainWindow("s1", {
      insertIntoNotes: (html) => insertIntoNotesBy(html, sync, editor, () => undefined),
    });
    sync = result.current;
    await flush();
    act(() => store().markPoppedOut("s1", "notes"));
    sync = result.current;
    await w.send("cv:add-to-notes-request", { sessionId: "s1", html: "<p>a &amp; b</p>" });
    expect(inserts).toEqual([{ sessionId: "s1", html: "<p>a &amp; b</p>", sourceLabel: "main" }]);
    expect(editor).not.toHaveBeenCalled();
  });

  it.each([
    ["notes out", true, true, "window"],
    ["editor open", false, true, "editor"],
    ["neither", false, false, "error"],
  ])("insertIntoNotes with %s", (_n, notesOut, editorOpen, road) => {
    const went: string[] = [];
    const ok = insertIntoNotesBy(
      "<p>x</p>",
      { poppedPanelIds: notesOut ? ["notes"] : [], broadcastNotesInsert: () => went.push("window") },
      () => (editorOpen ? went.push("editor") > 0 : false),
      () => went.push("error"),
    );
    expect(went).toEqual([road]);
    expect(ok).toBe(road !== "error");
  });
});
