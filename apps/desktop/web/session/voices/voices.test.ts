import { describe, expect, it, vi, afterEach } from "vitest";
import type { ReadingVoice, TranscriptWord, VoiceTrack } from "../../data/sessionDetail/sessionMedia";
import {
  alignDubWords,
  MAX_POLL_ATTEMPT,
  POLL_INTERVAL_MS,
  ReadingVoiceController,
  readAloudVoiceId,
  readingVoiceStatus,
  INITIAL_VOICE_VIEW,
  type VoiceCalls,
} from "./readingVoices";
import { readTextAloud, useReadAloudPlayer, type ReadTextDeps } from "./readAloud";
import { act, renderHook } from "@testing-library/react";

const words = (n: number, offset = 0, prefix = "w"): TranscriptWord[] =>
  Array.from({ length: n }, (_, i) => ({
    text: `${prefix}${i}`,
    start: i + offset,
    end: i + offset + 0.5,
    speaker_id: 0,
  }));
const voice = (voiceId: string, status = "ready"): ReadingVoice => ({
  voiceId,
  name: voiceId === "default" ? "Original" : `Voice ${voiceId}`,
  description: "",
  accents: [],
  status,
});
const OWN = words(120);
const track = (id: string, list: TranscriptWord[]): VoiceTrack => ({ id, alignmentJson: list });

function setup(over: Partial<VoiceCalls> = {}, list = [voice("default"), voice("ana"), voice("bo", "not-generated")]) {
  const calls: VoiceCalls = {
    listUploadVoices: vi.fn(async () => list),
    getUploadVoice: vi.fn(async (_u: string, v: string) =>
      v === "default" ? track("own", OWN) : v === "ana" ? track("ana-audio", words(120, 100, "x")) : null,
    ),
    getVoicePresignedUrl: vi.fn(async (id: string) => `http://media/${id}`),
    getUploadPresignedUrl: vi.fn(async () => "http://media/recording"),
    ...over,
  };
  const views: (typeof INITIAL_VOICE_VIEW)[] = [];
  const c = new ReadingVoiceController(calls, (v) => views.push(v));
  return { c, calls, views };
}
const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => vi.useRealTimers());

describe("alignDubWords", () => {
  it("keeps the recording's texts and speakers with the dub's times when the counts match", () => {
    const dub = words(120, 50, "d");
    const out = alignDubWords(OWN, dub);
    expect(out[7]).toEqual({ text: "w7", start: 57, end: 57.5, speaker_id: 0 });
    expect(alignDubWords(OWN, words(118, 0, "d"))[0]!.text).toBe("d0");
    expect(alignDubWords([], dub)).toEqual(dub);
  });
});

describe("status and read-aloud voice", () => {
  it.each([
    [{ selectedVoiceId: "default" }, null],
    [{ selectedVoiceId: "ana", activeVoiceId: "ana", generating: true }, "processing"],
    [{ selectedVoiceId: "ana", activeVoiceId: "ana" }, "ready"],
    [{ selectedVoiceId: "bo", voices: [voice("bo", "processing")] }, "processing"],
    [{ selectedVoiceId: "bo", voices: [voice("bo", "ready")] }, "ready"],
    [{ selectedVoiceId: "bo", voices: [voice("bo", "queued")] }, "not-generated"],
    [{ selectedVoiceId: "zz" }, "not-generated"],
  ])("%j reads %s", (over, status) => {
    expect(readingVoiceStatus({ ...INITIAL_VOICE_VIEW, ...over })).toBe(status);
  });

  it("speaks in the selected voice, else the listed preference, else the first reading voice", () => {
    const voices = [voice("default"), voice("ana"), voice("bo")];
    const view = { ...INITIAL_VOICE_VIEW, voices };
    expect(readAloudVoiceId({ ...view, selectedVoiceId: "bo" }, "ana")).toBe("bo");
    expect(readAloudVoiceId(view, "bo")).toBe("bo");
    expect(readAloudVoiceId(view, "gone")).toBe("ana");
    expect(readAloudVoiceId({ ...INITIAL_VOICE_VIEW, voices: [voice("default")] }, null)).toBeNull();
  });
});

describe("loading the voices", () => {
  it("selects an unlisted preference as the recording's own voice", async () => {
    const { c } = setup();
    await c.load("up", "missing");
    expect(c.state).toMatchObject({ selectedVoiceId: "default", activeVoiceId: "default", mediaUrl: null });
    expect(c.state.words).toEqual(OWN);
  });

  it("loads a ready preferred voice at once: its audio with its times on the recording's words", async () => {
    const { c } = setup();
    await c.load("up", "ana");
    expect(c.state).toMatchObject({ selectedVoiceId: "ana", activeVoiceId: "ana", generating: false });
    expect(c.state.mediaUrl).toBe("http://media/ana-audio");
    expect(c.state.words![3]).toMatchObject({ text: "w3", start: 103 });
  });

  it("a language change abandons the running load and applies the new language's preference", async () => {
    let release!: (v: ReadingVoice[]) => void;
    const { c, calls } = setup({
      listUploadVoices: vi
        .fn()
        .mockImplementationOnce(() => new Promise((r) => (release = r)))
        .mockResolvedValue([voice("default"), voice("ana"), voice("bo", "not-generated")]),
    });
    const first = c.load("up", "ana");
    await c.load("up", "bo");
    release([voice("default"), voice("ana")]);
    await first;
    expect(c.state).toMatchObject({ selectedVoiceId: "bo", activeVoiceId: "default" });
    expect(calls.getVoicePresignedUrl).not.toHaveBeenCalled();
  });

  it("falls back to the recording's voice when the dub cannot be fetched at load", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { c } = setup({
      getUploadVoice: vi.fn(async (_u: string, v: string) => {
        if (v === "ana") throw new Error("503");
        return track("own", OWN);
      }),
    });
    await c.load("up", "ana");
    expect(c.state).toMatchObject({ selectedVoiceId: "ana", activeVoiceId: "default", words: OWN });
    warn.mockRestore();
  });
});

describe("switching", () => {
  it("polls a dub that is not made yet and applies it after two polls", async () => {
    vi.useFakeTimers();
    let asked = 0;
    const { c } = setup({
      getUploadVoice: vi.fn(async (_u: string, v: string) => {
        if (v === "default") return track("own", OWN);
        asked++;
        return asked >= 3 ? track("bo-audio", words(120, 7)) : null;
      }),
    });
    await c.load("up", "bo");
    expect(c.requestReadingVoice()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(c.state).toMatchObject({ activeVoiceId: "bo", generating: true, mediaUrl: null });
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    expect(c.state.generating).toBe(true);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    expect(c.state).toMatchObject({ activeVoiceId: "bo", generating: false, mediaUrl: "http://media/bo-audio" });
    expect(c.state.words![0]).toMatchObject({ text: "w0", start: 7 });
    expect(c.requestReadingVoice()).toBe(false);
  });

  it("gives up after 121 polls 5,000 ms apart and shows the recording's voice again", async () => {
    vi.useFakeTimers();
    const { c, calls } = setup();
    await c.load("up", "bo");
    const before = vi.mocked(calls.getUploadVoice).mock.calls.length;
    c.confirm("bo");
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 0; i <= MAX_POLL_ATTEMPT; i++) await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3);
    expect(vi.mocked(calls.getUploadVoice).mock.calls.length - before).toBe(1 + 121);
    expect(c.state).toMatchObject({ generating: false, activeVoiceId: "default", selectedVoiceId: "bo" });
  });

  it("drops a late answer of a voice the user moved away from", async () => {
    vi.useFakeTimers();
    let answerBo!: (t: VoiceTrack | null) => void;
    const { c } = setup({
      getUploadVoice: vi.fn((_u: string, v: string) =>
        v === "bo"
          ? new Promise<VoiceTrack | null>((r) => (answerBo = r))
          : Promise.resolve(v === "ana" ? track("ana-audio", words(120, 100)) : track("own", OWN)),
      ),
    });
    await c.load("up", null);
    c.confirm("bo");
    c.confirm("ana");
    await vi.advanceTimersByTimeAsync(0);
    answerBo(track("bo-audio", words(120, 9)));
    await vi.advanceTimersByTimeAsync(0);
    expect(c.state).toMatchObject({ activeVoiceId: "ana", mediaUrl: "http://media/ana-audio", generating: false });
  });

  it("a dub whose audio address fails keeps the recording's words and audio together", async () => {
    const { c } = setup({ getVoicePresignedUrl: vi.fn(async () => Promise.reject(new Error("403"))) });
    await c.load("up", null);
    c.confirm("ana");
    await flush();
    await flush();
    expect(c.state).toMatchObject({ activeVoiceId: "default", generating: false, mediaUrl: null, words: OWN });
  });

  it("back to the original audio loads the recording's address again", async () => {
    const { c } = setup();
    await c.load("up", "ana");
    expect(c.useOriginalAudio()).toBe(true);
    await flush();
    expect(c.state).toMatchObject({
      selectedVoiceId: "default",
      activeVoiceId: "default",
      mediaUrl: "http://media/recording",
    });
    expect(c.useOriginalAudio()).toBe(false);
  });
});

describe("readTextAloud", () => {
  const deps = (over: Partial<ReadTextDeps> = {}) => {
    const error = vi.fn();
    const request = vi.fn(async (get: () => Promise<string>) => {
      await get();
      return true;
    });
    return {
      error,
      request,
      d: {
        player: { request, failed: () => true },
        hasReadingVoice: () => true,
        retryReadingVoice: async () => false,
        readAloud: vi.fn(async () => ({ audioBase64: "SUQz" })),
        voiceName: "Ana",
        translate: (key: string, o?: Record<string, unknown>) => (o ? `${key} ${JSON.stringify(o)}` : key),
        error,
        ...over,
      } as ReadTextDeps,
    };
  };

  it.each([
    ["   ", "session.noNotesToRead"],
    ["x".repeat(5001), 'session.readAloudTooLong {"max":5000}'],
  ])("refuses %#", async (text, message) => {
    const { d, error, request } = deps();
    await readTextAloud(text, "Notes", d);
    expect(error).toHaveBeenCalledWith(message);
    expect(request).not.toHaveBeenCalled();
  });

  it("sends 5,000 characters as a data address of MPEG audio", async () => {
    const { d, error } = deps();
    const seen: string[] = [];
    d.player.request = vi.fn(async (get: () => Promise<string>) => {
      seen.push(await get());
      return true;
    });
    await readTextAloud(` ${"y".repeat(5000)} `, "Notes", d);
    expect(d.readAloud).toHaveBeenCalledWith("y".repeat(5000));
    expect(seen).toEqual(["data:audio/mpeg;base64,SUQz"]);
    expect(error).not.toHaveBeenCalled();
  });

  it("reports no voice after the retry, and a failure but not a superseded request", async () => {
    const none = deps({ hasReadingVoice: () => false });
    await readTextAloud("hi", "Notes", none.d);
    expect(none.error).toHaveBeenCalledWith("session.readAloudNoVoice");

    const broken = deps({ readAloud: async () => ({ audioBase64: "<html>" }) });
    broken.d.player.request = async (get) =>
      get().then(
        () => true,
        () => false,
      );
    await readTextAloud("hi", "Notes", broken.d);
    expect(broken.error).toHaveBeenCalledWith("aiTools.requestFailed");

    const superseded = deps();
    superseded.d.player = { request: async () => false, failed: () => false };
    await readTextAloud("hi", "Notes", superseded.d);
    expect(superseded.error).not.toHaveBeenCalled();
  });
});

describe("useReadAloudPlayer", () => {
  it("plays only the second of two quick requests and closes when it ends", async () => {
    const made: HTMLAudioElement[] = [];
    const create = () => {
      const el = document.createElement("audio");
      el.play = vi.fn(async () => void el.dispatchEvent(new Event("play")));
      el.pause = vi.fn();
      el.load = vi.fn();
      made.push(el);
      return el;
    };
    const { result } = renderHook(() => useReadAloudPlayer(create));
    let answerFirst!: (a: string) => void;
    const first = () => new Promise<string>((r) => (answerFirst = r));
    const second = async () => "data:audio/mpeg;base64,AAAA";
    let r1!: Promise<boolean>;
    let r2!: Promise<boolean>;
    await act(async () => {
      r1 = result.current.request(first, "Notes", "Ana");
      r2 = result.current.request(second, "Selection", null);
      answerFirst("data:audio/mpeg;base64,BBBB");
    });
    expect([await r1, await r2]).toEqual([false, true]);
    expect(made).toHaveLength(1);
    expect(made[0]!.src).toContain("AAAA");
    expect(result.current).toMatchObject({ active: true, isPlaying: true, sourceLabel: "Selection" });
    expect(result.current.failed(first)).toBe(false);
    act(() => void made[0]!.dispatchEvent(new Event("ended")));
    expect(result.current).toMatchObject({ active: false, sourceLabel: null });
  });
});
