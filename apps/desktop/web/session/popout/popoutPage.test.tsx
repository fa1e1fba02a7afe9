import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerAreas } from "@shell/areas/registry";
import { useAuthStore } from "@shell/auth/authStore";
import { setActiveDateFormat } from "@shell/lib/format";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { testUser } from "@shell/test/users";
import { FakeDesktop } from "./fakeDesktop";
import { createPopoutPlatform, PopoutPlatformContext } from "./platform";
import { createPopoutWindows } from "./popoutWindow";
import { PopoutPage } from "./PopoutPage";
import { PopoutVideoMirror } from "./PopoutVideoMirror";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug() {}, info() {}, warn() {}, error() {} }),
}));

const session = vi.hoisted(() => ({
  current: {} as Record<string, unknown>,
}));
vi.mock("../data/useSessionData", async (original) => ({
  ...(await original<typeof import("../data/useSessionData")>()),
  useSessionData: () => session.current,
}));
vi.mock("../transcript/TranscriptPanel", () => ({
  TranscriptPanel: (p: {
    currentTimeMs: number;
    speakerNames: Record<string, string>;
    showSpeakers: boolean;
    showTimestamps: boolean;
    onSeek(ms: number): void;
  }) => (
    <div data-testid="transcript">
      {JSON.stringify({
        at: p.currentTimeMs,
        names: p.speakerNames,
        speakers: p.showSpeakers,
        timestamps: p.showTimestamps,
      })}
      <button type="button" onClick={() => p.onSeek(4200)}>
        word
      </button>
    </div>
  ),
}));
const editor = vi.hoisted(() => ({ inserted: [] as string[], replaced: [] as unknown[][] }));
const ai = vi.hoisted(() => ({
  simplifyText: vi.fn(async (_text: string) => ({ simplifiedText: "Simpler notes" })),
  rewriteText: vi.fn(),
  proofreadText: vi.fn(),
  defineText: vi.fn(),
}));
vi.mock("../../notes", async (original) => ({
  // The real bar, over the stand-in editor's text.
  SelectionToolbar: (await original<typeof import("../../notes")>()).SelectionToolbar,
  ...ai,
  appendToEditor: (_editor: unknown, html: string) => editor.inserted.push(html) > 0,
  replaceEditorSelection: (target: unknown, text: string) => editor.replaced.push([target, text]) > 0,
  personalNotesName: (id: string, shared: boolean, user?: string) => (shared && user ? `${id}-${user}` : id),
  NotesPanel: ({ sessionId, onEditorReady }: { sessionId: string; onEditorReady?: (e: unknown) => void }) => (
    <>
      <p>My own notes</p>
      <button
        type="button"
        data-room={sessionId}
        onClick={() =>
          onEditorReady?.({
            name: "the window's editor",
            chain: () => ({
              focus: () => ({ insertContent: (html: string) => ({ run: () => editor.inserted.push(html) > 0 }) }),
            }),
          })
        }
      >
        editor ready
      </button>
    </>
  ),
}));
vi.mock("../StudyAssistantHost", () => ({ SessionStudyAssistant: () => null }));
vi.mock("../../media/document/LazyPdfViewer", () => ({ PdfViewer: () => null }));

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

function sessionData(over: Record<string, unknown> = {}) {
  return {
    user: { id: "u1" },
    noteTakerMode: false,
    session: {
      id: "s1",
      isShared: false,
      userId: "u1",
      noteTakerId: null,
      orders: [],
      uploads: [],
      kestrumHardwareId: null,
    },
    transcript: [],
    abstract: null,
    keywords: null,
    audioUrl: "http://media/s1.mp4",
    pdfUrl: null,
    isVideo: true,
    isPdf: false,
    loading: false,
    error: null,
    bookmarkActions: { items: [] },
    speakerConfig: { names: { "0": "Stored name" }, colours: {} },
    collaboration: null,
    handleGetAgentToken: vi.fn(),
    ...over,
  };
}

let desktop: FakeDesktop;
let fromPopout: Array<{ event: string; payload: Record<string, unknown> }>;

async function openPage(panelId: string, sessionId = "s1") {
  const label = `panel-${sessionId}-${panelId}`;
  desktop.addWindow(label, {});
  const platform = createPopoutPlatform(() => desktop.window(label)?.shell ?? null);
  const view = render(
    <PopoutPlatformContext.Provider value={platform}>
      <PopoutPage sessionId={sessionId} panelId={panelId} />
    </PopoutPlatformContext.Provider>,
  );
  await flush();
  return { ...view, label };
}

const fromMain = (event: string, payload: unknown) => act(() => desktop.deliver(event, payload));
const sent = (event: string) => fromPopout.filter((e) => e.event === event).map((e) => e.payload);

beforeEach(async () => {
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
  desktop = new FakeDesktop(["main"]);
  fromPopout = [];
  session.current = sessionData();
  editor.inserted = [];
  editor.replaced = [];
  const main = desktop.window("main")!;
  for (const event of [
    "cv:popout-lifecycle",
    "cv:seek-request",
    "cv:add-bookmark",
    "cv:bookmark-remove",
    "cv:add-to-notes-request",
  ])
    await main.shell.listen(event, (payload) =>
      fromPopout.push({ event, payload: payload as Record<string, unknown> }),
    );
});
afterEach(() => vi.restoreAllMocks());

describe("the pop-out page", () => {
  it("refuses a panel that is not a pop-out panel and sends nothing", async () => {
    const { container } = await openPage("quiz");
    expect(container.textContent).toBe("This panel cannot be opened here.");
    expect(fromPopout).toEqual([]);
    expect(desktop.window("panel-s1-quiz")!.listenerCount("corvane://close-requested")).toBe(0);
  });

  it("says ready while the session still loads, and to every greeting", async () => {
    session.current = sessionData({ loading: true });
    await openPage("transcript");
    expect(screen.getByRole("status").textContent).toContain("Loading session...");
    fromMain("cv:popout-hello", { sessionId: "other" });
    fromMain("cv:popout-hello", {});
    await flush();
    expect(sent("cv:popout-lifecycle")).toEqual(
      Array(3).fill({
        sessionId: "s1",
        panelId: "transcript",
        windowLabel: "panel-s1-transcript",
        state: "ready",
        sourceLabel: "panel-s1-transcript",
      }),
    );
  });

  it("shows position 0 and stored speaker names before the first snapshot, then main's slices", async () => {
    await openPage("transcript");
    const shown = () => JSON.parse(screen.getByTestId("transcript").firstChild!.textContent!);
    expect(shown()).toEqual({ at: 0, names: { "0": "Stored name" }, speakers: true, timestamps: true });
    fromMain("cv:session-state", {
      protocolVersion: 1,
      sessionId: "s1",
      playback: { currentTimeMs: 9000, isPlaying: true, durationMs: null },
      bookmarks: [],
      transcript: { names: { "0": "Ada" }, colours: {}, showSpeakers: false, showTimestamps: true },
    });
    expect(shown()).toEqual({ at: 9000, names: { "0": "Ada" }, speakers: false, timestamps: true });
    fromMain("cv:session-state", {
      protocolVersion: 2,
      sessionId: "s1",
      playback: { currentTimeMs: 1, isPlaying: false, durationMs: 1 },
    });
    fromMain("cv:session-state", {
      protocolVersion: 1,
      sessionId: "s2",
      playback: { currentTimeMs: 1, isPlaying: false, durationMs: 1 },
    });
    expect(shown().at).toBe(9000);
  });

  it("after main's goodbye shows the bar and withholds requests; only this session's greeting brings it back", async () => {
    await openPage("transcript");
    fireEvent.click(screen.getByText("word"));
    await flush();
    expect(sent("cv:seek-request")).toEqual([{ sessionId: "s1", timeMs: 4200, sourceLabel: "panel-s1-transcript" }]);
    fromMain("cv:popout-goodbye", { sessionId: "s1" });
    expect(screen.getByText("Main window has left this session.")).toBeTruthy();
    fireEvent.click(screen.getByText("word"));
    fromMain("cv:popout-hello", { sessionId: "s2" });
    await flush();
    expect(sent("cv:seek-request")).toHaveLength(1);
    expect(screen.queryByText("Main window has left this session.")).toBeTruthy();
    fromMain("cv:popout-hello", { sessionId: "s1" });
    expect(screen.queryByText("Main window has left this session.")).toBeNull();
  });

  it("shows the bar when focused after main has closed", async () => {
    await openPage("video");
    desktop.destroy("main");
    act(() => void window.dispatchEvent(new Event("focus")));
    await flush();
    expect(screen.getByText("Main window has left this session.")).toBeTruthy();
  });

  it("the bookmarks panel adds at main and asks main to add to notes, and offers neither once main is away", async () => {
    const user = userEvent.setup();
    session.current = sessionData({ transcript: [{ text: "Tom & <Jerry>", start: 2.9, end: 3.2 }] });
    await openPage("bookmarks");
    await user.click(screen.getByRole("button", { name: "Add bookmark" }));
    await flush();
    expect(sent("cv:add-bookmark")).toEqual([{ sessionId: "s1", sourceLabel: "panel-s1-bookmarks" }]);
    fromMain("cv:session-state", {
      protocolVersion: 1,
      sessionId: "s1",
      bookmarks: [{ id: "b1", timestamp: 3000, wordIndex: 0, colour: "blue", updatedAt: "t" }],
    });
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    await user.click(screen.getByRole("button", { name: "Bookmark options" }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Add to Notes" }));
    await flush();
    expect(sent("cv:add-to-notes-request")).toEqual([
      { sessionId: "s1", html: "<p>Tom &amp; &lt;Jerry&gt;</p>", sourceLabel: "panel-s1-bookmarks" },
    ]);
    fromMain("cv:popout-goodbye", { sessionId: "s1" });
    await user.click(screen.getByRole("button", { name: "Bookmark options" }));
    expect(within(screen.getByRole("dialog")).queryByRole("button", { name: "Add to Notes" })).toBeNull();
  });

  it("sends closed on a close request before the window goes", async () => {
    const { label } = await openPage("transcript");
    let stillThere: boolean | null = null;
    desktop.window("main")!.shell.listen("cv:popout-lifecycle", (p) => {
      if ((p as { state: string }).state === "closed") stillThere = desktop.labels().includes(label);
    });
    await flush();
    act(() => desktop.pressClose(label));
    await vi.waitFor(() => expect(desktop.labels()).toEqual(["main"]));
    expect(stillThere).toBe(true);
  });

  describe("with notes the server has not got", () => {
    let unsynced = true;
    beforeEach(() => {
      unsynced = true;
      registerAreas([
        {
          name: "notes",
          closeHolds: [
            {
              holds: () => unsynced,
              question: {
                title: "editor.unsyncedNotesTitle",
                description: "editor.unsyncedNotesDescription",
                confirm: "editor.unsyncedNotesLeave",
                cancel: "editor.unsyncedNotesStay",
              },
            },
          ],
        },
      ]);
    });
    afterEach(() => registerAreas([]));

    const closes: Array<[string, (label: string) => unknown]> = [
      ["the window's close button", (label) => desktop.pressClose(label)],
      // Sign-out closes every pop-out from main through the same hook.
      [
        "sign-out's close of all pop-outs",
        () => createPopoutWindows(() => desktop.window("main")!.shell).closeAllPopoutWindows(),
      ],
    ];

    it.each(closes)("%s asks first; Stay keeps the window, Leave anyway closes it", async (_name, close) => {
      const user = userEvent.setup();
      const { label } = await openPage("notes");
      await act(async () => void (await close(label)));
      const question = await screen.findByRole("dialog", { name: "Leave with unsynced notes?" });
      expect(desktop.labels()).toContain(label);
      expect(desktop.window(label)!.focusCount).toBeGreaterThan(0);
      await user.click(within(question).getByRole("button", { name: "Stay" }));
      await flush();
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(desktop.labels()).toContain(label);
      // Told to the shell, so that a later close asks again instead of going as a hung hook.
      expect(desktop.window(label)!.keptOpen).toBe(1);
      expect(sent("cv:popout-lifecycle").map((p) => p.state)).not.toContain("closed");

      // The hook still answers the next close.
      await act(async () => void (await close(label)));
      const again = await screen.findByRole("dialog", { name: "Leave with unsynced notes?" });
      await user.click(within(again).getByRole("button", { name: "Leave anyway" }));
      await vi.waitFor(() => expect(desktop.labels()).toEqual(["main"]));
      expect(sent("cv:popout-lifecycle").at(-1)).toMatchObject({ state: "closed" });
    });

    it("once the edits have reached the server the close asks nothing", async () => {
      const { label } = await openPage("notes");
      unsynced = false;
      act(() => desktop.pressClose(label));
      await vi.waitFor(() => expect(desktop.labels()).toEqual(["main"]));
      expect(screen.queryByRole("dialog")).toBeNull();
    });
  });

  // Main applies these in its signed-in frame, which a pop-out does not have.
  it.each([
    ["automatic, a user in the US", "auto", "US", "03/05/2025, "],
    ["automatic, a user in Canada", "auto", "CA", "2025-03-05, "],
    ["chosen in the settings", "DD MMM YYYY", "US", "05 Mar 2025, "],
  ])("dates follow the date format main uses: %s", async (_name, dateFormat, location, shown) => {
    useUiPreferencesStore.setState({ dateFormat });
    useAuthStore.setState({ user: testUser({ location }) });
    const bookmark = { id: "b1", timestamp: 3000, wordIndex: 0, colour: "blue", updatedAt: "2025-03-05T12:00:00" };
    session.current = sessionData({ bookmarkActions: { items: [bookmark] } });
    try {
      await openPage("bookmarks");
      expect(document.querySelector("[data-card-updated]")!.textContent).toMatch(new RegExp(`^${shown}`));
    } finally {
      useAuthStore.setState({ user: null });
      useUiPreferencesStore.setState({ dateFormat: "auto" });
      setActiveDateFormat("DD/MM/YYYY");
    }
  });

  it("Return to main window focuses main and closes through the close hook", async () => {
    await openPage("transcript");
    fireEvent.click(screen.getByRole("button", { name: "Return to main window" }));
    await vi.waitFor(() => expect(desktop.labels()).toEqual(["main"]));
    expect(desktop.window("main")!.focusCount).toBe(1);
    expect(sent("cv:popout-lifecycle").at(-1)).toMatchObject({ state: "closed" });
  });

  it("queues inserts that come before the editor, in order, and ignores other sessions'", async () => {
    session.current = sessionData({ session: { ...sessionData().session, isShared: true } });
    await openPage("notes");
    expect(screen.getByText("editor ready").getAttribute("data-room")).toBe("s1-u1");
    const insert = (sessionId: string, html: string) =>
      act(() => desktop.deliver("cv:notes-insert", { sessionId, html, sourceLabel: "main" }, "panel-s1-notes"));
    insert("s1", "<p>one</p>");
    insert("s2", "<p>other</p>");
    insert("s1", "<p>two</p>");
    expect(editor.inserted).toEqual([]);
    fireEvent.click(screen.getByText("editor ready"));
    insert("s1", "<p>three</p>");
    expect(editor.inserted).toEqual(["<p>one</p>", "<p>two</p>", "<p>three</p>"]);
  });
});

describe("the notes window's selection toolbar", () => {
  // The test document lays nothing out.
  beforeEach(() => {
    Range.prototype.getBoundingClientRect = () => new DOMRect(100, 200, 80, 18);
  });
  const select = (text: string) => {
    const node = screen.getByText(text).firstChild!;
    const range = document.createRange();
    range.selectNodeContents(node);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    act(() => void document.dispatchEvent(new Event("selectionchange")));
  };
  const bar = () => screen.findByRole("toolbar", { name: "Text selection toolbar" });

  it("offers the writing tools, and an accepted result replaces the selection in this window's editor", async () => {
    await openPage("notes");
    fireEvent.click(screen.getByText("editor ready"));
    select("My own notes");
    const toolbar = await bar();
    expect(within(toolbar).getByRole("button", { name: "Writing tools" })).toBeInTheDocument();
    await userEvent.click(within(toolbar).getByRole("button", { name: "Simplify" }));
    await userEvent.click(await screen.findByRole("button", { name: "Accept" }));
    expect(ai.simplifyText.mock.calls[0]?.[0]).toBe("My own notes");
    expect(editor.replaced).toEqual([[expect.objectContaining({ name: "the window's editor" }), "Simpler notes"]]);
  });

  it.each<[string, Record<string, unknown>]>([
    ["someone else's shared session (read only)", { isShared: true, userId: "u2" }],
    ["the note-taker's view", { noteTakerId: "u1" }],
  ])("offers no writing tools in %s", async (_name, over) => {
    session.current = sessionData({
      session: { ...sessionData().session, ...over },
      noteTakerMode: "noteTakerId" in over,
    });
    await openPage("notes");
    select("My own notes");
    const toolbar = await bar();
    expect(within(toolbar).queryByRole("button", { name: "Writing tools" })).toBeNull();
  });
});

describe("main's position in a pop-out", () => {
  const snapshot = (seq: number, playback: Record<string, unknown>) =>
    fromMain("cv:session-state", {
      protocolVersion: 1,
      sessionId: "s1",
      order: { epoch: "e", seq },
      playback: { durationMs: 60000, ...playback },
    });
  // The page opens on real timers; then the clock is the test's, React's own scheduling left real.
  const open = async (panelId: string) => {
    const view = await openPage(panelId);
    vi.useFakeTimers({ now: 500_000, toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
    return view;
  };
  afterEach(() => vi.useRealTimers());
  const openTranscript = async () => {
    await open("transcript");
    return () => (JSON.parse(screen.getByTestId("transcript").firstChild!.textContent!) as { at: number }).at;
  };

  it.each([
    ["without a rate, at 1x", {}, 1],
    ["at 2x", { playbackRate: 2 }, 2],
  ])(
    "runs on while playing %s from when main took it, between snapshots, and lands exactly on a pause",
    async (_name, speed, rate) => {
      const at = await openTranscript();
      // Taken 800 ms before it arrives.
      snapshot(1, { currentTimeMs: 10_000, isPlaying: true, atMs: 499_200, ...speed });
      expect(at()).toBe(10_000 + 800 * rate);
      // No snapshot for 600 ms: the words move on by themselves, as fast as main's.
      for (let i = 0; i < 4; i++) await act(() => vi.advanceTimersByTimeAsync(150));
      expect(at()).toBeGreaterThanOrEqual(10_000 + 1250 * rate);
      expect(at()).toBeLessThanOrEqual(10_000 + 1400 * rate);
      // The pause, late as well, is where main stopped, and stays.
      snapshot(2, { currentTimeMs: 11_050, isPlaying: false, atMs: 500_100, ...speed });
      expect(at()).toBe(11_050);
      await act(() => vi.advanceTimersByTimeAsync(2000));
      expect(at()).toBe(11_050);
    },
  );

  it.each([
    ["a snapshot 10 s old runs on at most 3 s", { currentTimeMs: 10_000, atMs: 490_000 }, 13_000],
    ["never past the media's end", { currentTimeMs: 59_500, atMs: 499_000 }, 60_000],
    ["a stamp from the future is not run back", { currentTimeMs: 10_000, atMs: 501_000 }, 10_000],
    ["an unstamped snapshot is taken as it comes", { currentTimeMs: 10_000 }, 10_000],
    ["at 1.5x by half as much again", { currentTimeMs: 10_000, atMs: 499_000, playbackRate: 1.5 }, 11_500],
    ["at 2x at most 3 s of media", { currentTimeMs: 10_000, atMs: 498_000, playbackRate: 2 }, 13_000],
    ["at 2x never past the media's end", { currentTimeMs: 59_500, atMs: 499_500, playbackRate: 2 }, 60_000],
  ])("%s", async (_name, playback, expected) => {
    const at = await openTranscript();
    snapshot(1, { isPlaying: true, ...playback });
    expect(at()).toBe(expected);
  });

  it.each([
    ["without a rate", {}, 1],
    ["at 2x", { playbackRate: 2 }, 2],
  ])(
    "a mirror playing beside main %s is left alone by a late snapshot, and a far one seeks to main's time now",
    async (_name, speed, rate) => {
      vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(() => Promise.resolve());
      const { container } = await open("video");
      const video = container.querySelector("video")!;
      const seeks: number[] = [];
      let time = 20 + 0.8 * rate;
      Object.defineProperty(video, "currentTime", {
        get: () => time,
        set: (v: number) => void seeks.push((time = v)),
        configurable: true,
      });
      // Main was at 20 s 800 ms ago, so further on now, where the mirror plays.
      snapshot(1, { currentTimeMs: 20_000, isPlaying: true, atMs: 499_200, ...speed });
      await act(() => vi.advanceTimersByTimeAsync(300));
      time += 0.3 * rate;
      snapshot(2, { currentTimeMs: 20_000 + 300 * rate, isPlaying: true, atMs: 499_500, ...speed });
      expect(seeks).toEqual([]);
      // Stuck at 5 s, it goes to main's time now, not to the last snapshot's.
      time = 5;
      await act(() => vi.advanceTimersByTimeAsync(150));
      expect(seeks).toHaveLength(1);
      expect(seeks[0]).toBeCloseTo(20 + 1.25 * rate, 2);
    },
  );

  it("plays the mirror at main's speed as it changes, and at 1x where a snapshot does not say", async () => {
    vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(() => Promise.resolve());
    const { container } = await open("video");
    const video = container.querySelector("video")!;
    const rates: [number, number][] = [];
    for (const [seq, speed] of [
      [1, { playbackRate: 2 }],
      [2, { playbackRate: 2 }],
      [3, { playbackRate: 0.75 }],
      [4, {}],
    ] as const) {
      snapshot(seq, { currentTimeMs: 1000 * seq, isPlaying: true, atMs: 500_000, ...speed });
      rates.push([video.playbackRate, video.defaultPlaybackRate]);
    }
    expect(rates).toEqual([
      [2, 2],
      [2, 2],
      [0.75, 0.75],
      [1, 1],
    ]);
  });
});

describe("the video mirror", () => {
  it.each([1, 2])(
    "whose seeks take 0.6 s while main plays at %sx catches up with main instead of chasing it",
    (rate) => {
      vi.useFakeTimers();
      try {
        let main = 0;
        const view = (playing: boolean) => (
          <PopoutVideoMirror
            src="http://m/v.mp4"
            currentTimeMs={Math.round(main * 1000)}
            isPlaying={playing}
            playbackRate={rate}
          />
        );
        const { container, rerender } = render(view(false));
        const video = container.querySelector("video")!;
        const mirror = { time: 0, seeking: false, seeks: 0 };
        vi.spyOn(video, "play").mockImplementation(() => Promise.resolve());
        Object.defineProperties(video, {
          seeking: { get: () => mirror.seeking },
          currentTime: {
            get: () => mirror.time,
            set: (v: number) => {
              mirror.seeks++;
              mirror.seeking = true;
              setTimeout(() => {
                mirror.time = v;
                mirror.seeking = false;
                video.dispatchEvent(new Event("seeked"));
              }, 600);
            },
          },
        });
        // Main plays on from 10 s while the mirror is still at the start; the
        // mirror's element plays at the rate it was given.
        main = 10;
        rerender(view(true));
        const drifts: number[] = [];
        for (let step = 1; step <= 160; step++) {
          act(() => vi.advanceTimersByTime(50));
          main += 0.05 * rate;
          if (!mirror.seeking) mirror.time += 0.05 * video.playbackRate;
          if (step % 3 === 0) rerender(view(true));
          if (step > 100) drifts.push(mirror.seeking ? Infinity : Math.abs(mirror.time - main));
        }
        expect(Math.max(...drifts)).toBeLessThanOrEqual(0.35);
        expect(mirror.seeks).toBeLessThanOrEqual(3);
      } finally {
        vi.useRealTimers();
      }
    },
  );

  it.each([
    [10300, 10],
    [10400, 10.4],
  ])("with the element at 10 s, %s ms leaves it at %s s", (ms, expected) => {
    const { container, rerender } = render(
      <PopoutVideoMirror src="http://m/v.mp4" currentTimeMs={0} isPlaying={false} />,
    );
    const video = container.querySelector("video")!;
    let time = 10;
    Object.defineProperty(video, "currentTime", {
      get: () => time,
      set: (v: number) => void (time = v),
      configurable: true,
    });
    rerender(<PopoutVideoMirror src="http://m/v.mp4" currentTimeMs={ms} isPlaying={false} />);
    expect(time).toBe(expected);
    expect(video.muted).toBe(true);
    expect(video.getAttribute("aria-label")).toBe("Video");
  });
});
