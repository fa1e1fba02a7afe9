import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeMediaRecorder, installRecordingFakes } from "./test/fakeMedia";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<object>()),
  useNavigate: () => navigate,
}));
vi.mock("sonner", () => {
  const none = () => undefined;
  return { toast: Object.assign(none, { success: none, warning: none, error: none }) };
});
vi.mock("../notes", () => ({
  NoteEditor: () => <div data-testid="note-editor" />,
  COLLAB_CURSOR_COLOR: "var(--color-collab-cursor)",
  currentAccessToken: async () => "",
}));
const service = vi.hoisted(() => ({
  upload: vi.fn(),
  bookmarks: vi.fn(async (..._args: unknown[]) => undefined),
}));
vi.mock("../data/recovery/uploadWithRecovery", () => ({ uploadRecordingWithRecovery: service.upload }));
vi.mock("../data/bookmarks/bookmarksApi", async (original) => ({
  ...(await original<object>()),
  createBookmarksBatch: service.bookmarks,
}));

const { RecordPage } = await import("./RecordPage");
const { TooltipProvider } = await import("@shell/ui/tooltip");
const { useUploadRecoveryStore } = await import("../data/recovery/uploadRecoveryStore");
const { resetBackgroundRecording } = await import("./background/backgroundRecording");
const { stagedBookmarkTimestamps } = await import("./view/stagedBookmarks");
type Store = import("../data/recovery/uploadWithRecovery").RecoveryStoreActions;
type Input = { localSessionId: string; title: string; audioBlob: Blob };

beforeEach(() => {
  installRecordingFakes();
  resetBackgroundRecording();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  service.upload.mockReset();
  service.bookmarks.mockClear();
  navigate.mockReset();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  localStorage.clear();
});

const settle = () => act(async () => undefined);

/** Records `seconds`, bookmarks the end, and saves under `title`. */
async function recordAndSave(seconds: number, title: string) {
  act(() => screen.getByRole("button", { name: "Start recording" }).click());
  const recorder = FakeMediaRecorder.instances.at(-1)!;
  act(() => {
    vi.advanceTimersByTime(seconds * 1000);
    recorder.emit(`${title}-sound`);
  });
  act(() => screen.getByRole("button", { name: "Add bookmark" }).click());
  act(() => screen.getByRole("button", { name: "Finish recording" }).click());
  const dialog = screen.getByRole("dialog", { name: "Save session" });
  fireEvent.change(within(dialog).getByRole("textbox", { name: "Session title" }), { target: { value: title } });
  await act(async () => within(dialog).getByRole("button", { name: "Save" }).click());
  await settle();
}

describe("saving from the record page", () => {
  it("after a failed save the next recording has its own session id and bookmarks; the failed one stays for recovery", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    // The first save caches its copy, then the service fails; the second goes through.
    service.upload
      .mockImplementationOnce(async (input: Input, store: Store, options?: { onCached?: () => Promise<void> }) => {
        store.addPendingSession({
          recoveryId: "upload-copy-1",
          type: "recording",
          title: input.title,
          filename: "recording.webm",
          mimeType: input.audioBlob.type,
          durationMs: 4000,
          blobSizeBytes: input.audioBlob.size,
          createdAt: Date.now(),
        });
        await options?.onCached?.();
        throw new Error("503 from the service");
      })
      .mockImplementationOnce(async () => ({ sessionId: "s-2", uploadId: "u-2" }));

    render(
      <TooltipProvider>
        <RecordPage />
      </TooltipProvider>,
    );
    await settle();
    await recordAndSave(4, "First");
    expect(service.upload).toHaveBeenCalledTimes(1);
    expect(navigate).not.toHaveBeenCalled();
    const first = (service.upload.mock.calls[0]![0] as Input).localSessionId;

    await recordAndSave(8, "Second");
    expect(service.upload).toHaveBeenCalledTimes(2);
    const second = (service.upload.mock.calls[1]![0] as Input).localSessionId;
    expect(second).not.toBe(first);
    expect(second).toMatch(/^[0-9a-f-]{36}$/);
    // Only the second recording's bookmark goes with its upload.
    expect(service.bookmarks).toHaveBeenCalledWith("u-2", [8000]);
    // The failed one is whole: its upload copy is listed, its bookmark waits under its own id.
    expect(useUploadRecoveryStore.getState().pendingSessions.map((e) => e.recoveryId)).toEqual(["upload-copy-1"]);
    expect(stagedBookmarkTimestamps(first)).toEqual([4000]);
    expect(stagedBookmarkTimestamps(second)).toEqual([]);
    expect(navigate).toHaveBeenCalledWith({ to: "/dashboard" });
  });
});
