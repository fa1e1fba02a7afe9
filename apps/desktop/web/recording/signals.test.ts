import { describe, expect, it, vi } from "vitest";
import { renderHook } from "@testing-library/react";

const setRecordingActive = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("@shell/platform/bridge", async (original) => ({ ...(await original<object>()), setRecordingActive }));

const sweep = vi.hoisted(() => vi.fn(async (_keep: string[]) => 0));
vi.mock("./files/recordingFiles", async (original) => ({
  ...(await original<object>()),
  sweepStaleRecordings: sweep,
}));

const { useRecordingActivityMirror, usePruneAndSweep } = await import("./signals");
const { useUploadRecoveryStore } = await import("../data/recovery/uploadRecoveryStore");
const { useRecordingActivityStore } = await import("./stores/recordingActivityStore");

describe("recording-activity mirror", () => {
  it("sends the flag at mount and then only when it changes", () => {
    const { unmount } = renderHook(() => useRecordingActivityMirror());
    expect(setRecordingActive.mock.calls).toEqual([[false]]);
    const store = useRecordingActivityStore.getState();
    store.activate("local-1", "Lecture", "recording", 0);
    store.updateState("paused");
    store.setElapsedSeconds(12);
    store.deactivate();
    expect(setRecordingActive.mock.calls).toEqual([[false], [true], [false]]);
    unmount();
    useRecordingActivityStore.getState().activate("local-2", "x", "recording", 0);
    expect(setRecordingActive).toHaveBeenCalledTimes(3);
    useRecordingActivityStore.getState().deactivate();
  });
});

describe("the signed-in frame's start-up hand-off", () => {
  it("prunes, then sweeps keeping the ids of the remaining entries, once per mount", () => {
    const base = {
      type: "recording",
      title: "t",
      filename: "recording.webm",
      mimeType: "audio/webm",
      durationMs: null,
      blobSizeBytes: 1,
    } as const;
    useUploadRecoveryStore.setState({
      pendingSessions: [
        { ...base, recoveryId: "old", createdAt: 0, nativeRecordingId: "native-old" },
        { ...base, recoveryId: "new", createdAt: Date.now(), nativeRecordingId: "native-new" },
      ],
    });
    const { rerender, unmount } = renderHook(() => usePruneAndSweep());
    rerender();
    expect(useUploadRecoveryStore.getState().pendingSessions.map((e) => e.recoveryId)).toEqual(["new"]);
    expect(sweep.mock.calls).toEqual([[["native-new"]]]);
    unmount();
    renderHook(() => usePruneAndSweep());
    expect(sweep).toHaveBeenCalledTimes(2);
  });
});
