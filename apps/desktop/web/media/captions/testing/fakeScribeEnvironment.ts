// In-memory microphone, socket and audio graph for the speech client's tests.
import type { ScribeEnvironment } from "../RealtimeScribe";

export class FakeSocket {
  readyState = 0;
  sent: string[] = [];
  closedWith: { code?: number; reason?: string } | null = null;
  onopen: ((e: Event) => void) | null = null;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  onclose: ((e: CloseEvent) => void) | null = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(data);
  }
  close(code?: number, reason?: string) {
    this.closedWith = { code, reason };
    this.readyState = 2;
  }
  // Service side.
  open() {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }
  message(data: unknown) {
    this.onmessage?.({ data: typeof data === "string" ? data : JSON.stringify(data) } as MessageEvent);
  }
  fail() {
    this.onerror?.(new Event("error"));
  }
  serverClose(code: number, reason = "") {
    this.readyState = 3;
    this.onclose?.({ code, reason } as CloseEvent);
  }
}

export class FakeProcessor {
  onaudioprocess: ((e: AudioProcessingEvent) => void) | null = null;
  connected = false;
  disconnected = false;
  connect() {
    this.connected = true;
  }
  disconnect() {
    this.disconnected = true;
  }
  /** One engine buffer of channel-0 samples. */
  feed(samples: Float32Array) {
    this.onaudioprocess?.({ inputBuffer: { getChannelData: () => samples } } as unknown as AudioProcessingEvent);
  }
}

export interface FakeContextRules {
  /** The rate the engine runs at whatever was asked. */
  engineRate?: number;
  refuseRate?: boolean;
  failSource?: "always" | "cross-rate";
}

export class FakeAudioContext {
  sampleRate: number;
  closed = false;
  processors: FakeProcessor[] = [];
  destination = {};
  processorArgs: unknown[] = [];
  constructor(
    options: AudioContextOptions | undefined,
    private readonly rules: FakeContextRules,
  ) {
    if (options?.sampleRate && rules.refuseRate) throw new Error("NotSupportedError: sample rate");
    this.sampleRate = rules.engineRate ?? options?.sampleRate ?? 48000;
  }
  createMediaStreamSource() {
    if (this.rules.failSource === "always") throw new Error("source refused");
    if (this.rules.failSource === "cross-rate" && this.sampleRate !== 48000) throw new Error("cross-rate source");
    return { connect() {}, disconnect() {} };
  }
  createScriptProcessor(...args: unknown[]) {
    this.processorArgs = args;
    const p = new FakeProcessor();
    this.processors.push(p);
    return p;
  }
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

export function fakeScribeEnvironment(rules: FakeContextRules = {}) {
  const tracks: { stopped: boolean }[] = [];
  const state = {
    sockets: [] as FakeSocket[],
    contexts: [] as FakeAudioContext[],
    constraints: [] as MediaStreamConstraints[],
    tracks,
    micError: null as Error | null,
    baseUrl: "wss://speech.example",
  };
  const env: ScribeEnvironment = {
    async getUserMedia(c) {
      state.constraints.push(c);
      if (state.micError) throw state.micError;
      const track = {
        stopped: false,
        stop() {
          this.stopped = true;
        },
      };
      tracks.push(track);
      return { getTracks: () => [track] } as unknown as MediaStream;
    },
    createWebSocket(url) {
      const s = new FakeSocket(url);
      state.sockets.push(s);
      return s as unknown as WebSocket;
    },
    createAudioContext(options) {
      const c = new FakeAudioContext(options, rules);
      state.contexts.push(c);
      return c as unknown as AudioContext;
    },
    baseUrl: () => state.baseUrl,
  };
  return { env, state };
}
