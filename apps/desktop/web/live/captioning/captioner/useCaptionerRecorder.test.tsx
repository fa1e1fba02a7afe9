import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { toast } from "sonner";
import { i18n } from "@shell/i18n";
import { showMicrophoneError, useCaptionerRecorder } from "./useCaptionerRecorder";
import { blobText, fakeRecorderPlatform } from "./testRecorder";
import { isLevelFeed } from "../../../media/meters/levelFeed";

function setup(o?: Parameters<typeof fakeRecorderPlatform>[0]) {
  const fake = fakeRecorderPlatform(o);
  const hook = renderHook(() => useCaptionerRecorder(fake.platform));
  return { ...fake, hook, rec: () => hook.result.current };
}

describe("captioner recorder", () => {
  it("10 s recording, 5 s paused, 10 s recording: about 20000 ms of slices in arrival order", async () => {
    const f = setup();
    await act(() => f.rec().start("mic-1"));
    expect(f.platform.getUserMedia).toHaveBeenCalledWith({
      audio: { deviceId: { exact: "mic-1" }, noiseSuppression: true, echoCancellation: true, autoGainControl: true },
    });
    expect(f.recorders[0]!.start).toHaveBeenCalledWith(1000);
    expect(f.rec().analyserNode).not.toBeNull();
    f.recorders[0]!.emit("a");
    f.advance(10_000);
    act(() => f.rec().pause());
    f.advance(5_000);
    act(() => f.rec().resume());
    f.recorders[0]!.emit("b");
    f.advance(10_000);
    let out: Awaited<ReturnType<ReturnType<typeof f.rec>["stop"]>> = null;
    await act(async () => {
      out = await f.rec().stop();
    });
    expect(out!.durationMs).toBe(20_000);
    expect(out!.mimeType).toBe("audio/webm;codecs=opus");
    expect(await blobText(out!.audioBlob as Blob)).toBe("ablast");
    expect(f.tracks[0]!.stop).toHaveBeenCalled();
    expect(f.contexts[0]!.close).toHaveBeenCalled();
    expect(f.rec().analyserNode).toBeNull();
    // A new start is a new recording.
    expect(await f.rec().stop()).toBeNull();
  });

  it("stopping while paused counts the running pause as paused time", async () => {
    const f = setup();
    await act(() => f.rec().start());
    f.advance(4_000);
    act(() => f.rec().pause());
    f.advance(3_000);
    const out = await act(() => f.rec().stop());
    expect(out!.durationMs).toBe(4_000);
  });

  it("pause and resume in the wrong state do nothing; stop with nothing recording answers null", async () => {
    const f = setup();
    act(() => f.rec().pause());
    act(() => f.rec().resume());
    expect(await f.rec().stop()).toBeNull();
    await act(() => f.rec().start());
    act(() => f.rec().resume());
    expect(f.recorders[0]!.resume).not.toHaveBeenCalled();
    // A second start while recording opens nothing new.
    await act(() => f.rec().start());
    expect(f.recorders).toHaveLength(1);
  });

  it("a recorder that stopped by itself still hands back its slices", async () => {
    const f = setup();
    await act(() => f.rec().start());
    f.recorders[0]!.emit("x");
    f.advance(2_000);
    f.recorders[0]!.endByItself();
    const out = await act(() => f.rec().stop());
    expect(await blobText(out!.audioBlob as Blob)).toBe("xtail");
    expect(out!.durationMs).toBe(2_000);
  });

  it.each<[string[], string | null]>([
    [["audio/webm;codecs=opus", "audio/webm", "audio/mp4"], "audio/webm;codecs=opus"],
    [["audio/webm", "audio/mp4"], "audio/webm"],
    [["audio/mp4"], "audio/mp4"],
    [[], null],
  ])("supported %j records %s", async (supported, want) => {
    const f = setup({ supported });
    if (want === null) {
      await expect(f.rec().start()).rejects.toMatchObject({ name: "RecorderTypeUnsupportedError" });
      expect(f.tracks[0]!.stop).toHaveBeenCalled();
      return;
    }
    await act(() => f.rec().start());
    expect(f.recorders[0]!.mimeType).toBe(want);
    const out = await act(() => f.rec().stop());
    expect(out!.audioBlob.type).toBe(want);
  });

  it("a refused microphone fails the start with the platform's error", async () => {
    const f = setup({ micError: "NotAllowedError" });
    await expect(f.rec().start()).rejects.toMatchObject({ name: "NotAllowedError" });
    expect(f.recorders).toHaveLength(0);
  });

  it("closing the page discards the recording and releases the microphone", async () => {
    const f = setup();
    await act(() => f.rec().start());
    f.hook.unmount();
    expect(f.recorders[0]!.stop).toHaveBeenCalled();
    expect(f.tracks[0]!.stop).toHaveBeenCalled();
  });
});

describe("microphone error toasts", () => {
  it.each<[unknown, string]>([
    [{ name: "NotFoundError" }, "No microphone found. Please connect one and try again."],
    [
      { name: "OverconstrainedError" },
      "The selected microphone is unavailable. Check that it is connected and not in use by another app.",
    ],
    [
      { name: "NotReadableError" },
      "The selected microphone is unavailable. Check that it is connected and not in use by another app.",
    ],
    [{ name: "NotAllowedError" }, "Microphone access was denied. Check your browser or system settings."],
    ["just text", "Microphone access was denied. Check your browser or system settings."],
    [{ name: 42 }, "Microphone access was denied. Check your browser or system settings."],
    [{ name: "RecorderTypeUnsupportedError" }, "This device cannot record audio in a supported format."],
  ])("%j → %s", (error, text) => {
    const spy = vi.spyOn(toast, "error").mockImplementation(() => 0);
    showMicrophoneError(error, i18n.t.bind(i18n));
    expect(spy).toHaveBeenCalledTimes(1);
    expect(spy).toHaveBeenCalledWith(text);
    spy.mockRestore();
  });
});

describe("captioner recorder in the desktop program", () => {
  it("records the chosen sound-server source into a file, pause and resume in the pipeline; the meter follows its levels, with no capture in the page", async () => {
    const { installFakeShell, removeFakeShell } = await import("@shell/test/fakeShell");
    const { NativeRecordingFile } = await import("../../../data/recovery/nativeRecordingFile");
    const { NativeSoundRecorder } = await import("../../../media/recorder/nativeSoundRecorder");
    const shell = installFakeShell();
    shell.answers = {
      sound_capture_start: { handle: 3, recordingId: "r", mimeType: "audio/webm;codecs=opus" },
      sound_capture_stop: { recordingId: "r", bytes: 32_000, durationMs: 20_000, slices: 20 },
    };
    try {
      const f = setup();
      f.platform.createNativeRecorder = (sourceId) => new NativeSoundRecorder({ sourceId });
      await act(() => f.rec().start("web-mic", "corvane_mic"));
      expect(f.platform.getUserMedia).not.toHaveBeenCalled();
      expect(f.contexts).toHaveLength(0);
      expect(f.recorders).toHaveLength(0);
      expect(shell.calls.find((c) => c.cmd === "sound_capture_start")?.args).toMatchObject({ sourceId: "corvane_mic" });
      const meter = f.rec().analyserNode;
      expect(isLevelFeed(meter)).toBe(true);
      act(() => shell.emit("cv:sound-capture-level", { handle: 3, rms: 0.25, peak: 0.5 }));
      expect(isLevelFeed(meter) && meter.rms).toBe(0.25);
      f.advance(10_000);
      act(() => f.rec().pause());
      f.advance(5_000);
      act(() => f.rec().resume());
      f.advance(10_000);
      let out: Awaited<ReturnType<ReturnType<typeof f.rec>["stop"]>> = null;
      await act(async () => {
        out = await f.rec().stop();
      });
      expect(shell.calls.map((c) => c.cmd)).toEqual([
        "sound_capture_start",
        "sound_capture_pause",
        "sound_capture_resume",
        "sound_capture_stop",
      ]);
      expect(out!.audioBlob).toBeInstanceOf(NativeRecordingFile);
      expect(out!.audioBlob.size).toBe(32_000);
      expect(out!.durationMs).toBe(20_000);
      expect(out!.mimeType).toBe("audio/webm;codecs=opus");
    } finally {
      removeFakeShell();
    }
  });

  it("the recording's length is the sound the native file holds, not the page's time from the start to the stop", async () => {
    const { installFakeShell, removeFakeShell } = await import("@shell/test/fakeShell");
    const { NativeSoundRecorder } = await import("../../../media/recorder/nativeSoundRecorder");
    const shell = installFakeShell();
    // The pipeline took 2.5 s to start: 17.5 s of sound in 20 s on the page's clock.
    shell.answers = {
      sound_capture_start: { handle: 3, recordingId: "r", mimeType: "audio/webm;codecs=opus" },
      sound_capture_stop: { recordingId: "r", bytes: 28_000, durationMs: 17_500, slices: 18 },
    };
    try {
      const f = setup();
      f.platform.createNativeRecorder = (sourceId) => new NativeSoundRecorder({ sourceId });
      await act(() => f.rec().start("web-mic", "corvane_mic"));
      f.advance(20_000);
      let out: Awaited<ReturnType<ReturnType<typeof f.rec>["stop"]>> = null;
      await act(async () => {
        out = await f.rec().stop();
      });
      expect(out!.durationMs).toBe(17_500);
    } finally {
      removeFakeShell();
    }
  });

  it("a source the native side cannot open is the microphone's failure", async () => {
    const { installFakeShell, removeFakeShell } = await import("@shell/test/fakeShell");
    const { NativeSoundRecorder } = await import("../../../media/recorder/nativeSoundRecorder");
    const shell = installFakeShell();
    shell.answers = { sound_capture_start: { reject: "The microphone could not be opened: no such source" } };
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    try {
      const f = setup();
      f.platform.createNativeRecorder = (sourceId) => new NativeSoundRecorder({ sourceId });
      let error: unknown;
      await act(async () => {
        error = await f
          .rec()
          .start(undefined, null)
          .catch((e: unknown) => e);
      });
      expect(error).toMatchObject({
        name: "NotReadableError",
        message: expect.stringContaining("no such source") as unknown,
      });
      expect(f.platform.getUserMedia).not.toHaveBeenCalled();
      expect(f.rec().analyserNode).toBeNull();
    } finally {
      removeFakeShell();
    }
  });
});
