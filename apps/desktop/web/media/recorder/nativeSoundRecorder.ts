// The desktop program's sound recorder, shaped like MediaRecorder: the native
// side records the chosen PulseAudio source into a WebM/Opus file of the
// recordings folder (pause in its pipeline, so the file leaves the paused time
// out) and tells the page about every slice it wrote. The page keeps the
// file's id and how much of it is whole, never the sound itself.
import * as z from "zod/mini";
import { createLogger, type Logger } from "@shell/lib/logger";
import { errorText, invoke, listen, type UnlistenFn } from "@shell/platform/invoke";

const log = createLogger("NativeSoundRecorder");

export const NATIVE_SOUND_TYPE = "audio/webm;codecs=opus";
const SLICE_EVENT = "cv:sound-capture-slice";
const LEVEL_EVENT = "cv:sound-capture-level";
const ENDED_EVENT = "cv:sound-capture-ended";

/** What records a microphone: the web view's recorder, or the native one in the desktop program. */
export type SoundRecorder = MediaRecorder | NativeSoundRecorder;

export interface SoundProcessing {
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
}

/** One slice the native side wrote: where it lies, how much of the file is whole, the time recorded. */
export interface NativeSlice {
  index: number;
  offset: number;
  size: number;
  wholeBytes: number;
  durationMs: number;
}

export interface NativeSoundEnd {
  reason: "device-lost" | "error";
  message: string;
}

const sliceSchema = z.object({
  handle: z.number(),
  index: z.number(),
  offset: z.number(),
  size: z.number(),
  wholeBytes: z.number(),
  durationMs: z.number(),
});
const levelSchema = z.object({ handle: z.number(), rms: z.number(), peak: z.number() });
const endedSchema = z.object({
  handle: z.number(),
  reason: z.string(),
  message: z.optional(z.nullable(z.string())),
  wholeBytes: z.optional(z.number()),
  durationMs: z.optional(z.number()),
});
const startSchema = z.object({ handle: z.number(), mimeType: z.optional(z.string()) });
const stopSchema = z.object({ bytes: z.number(), durationMs: z.number() });

export interface NativeSoundDeps {
  invoke: typeof invoke;
  listen: typeof listen;
}

export interface NativeSoundOptions {
  /** The PulseAudio source, or null for the sound server's default. */
  sourceId: string | null;
  processing?: SoundProcessing;
  /** The file's id; a fresh one when not given. */
  recordingId?: string;
}

const ALL_ON: SoundProcessing = { noiseSuppression: true, echoCancellation: true, autoGainControl: true };

/**
 * Events: "start" once the native side records; "slice" (detail `NativeSlice`)
 * for each slice written; "level" (detail {rms, peak}) ten times a second;
 * "ended" (detail `NativeSoundEnd`) when the recording ended by itself, what
 * was recorded kept; "error" when it could not start; "stop" once stopped.
 */
export class NativeSoundRecorder extends EventTarget {
  static deps: NativeSoundDeps = { invoke, listen };

  state: "inactive" | "recording" | "paused" = "inactive";
  mimeType = NATIVE_SOUND_TYPE;
  readonly recordingId: string;
  /** Settles when the native recorder runs; rejects with a clear reason. */
  ready: Promise<void> = Promise.resolve();
  /** How much of the file is whole, and the time recorded up to there. */
  wholeBytes = 0;
  durationMs = 0;
  /** Set when the recording ended by itself. */
  ended: NativeSoundEnd | null = null;
  private handle: number | null = null;
  private unlisten: UnlistenFn[] = [];
  private cancelled = false;
  private stopping: Promise<void> | null = null;
  private readonly deps: NativeSoundDeps;

  constructor(
    private readonly options: NativeSoundOptions,
    deps: NativeSoundDeps = NativeSoundRecorder.deps,
  ) {
    super();
    this.deps = deps;
    this.recordingId = options.recordingId ?? crypto.randomUUID();
  }

  start(timeslice = 1000): void {
    if (this.state !== "inactive" || this.handle !== null)
      throw new DOMException("The recorder has started", "InvalidStateError");
    this.state = "recording";
    this.ready = this.begin(timeslice);
    this.ready.catch((error: unknown) => {
      this.state = "inactive";
      log.warn("The sound recording did not start", errorText(error));
      this.dispatchEvent(new CustomEvent("error", { detail: errorText(error) }));
    });
  }

  private async begin(timeslice: number) {
    const d = this.deps;
    const own = (payload: unknown) =>
      typeof payload === "object" && payload !== null && (payload as { handle?: unknown }).handle === this.handle;
    this.unlisten.push(
      await d.listen<unknown>(SLICE_EVENT, ({ payload }) => {
        if (!own(payload)) return;
        const slice = sliceSchema.safeParse(payload);
        if (!slice.success) return log.warn("A slice report did not parse");
        const { handle: _h, ...info } = slice.data;
        this.wholeBytes = Math.max(this.wholeBytes, info.wholeBytes);
        this.durationMs = Math.max(this.durationMs, info.durationMs);
        this.dispatchEvent(new CustomEvent<NativeSlice>("slice", { detail: info }));
      }),
      await d.listen<unknown>(LEVEL_EVENT, ({ payload }) => {
        if (!own(payload)) return;
        const level = levelSchema.safeParse(payload);
        if (level.success)
          this.dispatchEvent(new CustomEvent("level", { detail: { rms: level.data.rms, peak: level.data.peak } }));
      }),
      await d.listen<unknown>(ENDED_EVENT, ({ payload }) => {
        if (!own(payload)) return;
        const ended = endedSchema.safeParse(payload);
        if (!ended.success) return;
        const { reason, message, wholeBytes, durationMs } = ended.data;
        if (wholeBytes !== undefined) this.wholeBytes = Math.max(this.wholeBytes, wholeBytes);
        if (durationMs !== undefined) this.durationMs = Math.max(this.durationMs, durationMs);
        this.ended = { reason: reason === "device-lost" ? "device-lost" : "error", message: message ?? "" };
        log.warn("The sound recording ended by itself", `${reason} ${message ?? ""}`.trim());
        this.dispatchEvent(new CustomEvent<NativeSoundEnd>("ended", { detail: this.ended }));
      }),
    );
    let answer: z.infer<typeof startSchema>;
    try {
      answer = startSchema.parse(
        await d.invoke("sound_capture_start", {
          recordingId: this.recordingId,
          sourceId: this.options.sourceId,
          timesliceMs: timeslice,
          processing: this.options.processing ?? ALL_ON,
        }),
      );
    } catch (error) {
      this.release();
      throw new Error(errorText(error) || "The microphone could not be opened");
    }
    this.handle = answer.handle;
    if (answer.mimeType) this.mimeType = answer.mimeType;
    if (this.cancelled) return this.cancelNative();
    // Asked to pause before the native side answered.
    if (this.state === "paused") void this.command("sound_capture_pause");
    if (this.state !== "inactive") this.dispatchEvent(new Event("start"));
  }

  private command(name: string) {
    return this.deps.invoke(name, { handle: this.handle }).catch((error: unknown) => log.warn(name, errorText(error)));
  }

  pause(): void {
    if (this.state !== "recording") return;
    this.state = "paused";
    if (this.handle !== null) void this.command("sound_capture_pause");
  }

  resume(): void {
    if (this.state === "inactive") throw new DOMException("The recorder is not running", "InvalidStateError");
    if (this.state !== "paused" || this.ended) return;
    this.state = "recording";
    if (this.handle !== null) void this.command("sound_capture_resume");
  }

  /** Ends the recording; the file is then whole and closed. "stop" follows. */
  stop(): void {
    if (this.stopping || this.cancelled) return;
    this.state = "inactive";
    this.stopping = (async () => {
      try {
        await this.ready;
        const answer = stopSchema.parse(await this.deps.invoke("sound_capture_stop", { handle: this.handle }));
        this.wholeBytes = Math.max(this.wholeBytes, answer.bytes);
        this.durationMs = Math.max(this.durationMs, answer.durationMs);
      } catch (error) {
        log.error("The sound recording did not stop cleanly", errorText(error));
      } finally {
        this.release();
        this.dispatchEvent(new Event("stop"));
      }
    })();
  }

  /** Settles once a stop has ended (at once when none was asked). */
  stopped(): Promise<void> {
    return this.stopping ?? Promise.resolve();
  }

  /** Discards: the native side stops and deletes the file. */
  cancel(): void {
    if (this.cancelled) return;
    this.cancelled = true;
    this.state = "inactive";
    void this.ready.then(
      () => this.cancelNative(),
      () => {},
    );
  }

  private async cancelNative() {
    const handle = this.handle;
    this.release();
    if (handle === null) return;
    await discardNativeRecording(this.deps.invoke, "sound_capture_cancel", handle, this.recordingId, log);
  }

  private release() {
    this.unlisten.splice(0).forEach((u) => u());
  }
}

/** A native recorder's discard: its cancel deletes the file; once the recording ended by itself (or was
 * stopped) the cancel is refused and the closed file is deleted as a file. */
export async function discardNativeRecording(
  call: typeof invoke,
  cancelCommand: "sound_capture_cancel" | "screen_capture_cancel",
  handle: number,
  recordingId: string,
  logger: Logger,
): Promise<void> {
  try {
    await call(cancelCommand, { handle });
  } catch {
    await call("delete_recording_file", { recordingId }).catch((error: unknown) =>
      logger.warn("The discarded recording file stays", errorText(error)),
    );
  }
}
