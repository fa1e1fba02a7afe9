import { beforeEach, describe, expect, it, vi } from "vitest";

const native = vi.hoisted(() => ({
  files: [] as string[],
  undeletable: new Set<string>(),
  listFails: false,
  calls: [] as string[],
}));

vi.mock("@shell/platform/flags", () => ({ isDesktop: true, isMac: false, isWindowsDesktop: true }));
vi.mock("@shell/platform/invoke", () => {
  const invoke = vi.fn(async (cmd: string) => {
    native.calls.push(cmd);
    if (cmd === "list_recording_files") {
      if (native.listFails) throw "Cannot resolve app data dir: gone";
      return native.files.map((recordingId) => ({ recordingId, fileSizeBytes: 10, modifiedMs: 1 }));
    }
    if (cmd === "delete_all_recording_files") {
      native.files = native.files.filter((f) => native.undeletable.has(f));
      return { deferredRecordingIds: [...native.files] };
    }
    if (cmd === "plugin:window|get_all_windows") return ["main", "panel-s1-transcript"];
    return null;
  });
  // Pop-out windows are reached through the window's own shell object.
  const shell = { label: "main", invoke, listen: async () => 1, unlisten: () => undefined };
  return { invoke, nativeGlobal: () => shell };
});

const { clearUserData } = await import("@shell/data/clearUserData");
const { registerAreas } = await import("@shell/areas/registry");
const { AREAS } = await import("./areas");
const { wipeNativeRecordings } = await import("../recording/wipe");
const { useRecordingActivityStore } = await import("../recording/stores/recordingActivityStore");
const { WIPE_MARKER_KEY, readWipeMarker } = await import("../data/recovery/wipeMarker");
registerAreas(AREAS);

beforeEach(() => {
  localStorage.clear();
  native.files = ["rec-a", "rec-b"];
  native.undeletable = new Set();
  native.listFails = false;
  native.calls = [];
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("the native recordings wipe", () => {
  it("removes the marker when every file is gone, and also clears logs and closes pop-outs", async () => {
    clearUserData();
    expect(localStorage.getItem(WIPE_MARKER_KEY)).not.toBeNull();
    await vi.waitFor(() => expect(native.calls).toContain("delete_all_recording_files"));
    await settle();
    expect(localStorage.getItem(WIPE_MARKER_KEY)).toBeNull();
    expect(native.files).toEqual([]);
    expect(native.calls).toEqual(expect.arrayContaining(["clear_log_files", "plugin:window|close"]));
    // A screen the desktop shares for this user, chosen and not recorded, is let go.
    expect(native.calls).toContain("portal_capture_release");
  });

  it("names the listed and the surviving ids when a file survives", async () => {
    native.undeletable = new Set(["rec-b"]);
    useRecordingActivityStore.getState().activate("live-1", "Now", "recording", 3);
    const before = Date.now();
    clearUserData();
    await vi.waitFor(() => expect(native.calls).toContain("delete_all_recording_files"));
    await settle();
    const marker = readWipeMarker(Date.now())!;
    expect(marker.recordingIds).toEqual(["live-1", "rec-a", "rec-b"]);
    expect(marker.attempts).toBe(0);
    expect(marker.requestedAt).toBeGreaterThanOrEqual(before);
  });

  it("keeps the marker when the listing fails, even when nothing is deferred", async () => {
    native.listFails = true;
    await wipeNativeRecordings(1234);
    expect(readWipeMarker(Date.now())).toEqual({ requestedAt: 1234, attempts: 0, recordingIds: [] });
  });

  it("preserving recordings leaves the files and the marker alone", async () => {
    clearUserData({ preserveRecordings: true });
    await settle();
    expect(native.calls).not.toContain("delete_all_recording_files");
    expect(native.calls).not.toContain("clear_log_files");
    expect(native.calls).toContain("portal_capture_release");
    expect(localStorage.getItem(WIPE_MARKER_KEY)).toBeNull();
  });
});
