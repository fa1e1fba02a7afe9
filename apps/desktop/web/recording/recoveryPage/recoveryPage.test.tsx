import "fake-indexeddb/auto";
import { Blob as NodeBlob, File as NodeFile } from "node:buffer";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";

// jsdom's Blob survives no structured clone (IndexedDB's); the browser's and Node's do.
vi.stubGlobal("Blob", NodeBlob);
vi.stubGlobal("File", NodeFile);

const h = vi.hoisted(() => ({
  toasts: [] as [string, string][],
  navigate: vi.fn(),
  fixed: [] as number[],
  recording: vi.fn(async (_input: unknown) => ({ sessionId: "s", uploadId: "u" })),
  file: vi.fn(async (_input: unknown) => "u"),
}));
vi.mock("sonner", () => {
  const at = (kind: string) => (text: string) => void h.toasts.push([kind, text]);
  return { toast: Object.assign(at("plain"), { success: at("success"), warning: at("warning"), error: at("error") }) };
});
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<object>()),
  useNavigate: () => h.navigate,
}));
vi.mock("../../data/uploads/multipartUpload", () => ({ uploadRecordingBlob: h.recording, uploadFile: h.file }));
vi.mock("../../data/recovery/recoveryDb", async (original) => ({
  ...(await original<typeof import("../../data/recovery/recoveryDb")>()),
  fixWebmDuration: vi.fn(async (blob: Blob, ms: number) => {
    h.fixed.push(ms);
    return blob;
  }),
}));

import { RecoveryPage } from "./RecoveryPage";
import { formatCachedAge } from "./RecoveryCard";
import { recoveryKind } from "./recoverEntry";
import {
  cacheRecordingBlob,
  cacheRecordingChunk,
  clearCachedRecordings,
  readCachedRecording,
} from "../../data/recovery/recoveryDb";
import { useUploadRecoveryStore, type UploadRecoveryEntry } from "../../data/recovery/uploadRecoveryStore";

const entry = (over: Partial<UploadRecoveryEntry>): UploadRecoveryEntry => ({
  recoveryId: "r1",
  type: "recording",
  title: "Lecture",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 600_000,
  createdAt: Date.now(),
  ...over,
});
const entries = () => useUploadRecoveryStore.getState().pendingSessions;

beforeEach(async () => {
  await clearCachedRecordings();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  h.toasts = [];
  h.fixed = [];
  h.navigate.mockReset();
  h.recording.mockClear();
  h.file.mockClear();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

const row = (title: string) => screen.getByRole("button", { name: `Recover ${title}` });

describe("recovering", () => {
  it("an audio entry without a duration uploads 600,000 bytes as 100 s, typed as the entry, and the last entry leads home", async () => {
    useUploadRecoveryStore.setState({ pendingSessions: [entry({ mimeType: "audio/mp4" })] });
    await cacheRecordingChunk("r1", 0, new Blob([new Uint8Array(600_000)]));
    render(<RecoveryPage />);
    await userEvent.click(row("Lecture"));
    await waitFor(() => expect(entries()).toEqual([]));
    expect(h.fixed).toEqual([100_000]);
    const input = h.recording.mock.calls[0]![0] as { audioBlob: Blob; durationMs: number; localSessionId: string };
    expect(input.durationMs).toBe(100_000);
    expect(input.audioBlob.type).toBe("audio/mp4");
    expect(input.audioBlob.size).toBe(600_000);
    expect(input.localSessionId).toMatch(/^[0-9a-f-]{36}$/);
    expect(await readCachedRecording("r1")).toBeNull();
    expect(h.toasts).toEqual([["success", '"Lecture" was recovered and uploaded']]);
    expect(h.navigate).toHaveBeenCalledWith({ to: "/dashboard" });
  });

  it("a screen recording is a file upload under its own session id, its duration fixed; with two entries the page stays", async () => {
    const screenEntry = entry({
      recoveryId: "scr",
      title: "Screen",
      filename: "screen-recording.webm",
      mimeType: "video/webm;codecs=vp9,opus",
      durationMs: 5000,
      localSessionId: "0d5f9a3c-1b2e-4c5d-8e6f-7a8b9c0d1e2f",
    });
    useUploadRecoveryStore.setState({ pendingSessions: [screenEntry, entry({ recoveryId: "other", title: "Other" })] });
    await cacheRecordingBlob("scr", new Blob(["video"]));
    render(<RecoveryPage />);
    await userEvent.click(row("Screen"));
    await waitFor(() => expect(entries().map((e) => e.recoveryId)).toEqual(["other"]));
    expect(h.fixed).toEqual([5000]);
    const input = h.file.mock.calls[0]![0] as { file: File; localSessionId: string; filename: string };
    expect(input).toMatchObject({
      localSessionId: "0d5f9a3c-1b2e-4c5d-8e6f-7a8b9c0d1e2f",
      filename: "screen-recording.webm",
      durationMs: 5000,
    });
    expect([input.file.name, input.file.type]).toEqual(["screen-recording.webm", "video/webm;codecs=vp9,opus"]);
    expect(h.navigate).not.toHaveBeenCalled();
  });

  it("a failed upload keeps the entry and its media; missing media removes the entry", async () => {
    h.file.mockRejectedValueOnce(new Error("offline"));
    useUploadRecoveryStore.setState({
      pendingSessions: [
        entry({ recoveryId: "mp3", type: "file-upload", title: "Song", filename: "a.mp3", mimeType: "audio/mpeg" }),
        entry({ recoveryId: "gone", title: "Gone" }),
      ],
    });
    await cacheRecordingBlob("mp3", new Blob(["mp3"], { type: "audio/mpeg" }));
    render(<RecoveryPage />);
    await userEvent.click(row("Song"));
    await waitFor(() =>
      expect(h.toasts).toEqual([["error", 'Could not upload "Song". It is still saved for recovery.']]),
    );
    expect(h.fixed).toEqual([]);
    expect(entries()).toHaveLength(2);
    expect(await readCachedRecording("mp3")).not.toBeNull();
    await userEvent.click(row("Gone"));
    await waitFor(() => expect(entries().map((e) => e.recoveryId)).toEqual(["mp3"]));
    expect(h.toasts.at(-1)).toEqual(["error", "Cached data not found - it may have been cleared by the browser."]);
  });
});

describe("the list", () => {
  it("searches without regard to case, hides captioner audio, and offers discard all only above one entry", async () => {
    useUploadRecoveryStore.setState({
      pendingSessions: [
        entry({ recoveryId: "a", title: "Chemistry lab 3" }),
        entry({ recoveryId: "b", title: "History" }),
        entry({ recoveryId: "c", title: "Captions", type: "captioner-session" }),
      ],
    });
    render(<RecoveryPage />);
    expect(screen.queryByRole("button", { name: "Recover Captions" })).toBeNull();
    expect(screen.getByRole("button", { name: "Discard all" })).toBeInTheDocument();
    await userEvent.type(screen.getByRole("textbox", { name: "Search recordings..." }), "LAB");
    expect(screen.getByRole("button", { name: "Recover Chemistry lab 3" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Recover History" })).toBeNull();
    await userEvent.clear(screen.getByRole("textbox", { name: "Search recordings..." }));
    await userEvent.type(screen.getByRole("textbox", { name: "Search recordings..." }), "zzz");
    expect(screen.getByText("Nothing matched 'zzz'.")).toBeInTheDocument();
  });

  it("select all takes the shown page; bulk discard asks, then drops them and the page stays", async () => {
    useUploadRecoveryStore.setState({
      pendingSessions: [entry({ recoveryId: "a", title: "A" }), entry({ recoveryId: "b", title: "B" })],
    });
    render(<RecoveryPage />);
    await userEvent.click(screen.getByRole("checkbox", { name: "Select all Recovery" }));
    const bar = screen.getByRole("toolbar");
    expect(bar).toHaveTextContent("2 selected");
    await userEvent.click(within(bar).getByRole("button", { name: "Discard" }));
    await userEvent.click(screen.getByRole("button", { name: "Yes, discard" }));
    expect(entries()).toEqual([]);
    expect(h.navigate).not.toHaveBeenCalled();
    expect(screen.getByText("Nothing to recover")).toBeInTheDocument();
  });

  it("with one entry there is no discard all; discarding it asks first and leads home", async () => {
    useUploadRecoveryStore.setState({ pendingSessions: [entry({})] });
    await cacheRecordingBlob("r1", new Blob(["x"]));
    render(<RecoveryPage />);
    expect(screen.queryByRole("button", { name: "Discard all" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Discard Lecture" }));
    await userEvent.click(screen.getByRole("button", { name: "Yes, discard" }));
    expect(entries()).toEqual([]);
    expect(h.toasts).toEqual([["plain", "Recording discarded"]]);
    expect(h.navigate).toHaveBeenCalledWith({ to: "/dashboard" });
    await waitFor(async () => expect(await readCachedRecording("r1")).toBeNull());
  });

  it.each([
    [30_000, "Just now"],
    [90_000, "1m ago"],
    [3 * 3_600_000, "3h ago"],
    [25 * 3_600_000, "1d ago"],
  ])("an entry cached %d ms ago shows %s", (age, text) => {
    expect(formatCachedAge(1_000_000_000 - age, 1_000_000_000)).toBe(text);
  });

  it.each([
    ["recording", "audio/webm", "audio-recording"],
    ["recording", "video/webm", "file"],
    ["file-upload", "audio/mpeg", "file"],
  ] as const)("a %s of %s recovers as %s", (type, mimeType, kind) => {
    expect(recoveryKind({ type, mimeType })).toBe(kind);
  });
});
