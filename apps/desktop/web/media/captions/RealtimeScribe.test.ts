import { describe, expect, it, vi, beforeEach } from "vitest";

const { warn } = vi.hoisted(() => ({ warn: vi.fn() }));
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn, error: vi.fn() }),
}));

import { RealtimeScribeClient, buildScribeUrl, mapScribeMessage, type ScribeEvent } from "./RealtimeScribe";
import { Resampler, audioChunkMessage, floatTo16BitPcm, pcm16ToBase64 } from "./scribeAudio";
import { speechToTextBaseUrl } from "./speechConfig";
import { fakeScribeEnvironment } from "./testing/fakeScribeEnvironment";

beforeEach(() => warn.mockReset());

describe("audio conversion", () => {
  it.each([
    [-1, -32768],
    [-0.5, -16384],
    [0, 0],
    [0.5, 16383],
    [1, 32767],
    [1.7, 32767],
    [-3, -32768],
    [NaN, 0],
  ])("sample %f becomes %i", (input, expected) => {
    expect(floatTo16BitPcm(new Float32Array([input]))[0]).toBe(expected);
  });

  it("lays a 4096-frame buffer out as 8192 little-endian bytes of padded base64", () => {
    const samples = new Float32Array(4096);
    samples[0] = -1;
    samples[1] = 0.5;
    const frame = JSON.parse(audioChunkMessage(samples, 16000));
    expect(Object.keys(frame)).toEqual(["message_type", "audio_base_64", "sample_rate"]);
    expect(frame.message_type).toBe("input_audio_chunk");
    expect(frame.sample_rate).toBe(16000);
    expect(frame.audio_base_64).toHaveLength(10924);
    const bytes = Uint8Array.from(atob(frame.audio_base_64), (c) => c.charCodeAt(0));
    expect(bytes.length).toBe(8192);
    expect([...bytes.subarray(0, 4)]).toEqual([0x00, 0x80, 0xff, 0x3f]);
  });

  it("base64 matches Node's encoder for a buffer longer than one text block", () => {
    const pcm = new Int16Array(9000).map((_, i) => ((i * 7919) % 65536) - 32768);
    expect(pcm16ToBase64(pcm)).toBe(Buffer.from(pcm.buffer).toString("base64"));
  });
});

describe("resampler", () => {
  const rms = (a: Float32Array) => Math.sqrt(a.reduce((s, v) => s + v * v, 0) / a.length);
  function run(freq: number, fromRate = 48000): Float32Array[] {
    const r = new Resampler(fromRate, 16000, 4096);
    const blocks: Float32Array[] = [];
    // Engine buffers of 4096 at the engine rate: one second of tone.
    for (let start = 0; start < fromRate; start += 4096) {
      const buf = new Float32Array(4096).map((_, i) => 0.5 * Math.sin((2 * Math.PI * freq * (start + i)) / fromRate));
      r.push(buf, (b) => blocks.push(b.slice()));
    }
    return blocks;
  }

  it("keeps a 1 kHz tone and gives whole 4096-sample blocks at 16 kHz", () => {
    const blocks = run(1000);
    expect(blocks.length).toBe(3);
    for (const b of blocks) expect(b.length).toBe(4096);
    expect(rms(blocks[1]!)).toBeGreaterThan((0.5 / Math.SQRT2) * 0.9);
  });

  it("attenuates a 12 kHz tone instead of folding it into speech", () => {
    const blocks = run(12000);
    expect(rms(blocks[1]!)).toBeLessThan((0.5 / Math.SQRT2) * 0.05);
  });

  it("also serves a 44.1 kHz engine", () => {
    const blocks = run(1000, 44100);
    expect(blocks.length).toBeGreaterThanOrEqual(2);
    expect(rms(blocks[1]!)).toBeGreaterThan(0.3);
  });
});

describe("address", () => {
  it.each([
    [{ token: "t" }, "token=t&include_timestamps=true&audio_format=pcm_16000&commit_strategy=vad"],
    [{ token: "t", languageCode: "" }, "token=t&include_timestamps=true&audio_format=pcm_16000&commit_strategy=vad"],
    [
      { token: "t", languageCode: "de", vadSilenceThresholdSeconds: 1.5 },
      "token=t&include_timestamps=true&audio_format=pcm_16000&commit_strategy=vad&language_code=de&vad_silence_threshold_secs=1.5",
    ],
    [
      { token: "a+b/c=", sampleRate: 8000, commitStrategy: "manual" },
      "token=a%2Bb%2Fc%3D&include_timestamps=true&audio_format=pcm_8000&commit_strategy=manual",
    ],
  ])("%j", (config, query) => {
    expect(buildScribeUrl("wss://speech.example", config)).toBe(
      `wss://speech.example/v1/speech-to-text/realtime?${query}`,
    );
  });

  it.each([
    [undefined, "wss://api.elevenlabs.io"],
    ["wss://speech.example/", "wss://speech.example"],
    ["ws://127.0.0.1:9999", "ws://127.0.0.1:9999"],
    ["ws://localhost:1", "ws://localhost:1"],
  ])("setting %s gives %s", (value, base) => {
    expect(speechToTextBaseUrl({ VITE_SPEECH_TO_TEXT_URL: value })).toBe(base);
  });

  it.each([
    "ws://speech.example",
    "https://speech.example",
    "not an address",
    "wss://u:p@speech.example",
    "wss://s.example/?x=1",
  ])("refuses %s: the token would travel in the clear or the address is unusable", (value) => {
    expect(() => speechToTextBaseUrl({ VITE_SPEECH_TO_TEXT_URL: value })).toThrow(/VITE_SPEECH_TO_TEXT_URL/);
  });
});

describe("message mapping", () => {
  it.each<[unknown, ScribeEvent | null]>([
    [
      { message_type: "session_started", session_id: "s1" },
      { type: "session_started", sessionId: "s1" },
    ],
    [
      { message_type: "session_started", session_id: 5 },
      { type: "session_started", sessionId: "" },
    ],
    [
      { message_type: "partial_transcript", text: "hel" },
      { type: "partial", text: "hel" },
    ],
    [{ message_type: "partial_transcript" }, { type: "partial", text: "" }],
    [{ message_type: "committed_transcript", text: "hello" }, null],
    [
      { message_type: "committed_transcript_with_timestamps", text: "hi", words: "no", language_code: 3 },
      { type: "committed", text: "hi", words: [], languageCode: null },
    ],
    [
      {
        message_type: "committed_transcript_with_timestamps",
        text: "hi there",
        language_code: "en",
        words: [{ text: "hi", start: 0.1, end: 0.4, type: "word", speaker_id: "a" }, { start: "x" }, null],
      },
      {
        type: "committed",
        text: "hi there",
        languageCode: "en",
        words: [
          { text: "hi", start: 0.1, end: 0.4, type: "word", speakerId: "a" },
          { text: "", start: 0, end: 0, type: "word", speakerId: null },
          { text: "", start: 0, end: 0, type: "word", speakerId: null },
        ],
      },
    ],
    [
      { message_type: "quota_exceeded", error: "Quota used up" },
      { type: "error", message: "Quota used up" },
    ],
    [{ message_type: "rate_limited" }, { type: "error", message: "rate_limited" }],
    [
      { message_type: "auth_error", error: 1 },
      { type: "error", message: "auth_error" },
    ],
    [
      { message_type: "session_time_limit_exceeded", error: "Too long" },
      { type: "error", message: "Too long" },
    ],
    [
      { message_type: "error", error: "boom" },
      { type: "error", message: "boom" },
    ],
    [{ message_type: "something_new" }, null],
    [{ message_type: 7 }, null],
    [[1, 2], null],
    ["text", null],
    [null, null],
  ])("%j", (message, event) => {
    expect(mapScribeMessage(message)).toEqual(event);
  });
});

function started(rules?: Parameters<typeof fakeScribeEnvironment>[0]) {
  const { env, state } = fakeScribeEnvironment(rules);
  const events: ScribeEvent[] = [];
  const client = new RealtimeScribeClient(
    { token: "secret", vadSilenceThresholdSeconds: 1.5 },
    (e) => events.push(e),
    env,
  );
  return { client, env, state, events };
}

describe("RealtimeScribeClient", () => {
  it("opens the microphone with exactly the five constraints", async () => {
    const { client, state } = started();
    await client.start("mic-2");
    await started().client.start();
    expect(state.constraints[0]).toEqual({
      audio: {
        deviceId: { exact: "mic-2" },
        sampleRate: { ideal: 16000 },
        channelCount: 1,
        echoCancellation: true,
        noiseSuppression: true,
      },
    });
    const other = started();
    await other.client.start();
    expect(other.state.constraints[0]!.audio).not.toHaveProperty("deviceId");
  });

  it("a refused microphone fails the start with its error: no socket, no event", async () => {
    const { client, state, events } = started();
    state.micError = new DOMException("denied", "NotAllowedError");
    await expect(client.start()).rejects.toThrow("denied");
    expect(state.sockets).toHaveLength(0);
    expect(events).toEqual([]);
  });

  it("streams 4096-frame buffers at 16 kHz only while open", async () => {
    const { client, state } = started();
    await client.start();
    const socket = state.sockets[0]!;
    expect(socket.url).toContain("token=secret");
    expect(state.contexts).toHaveLength(0);
    socket.open();
    expect(client.isConnected()).toBe(true);
    const ctx = state.contexts[0]!;
    expect(ctx.sampleRate).toBe(16000);
    expect(ctx.processorArgs).toEqual([4096, 1, 1]);
    const processor = ctx.processors[0]!;
    processor.feed(new Float32Array(4096).fill(0.25));
    expect(socket.sent).toHaveLength(1);
    socket.serverClose(1006);
    processor.feed(new Float32Array(4096));
    expect(socket.sent).toHaveLength(1);
  });

  it('stop before the open closes with 1000 "Session ended", builds no graph and raises nothing', async () => {
    const { client, state, events } = started();
    await client.start();
    const socket = state.sockets[0]!;
    client.stop();
    expect(socket.closedWith).toEqual({ code: 1000, reason: "Session ended" });
    socket.open();
    socket.serverClose(1000, "Session ended");
    expect(state.contexts).toHaveLength(0);
    expect(events).toEqual([]);
    expect(state.tracks[0]!.stopped).toBe(true);
  });

  it("stop twice does nothing the second time; stop while the microphone opens opens no socket", async () => {
    const { client, state } = started();
    await client.start();
    state.sockets[0]!.open();
    client.stop();
    const closes = state.sockets[0]!.closedWith;
    state.sockets[0]!.closedWith = null;
    client.stop();
    expect(closes).toEqual({ code: 1000, reason: "Session ended" });
    expect(state.sockets[0]!.closedWith).toBeNull();
    expect(state.contexts[0]!.closed).toBe(true);
    expect(state.contexts[0]!.processors[0]!.disconnected).toBe(true);

    const early = started();
    const pending = early.client.start();
    early.client.stop();
    await pending;
    expect(early.state.sockets).toHaveLength(0);
    expect(early.state.tracks[0]!.stopped).toBe(true);
  });

  it.each([
    [1006, "", "Connection closed: 1006"],
    [4001, "kicked", "Connection closed: kicked"],
    // A service close the owner did not ask for ends the session even with 1000.
    [1000, "", "Connection closed: 1000"],
    [1000, "bye", "Connection closed: bye"],
  ])("a service close %i %j raises %j", async (code, reason, message) => {
    const { client, state, events } = started();
    await client.start();
    state.sockets[0]!.open();
    state.sockets[0]!.serverClose(code, reason);
    expect(events).toEqual([{ type: "error", message, cause: "connection" }]);
    expect(client.isConnected()).toBe(false);
  });

  it("a socket error raises one event; after stop the close raises none", async () => {
    const { client, state, events } = started();
    await client.start();
    const socket = state.sockets[0]!;
    socket.fail();
    client.stop();
    socket.serverClose(1006);
    expect(events).toEqual([{ type: "error", message: "WebSocket connection error", cause: "connection" }]);
  });

  it("an invalid JSON frame warns once and the connection goes on", async () => {
    const { client, state, events } = started();
    await client.start();
    const socket = state.sockets[0]!;
    socket.open();
    socket.message("{not json");
    socket.message({ message_type: "partial_transcript", text: "go" });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]![0]).toBe("Invalid JSON from scribe server");
    expect(events).toEqual([{ type: "partial", text: "go" }]);
    expect(JSON.stringify(warn.mock.calls)).not.toContain("secret");
  });

  it.each([
    ["refuses the 16 kHz context", { refuseRate: true }],
    ["runs at its own rate anyway", { engineRate: 44100 }],
    ["refuses a cross-rate source", { failSource: "cross-rate" as const }],
  ])("an engine that %s gets resampled 16 kHz frames", async (_, rules) => {
    const { client, state, events } = started(rules);
    await client.start();
    state.sockets[0]!.open();
    const ctx = state.contexts.at(-1)!;
    expect(ctx.sampleRate).not.toBe(16000);
    const processor = ctx.processors[0]!;
    for (let i = 0; i < 12; i++) processor.feed(new Float32Array(4096).fill(0.1));
    const frames = state.sockets[0]!.sent.map((s) => JSON.parse(s));
    expect(frames.length).toBeGreaterThanOrEqual(3);
    for (const f of frames) {
      expect(f.sample_rate).toBe(16000);
      expect(atob(f.audio_base_64).length).toBe(8192);
    }
    expect(events).toEqual([]);
    expect(state.contexts.slice(0, -1).every((c) => c.closed)).toBe(true);
  });

  it('an audio graph that cannot be built raises "Audio capture failed: …"', async () => {
    const { client, state, events } = started({ failSource: "always" });
    await client.start();
    state.sockets[0]!.open();
    expect(events).toEqual([{ type: "error", message: "Audio capture failed: source refused" }]);
    expect(state.contexts.every((c) => c.closed)).toBe(true);
  });
});
