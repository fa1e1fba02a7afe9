import { describe, expect, it, vi } from "vitest";
import { renderHook } from "@testing-library/react";

const setRecordingActive = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("@shell/platform/bridge", async (original) => ({ ...(await original<object>()), setRecordingActive }));

const { useRecordingActivityMirror } = await import("./signals");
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
