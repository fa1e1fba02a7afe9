// Fakes of the web view's recorder and audio graph for the engine's tests.
import { vi } from "vitest";
import { installMics } from "@shell/test/mediaDevices";

export class FakeMediaRecorder extends EventTarget {
  static supported: string[] = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"];
  static ownType: string | null = null;
  static throwOnConstruct = false;
  /** The web view's recorder starts later than asked on a busy machine: a test then calls deliverStart(). */
  static holdStart = false;
  static instances: FakeMediaRecorder[] = [];
  static isTypeSupported = (type: string) => FakeMediaRecorder.supported.includes(type);

  state: RecordingState = "inactive";
  readonly mimeType: string;
  readonly options: MediaRecorderOptions | undefined;
  timeslice: number | undefined;

  constructor(
    readonly stream: MediaStream,
    options?: MediaRecorderOptions,
  ) {
    super();
    if (FakeMediaRecorder.throwOnConstruct) throw new Error("NotSupportedError");
    this.options = options;
    this.mimeType = FakeMediaRecorder.ownType ?? options?.mimeType ?? "";
    FakeMediaRecorder.instances.push(this);
  }
  start(timeslice?: number) {
    this.timeslice = timeslice;
    this.state = "recording";
    if (!FakeMediaRecorder.holdStart) this.deliverStart();
  }
  deliverStart() {
    this.dispatchEvent(new Event("start"));
  }
  pause() {
    this.state = "paused";
  }
  resume() {
    if (this.state === "inactive") throw new Error("InvalidStateError");
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    queueMicrotask(() => this.dispatchEvent(new Event("stop")));
  }
  /** Delivers one slice as the recorder's dataavailable event. */
  emit(bytes: string, type = this.mimeType || "audio/webm") {
    const event = new Event("dataavailable") as Event & { data: Blob };
    Object.defineProperty(event, "data", { value: new Blob([bytes], { type }) });
    this.dispatchEvent(event);
  }
}

type RecordingState = "inactive" | "recording" | "paused";

export class FakeAnalyser {
  fftSize = 2048;
  smoothingTimeConstant = 0;
  minDecibels = 0;
  maxDecibels = 0;
  /** Time-domain bytes around 128; sound unless a test makes it quiet. */
  level = 200;
  get frequencyBinCount() {
    return this.fftSize / 2;
  }
  getByteTimeDomainData(out: Uint8Array) {
    out.fill(this.level);
  }
  getByteFrequencyData(out: Uint8Array) {
    out.fill(0);
  }
}

export class FakeAudioContext {
  static instances: FakeAudioContext[] = [];
  state: "running" | "closed" = "running";
  analysers: FakeAnalyser[] = [];
  constructor() {
    FakeAudioContext.instances.push(this);
  }
  createMediaStreamSource() {
    return { connect: vi.fn(), disconnect: vi.fn() };
  }
  createBiquadFilter() {
    return { type: "", frequency: { value: 0 }, Q: { value: 0 }, connect: vi.fn() };
  }
  createAnalyser() {
    const a = new FakeAnalyser();
    this.analysers.push(a);
    return a;
  }
  close = vi.fn(async () => {
    this.state = "closed";
  });
}

/** Installs microphones, the recorder and the audio context; answers the media devices fake. */
export function installRecordingFakes(devices = [{ deviceId: "mic-a", label: "Mic A" }]) {
  FakeMediaRecorder.supported = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"];
  FakeMediaRecorder.ownType = null;
  FakeMediaRecorder.throwOnConstruct = false;
  FakeMediaRecorder.holdStart = false;
  FakeMediaRecorder.instances = [];
  FakeAudioContext.instances = [];
  vi.stubGlobal("MediaRecorder", FakeMediaRecorder);
  vi.stubGlobal("AudioContext", FakeAudioContext);
  // jsdom draws nothing; the meter then keeps still.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  return installMics({ devices, reportedDefault: devices[0]?.deviceId ?? "" });
}
