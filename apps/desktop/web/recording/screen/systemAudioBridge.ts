// Plays the native loopback capture's samples into a Web Audio graph at the
// native rate and hands out its stream: the system sound as an audio track
// the capture engine can mix.
import { invoke as shellInvoke, listen as shellListen, type UnlistenFn } from "@shell/platform/invoke";
import type { SystemAudioStartResult } from "./captureEngine";
import { createMeterAnalyser } from "../../media/meters/levelChain";

const BLOCK_FRAMES = 4096;
export const CONFIG_TIMEOUT_MS = 5000;

export interface BridgeDeps {
  listen: <T>(event: string, handler: (event: { payload: T }) => void) => Promise<UnlistenFn>;
  invoke: <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  createContext(sampleRate: number): AudioContext;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  /** Lets go of the context at stop; closes it unless it is shared. */
  releaseContext?(context: AudioContext): void;
}

export const defaultBridgeDeps: BridgeDeps = {
  listen: (event, handler) => shellListen(event, handler),
  invoke: (cmd, args) => shellInvoke(cmd, args ?? {}),
  createContext: (sampleRate) => new AudioContext({ sampleRate }),
  setTimeout: (fn, ms) => window.setTimeout(fn, ms),
  clearTimeout: (id) => window.clearTimeout(id as number),
};

/** A payload as JSON numbers or as the little-endian float bytes the native side sends. */
export function toSamples(payload: unknown): Float32Array {
  if (payload instanceof ArrayBuffer)
    return new Float32Array(payload.slice(0, payload.byteLength - (payload.byteLength % 4)));
  if (ArrayBuffer.isView(payload)) {
    const bytes = new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength - (payload.byteLength % 4));
    return new Float32Array(bytes.slice().buffer);
  }
  return Float32Array.from(Array.isArray(payload) ? (payload as number[]) : []);
}

/** The sample queue: whole blocks only, the straddling block kept as a view of its tail. */
export class SampleQueue {
  blocks: Float32Array[] = [];
  get size(): number {
    return this.blocks.reduce((n, b) => n + b.length, 0);
  }
  push(block: Float32Array) {
    this.blocks.push(block);
  }
  clear() {
    this.blocks = [];
  }
  /** The first `needed` samples, or null (queue untouched) while fewer are queued. */
  take(needed: number): Float32Array | null {
    if (this.size < needed) return null;
    const out = new Float32Array(needed);
    let at = 0;
    while (at < needed) {
      const block = this.blocks[0]!;
      const n = Math.min(block.length, needed - at);
      out.set(block.subarray(0, n), at);
      at += n;
      if (n === block.length) this.blocks.shift();
      else this.blocks[0] = block.subarray(n);
    }
    return out;
  }
}

/** One block of the processor: de-interleaved from the queue, or silence. */
export function fillOutput(
  queue: SampleQueue,
  output: { numberOfChannels: number; length: number; getChannelData(c: number): Float32Array },
) {
  const channels = output.numberOfChannels;
  const copied = queue.take(output.length * channels);
  for (let c = 0; c < channels; c++) {
    const data = output.getChannelData(c);
    for (let i = 0; i < output.length; i++) data[i] = copied ? (copied[i * channels + c] ?? 0) : 0;
  }
}

export interface SystemAudioBridge {
  startSystemAudioStream(): Promise<SystemAudioStartResult>;
  stopSystemAudioStream(): void;
  checkSystemAudioPermission(): Promise<boolean>;
  onOpenSystemAudioSettings(): void;
  /** For tests: the queue the callback drains. */
  readonly queue: SampleQueue;
}

export function createSystemAudioBridge(deps: BridgeDeps = defaultBridgeDeps): SystemAudioBridge {
  const queue = new SampleQueue();
  let context: AudioContext | null = null;
  let processor: ScriptProcessorNode | null = null;
  let dataSubscription: UnlistenFn | null = null;

  return {
    queue,
    async startSystemAudioStream() {
      let configUnlisten: UnlistenFn | null = null;
      try {
        let resolveConfig!: (c: { sampleRate: number; channels: number }) => void;
        const configured = new Promise<{ sampleRate: number; channels: number }>((r) => (resolveConfig = r));
        configUnlisten = await deps.listen<{ sampleRate: number; channels: number }>("system-audio-config", (e) =>
          resolveConfig(e.payload),
        );
        let config: { sampleRate: number; channels: number };
        try {
          await deps.invoke("start_system_audio");
          let timer: unknown;
          const timeout = new Promise<never>((_, reject) => {
            timer = deps.setTimeout(() => reject(new Error("Timeout waiting for audio config")), CONFIG_TIMEOUT_MS);
          });
          try {
            config = await Promise.race([configured, timeout]);
          } finally {
            deps.clearTimeout(timer);
          }
        } finally {
          configUnlisten();
          configUnlisten = null;
        }
        context = deps.createContext(config.sampleRate);
        processor = context.createScriptProcessor(BLOCK_FRAMES, 0, config.channels);
        dataSubscription = await deps.listen<unknown>("system-audio-data", (e) => queue.push(toSamples(e.payload)));
        processor.onaudioprocess = (event) => fillOutput(queue, event.outputBuffer);
        const analyser = createMeterAnalyser(context);
        const destination = context.createMediaStreamDestination();
        processor.connect(analyser);
        analyser.connect(destination);
        const silent = context.createGain();
        silent.gain.value = 0;
        processor.connect(silent);
        silent.connect(context.destination);
        return { ok: true, stream: destination.stream, analyserNode: analyser };
      } catch (error) {
        configUnlisten?.();
        const message = error instanceof Error ? error.message : String(error);
        console.warn("[ScreenRecord] Failed to start system audio:", message);
        return { ok: false, message };
      }
    },
    stopSystemAudioStream() {
      void deps.invoke("stop_system_audio").catch(() => {});
      dataSubscription?.();
      dataSubscription = null;
      queue.clear();
      processor?.disconnect();
      processor = null;
      if (context && deps.releaseContext) deps.releaseContext(context);
      else if (context && context.state !== "closed") void context.close().catch(() => {});
      context = null;
    },
    checkSystemAudioPermission: () => deps.invoke<boolean>("system_audio_permission_granted"),
    onOpenSystemAudioSettings() {
      void deps.invoke("open_screen_recording_settings").catch(() => {});
    },
  };
}
