// Streams one microphone to the realtime speech-to-text service and turns
// its messages into caption events.
import { createLogger } from "@shell/lib/logger";
import { Resampler, audioChunkMessage } from "./scribeAudio";
import { SCRIBE_REALTIME_PATH, speechToTextBaseUrl } from "./speechConfig";

// The address carries the token: it is never logged.
const log = createLogger("RealtimeScribe");

export const SCRIBE_BUFFER_FRAMES = 4096;
export const SESSION_ENDED_REASON = "Session ended";
const WS_CONNECTING = 0;
const WS_OPEN = 1;

export interface ScribeConfig {
  token: string;
  sampleRate?: number;
  commitStrategy?: string;
  languageCode?: string;
  vadSilenceThresholdSeconds?: number;
}

export interface ScribeWord {
  text: string;
  start: number;
  end: number;
  type: string;
  speakerId: string | null;
}

export type ScribeEvent =
  | { type: "session_started"; sessionId: string }
  | { type: "partial"; text: string }
  | { type: "committed"; text: string; words: ScribeWord[]; languageCode: string | null }
  /** `cause` "connection": the socket failed or closed by itself (the message carries the code). */
  | { type: "error"; message: string; cause?: "connection" };

const ERROR_TYPES = new Set(["error", "auth_error", "quota_exceeded", "rate_limited", "session_time_limit_exceeded"]);

/** The query string, keys in the service's order. */
export function buildScribeQuery(config: ScribeConfig): string {
  const q = new URLSearchParams();
  q.set("token", config.token);
  q.set("include_timestamps", "true");
  q.set("audio_format", `pcm_${config.sampleRate ?? 16000}`);
  q.set("commit_strategy", config.commitStrategy ?? "vad");
  if (config.languageCode) q.set("language_code", config.languageCode);
  if (config.vadSilenceThresholdSeconds !== undefined) {
    q.set("vad_silence_threshold_secs", String(config.vadSilenceThresholdSeconds));
  }
  return q.toString();
}

export function buildScribeUrl(baseUrl: string, config: ScribeConfig): string {
  return `${baseUrl}${SCRIBE_REALTIME_PATH}?${buildScribeQuery(config)}`;
}

const text = (v: unknown, fallback: string): string => (typeof v === "string" ? v : fallback);
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function mapWord(raw: unknown): ScribeWord {
  const w = raw !== null && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  return {
    text: text(w.text, ""),
    start: num(w.start),
    end: num(w.end),
    type: text(w.type, "word"),
    speakerId: typeof w.speaker_id === "string" ? w.speaker_id : null,
  };
}

/** One parsed frame to its event, or null for frames that raise none. */
export function mapScribeMessage(message: unknown): ScribeEvent | null {
  if (message === null || typeof message !== "object" || Array.isArray(message)) return null;
  const m = message as Record<string, unknown>;
  const type = m.message_type;
  if (typeof type !== "string") return null;
  switch (type) {
    case "session_started":
      return { type: "session_started", sessionId: text(m.session_id, "") };
    case "partial_transcript":
      return { type: "partial", text: text(m.text, "") };
    case "committed_transcript_with_timestamps":
      return {
        type: "committed",
        text: text(m.text, ""),
        words: Array.isArray(m.words) ? m.words.map(mapWord) : [],
        languageCode: typeof m.language_code === "string" ? m.language_code : null,
      };
    default:
      return ERROR_TYPES.has(type) ? { type: "error", message: text(m.error, type) } : null;
  }
}

export interface ScribeEnvironment {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createWebSocket(url: string): WebSocket;
  createAudioContext(options?: AudioContextOptions): AudioContext;
  baseUrl(): string;
}

export const browserScribeEnvironment: ScribeEnvironment = {
  getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
  createWebSocket: (url) => new WebSocket(url),
  createAudioContext: (options) => new AudioContext(options),
  baseUrl: () => speechToTextBaseUrl(),
};

const errorMessage = (err: unknown): string => (err instanceof Error ? err.message : String(err));

export class RealtimeScribeClient {
  private readonly sampleRate: number;
  private socket: WebSocket | null = null;
  private stream: MediaStream | null = null;
  private context: AudioContext | null = null;
  private source: MediaStreamAudioSourceNode | null = null;
  private processor: ScriptProcessorNode | null = null;
  private connected = false;
  private stopping = false;

  constructor(
    private readonly config: ScribeConfig,
    private readonly onEvent: (event: ScribeEvent) => void,
    private readonly env: ScribeEnvironment = browserScribeEnvironment,
  ) {
    this.sampleRate = config.sampleRate ?? 16000;
  }

  isConnected(): boolean {
    return this.connected;
  }

  async start(deviceId?: string): Promise<void> {
    if (this.stopping || this.stream) return;
    const audio: MediaTrackConstraints = {
      ...(deviceId ? { deviceId: { exact: deviceId } } : {}),
      sampleRate: { ideal: this.sampleRate },
      channelCount: 1,
      echoCancellation: true,
      noiseSuppression: true,
    };
    const url = buildScribeUrl(this.env.baseUrl(), { ...this.config, sampleRate: this.sampleRate });
    const stream = await this.env.getUserMedia({ audio });
    if (this.stopping) {
      // Stopped while the microphone was opening: release it, open nothing.
      for (const track of stream.getTracks()) track.stop();
      return;
    }
    this.stream = stream;
    const socket = this.env.createWebSocket(url);
    this.socket = socket;
    socket.onopen = () => {
      if (this.stopping || this.socket !== socket) return;
      this.connected = true;
      this.buildAudioGraph();
    };
    socket.onmessage = (e: MessageEvent) => this.handleFrame(e.data);
    socket.onerror = () => this.onEvent({ type: "error", message: "WebSocket connection error", cause: "connection" });
    socket.onclose = (e: CloseEvent) => {
      this.connected = false;
      if (this.stopping || this.socket !== socket) return;
      // Any close the owner did not ask for ends the session, 1000 included:
      // otherwise the owner would show captioning on with nothing sent.
      this.onEvent({ type: "error", message: `Connection closed: ${e.reason || e.code}`, cause: "connection" });
    };
  }

  stop(): void {
    if (this.stopping) return;
    this.stopping = true;
    this.connected = false;
    this.releaseAudioGraph();
    if (this.stream) for (const track of this.stream.getTracks()) track.stop();
    const socket = this.socket;
    if (socket) {
      socket.onmessage = null;
      socket.onerror = null;
      socket.onopen = null;
      if (socket.readyState === WS_OPEN || socket.readyState === WS_CONNECTING) {
        socket.close(1000, SESSION_ENDED_REASON);
      }
    }
    this.socket = null;
    this.stream = null;
  }

  private handleFrame(data: unknown): void {
    if (typeof data !== "string") return;
    let parsed: unknown;
    try {
      parsed = JSON.parse(data);
    } catch (err) {
      log.warn("Invalid JSON from scribe server", err);
      return;
    }
    const event = mapScribeMessage(parsed);
    if (event) this.onEvent(event);
  }

  private buildAudioGraph(): void {
    const stream = this.stream;
    if (!stream || this.context) return;
    try {
      this.buildGraphAt(stream, true);
    } catch (first) {
      this.releaseAudioGraph();
      // Some engines refuse a 16 kHz context or a source at another rate:
      // run at the engine's own rate and resample here.
      try {
        this.buildGraphAt(stream, false);
        log.info("Resampling microphone audio in code", first);
      } catch (err) {
        this.releaseAudioGraph();
        this.onEvent({ type: "error", message: `Audio capture failed: ${errorMessage(err)}` });
      }
    }
  }

  private buildGraphAt(stream: MediaStream, native: boolean): void {
    const context = this.env.createAudioContext(native ? { sampleRate: this.sampleRate } : undefined);
    this.context = context;
    const resampler =
      context.sampleRate === this.sampleRate
        ? null
        : new Resampler(context.sampleRate, this.sampleRate, SCRIBE_BUFFER_FRAMES);
    if (native && resampler) throw new Error(`Audio context runs at ${context.sampleRate} Hz`);
    const source = context.createMediaStreamSource(stream);
    this.source = source;
    const processor = context.createScriptProcessor(SCRIBE_BUFFER_FRAMES, 1, 1);
    this.processor = processor;
    processor.onaudioprocess = (e: AudioProcessingEvent) => {
      if (!this.canSend()) return;
      const samples = e.inputBuffer.getChannelData(0);
      if (resampler) resampler.push(samples, (block) => this.send(block));
      else this.send(samples);
    };
    source.connect(processor);
    processor.connect(context.destination);
    // The context is made after the socket opens, away from the user's click.
    if (context.state === "suspended") void context.resume().catch(() => undefined);
  }

  private canSend(): boolean {
    return this.connected && this.socket !== null && this.socket.readyState === WS_OPEN;
  }

  private send(samples: Float32Array): void {
    if (!this.canSend()) return;
    this.socket!.send(audioChunkMessage(samples, this.sampleRate));
  }

  private releaseAudioGraph(): void {
    if (this.processor) {
      this.processor.onaudioprocess = null;
      try {
        this.processor.disconnect();
      } catch {
        // Already disconnected.
      }
    }
    if (this.source) {
      try {
        this.source.disconnect();
      } catch {
        // Already disconnected.
      }
    }
    if (this.context) void this.context.close().catch(() => undefined);
    this.context = null;
    this.source = null;
    this.processor = null;
  }
}
