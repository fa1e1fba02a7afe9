// A fake platform for the captioner's recorder: a recorder that emits a
// slice on request and a clock the test moves.
import { vi } from "vitest";
import type { RecorderPlatform } from "./useCaptionerRecorder";

export class FakeMediaRecorder extends EventTarget {
  state: RecordingState = "inactive";
  ondataavailable: ((e: BlobEvent) => void) | null = null;
  constructor(
    public stream: MediaStream,
    public mimeType: string,
  ) {
    super();
  }
  start = vi.fn(() => {
    this.state = "recording";
  });
  pause = vi.fn(() => {
    this.state = "paused";
  });
  resume = vi.fn(() => {
    this.state = "recording";
  });
  stop = vi.fn(() => {
    if (this.state === "inactive") return;
    this.emit("last");
    this.state = "inactive";
    queueMicrotask(() => this.dispatchEvent(new Event("stop")));
  });
  emit(text: string) {
    this.ondataavailable?.({ data: new Blob([text], { type: this.mimeType }) } as BlobEvent);
  }
  /** The platform ends the recording itself, as when the microphone goes away. */
  endByItself() {
    this.emit("tail");
    this.state = "inactive";
    this.dispatchEvent(new Event("stop"));
  }
}

export function fakeRecorderPlatform(o: { supported?: string[]; micError?: string } = {}) {
  const supported = o.supported ?? ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"];
  let now = 1_000_000;
  const recorders: FakeMediaRecorder[] = [];
  const tracks: { stop: ReturnType<typeof vi.fn> }[] = [];
  const contexts: { close: ReturnType<typeof vi.fn>; state: string }[] = [];
  const platform: RecorderPlatform = {
    getUserMedia: vi.fn(async () => {
      if (o.micError) throw Object.assign(new Error(o.micError), { name: o.micError });
      const track = { stop: vi.fn() };
      tracks.push(track);
      return { getTracks: () => [track] } as unknown as MediaStream;
    }),
    isTypeSupported: (type) => supported.includes(type),
    createRecorder: (stream, type) => {
      const r = new FakeMediaRecorder(stream, type);
      recorders.push(r);
      return r as unknown as MediaRecorder;
    },
    createAudioContext: () => {
      const node = {};
      const ctx = {
        state: "running",
        close: vi.fn(async () => {
          ctx.state = "closed";
        }),
        createMediaStreamSource: () => ({ connect: vi.fn() }),
        createBiquadFilter: () => ({ type: "", frequency: { value: 0 }, Q: { value: 0 }, connect: vi.fn() }),
        createAnalyser: () => node,
      };
      contexts.push(ctx);
      return ctx as unknown as AudioContext;
    },
    now: () => now,
  };
  return {
    platform,
    recorders,
    tracks,
    contexts,
    advance: (ms: number) => {
      now += ms;
    },
  };
}

/** A blob's text; the test DOM's blobs have no `text()`. */
export function blobText(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(blob);
  });
}
