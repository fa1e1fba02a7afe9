import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  toasts: [] as [string, string][],
  duration: null as number | null,
  generation: 1,
  status: vi.fn(),
}));
vi.mock("sonner", () => {
  const at = (kind: string) => (text: string) => void h.toasts.push([kind, text]);
  return { toast: Object.assign(at("plain"), { success: at("success"), warning: at("warning"), error: at("error") }) };
});
vi.mock("./mediaDuration", () => ({
  readMediaDuration: () => ({ promise: Promise.resolve(h.duration), cancel: () => undefined }),
}));
vi.mock("../../data/uploads/uploadsApi", () => ({ getUploadStatus: h.status }));
vi.mock("@shell/auth/tokenStorage", async (original) => ({
  ...(await original<object>()),
  getAuthGeneration: () => h.generation,
}));

import { fileNameStem, uploadFileName, UploadView, type UploadViewProps } from "./UploadView";
import { pollTranscription } from "./UploadPage";

beforeEach(() => {
  h.toasts = [];
  h.duration = null;
  h.generation = 1;
  h.status.mockReset();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => vi.useRealTimers());

function renderView(over: Partial<UploadViewProps> = {}) {
  const props: UploadViewProps = {
    onUpload: vi.fn(async () => "u1"),
    onPollTranscription: vi.fn(),
    onComplete: vi.fn(),
    onNavigateHome: vi.fn(),
    ...over,
  };
  render(<UploadView {...props} />);
  return props;
}

const pick = (file: File) => userEvent.upload(screen.getByLabelText("Select a file to upload"), file);
const fileOf = (name: string, type: string) => new File(["x"], name, { type });

describe("picking and sending a file", () => {
  it("Lecture.MP3 with the stem changed to Week 1 is sent as Week 1.MP3; the dialog shows mp3", async () => {
    h.duration = 10_800;
    const props = renderView();
    await pick(fileOf("Lecture.MP3", "audio/mpeg"));
    const stem = screen.getByLabelText("File name");
    expect(stem).toHaveValue("Lecture");
    expect(document.querySelector("[data-upload-extension]")).toHaveTextContent(".mp3");
    await userEvent.clear(stem);
    await userEvent.type(stem, "Week 1");
    const submit = screen.getByRole("button", { name: "Upload" });
    expect(submit).toHaveAttribute("aria-disabled", "true");
    await userEvent.type(screen.getByLabelText("Session title"), "  Physics  ");
    await waitFor(() => expect(document.querySelector("[data-upload-file-line]")).toHaveTextContent("3h 00m 00s"));
    await userEvent.click(submit);
    expect(props.onUpload).toHaveBeenCalledWith(
      expect.any(File),
      "Physics",
      "Week 1.MP3",
      10_800_000,
      expect.any(Function),
    );
    await waitFor(() => expect(props.onPollTranscription).toHaveBeenCalledWith("u1", expect.any(Function)));
    expect(document.querySelector("[data-transcription-dialog]")).toHaveTextContent("Transcribing 0%");
    expect(props.onComplete).not.toHaveBeenCalled();
    expect(h.toasts).toEqual([]);
  });

  it("10,800.5 s warns when picked and is refused on submit", async () => {
    h.duration = 10_800.5;
    const props = renderView();
    await pick(fileOf("long.m4a", "audio/mp4"));
    await waitFor(() =>
      expect(h.toasts).toEqual([["error", "This file is longer than 3 hours. Choose a shorter file."]]),
    );
    await userEvent.type(screen.getByLabelText("Session title"), "Long");
    await userEvent.click(screen.getByRole("button", { name: "Upload" }));
    expect(h.toasts.at(-1)).toEqual(["error", "Files longer than 3 hours can't be uploaded."]);
    expect(props.onUpload).not.toHaveBeenCalled();
  });

  it("a PDF, or an upload that gave no id, ends with onComplete and no transcription dialog", async () => {
    const props = renderView();
    await pick(fileOf("notes.pdf", "application/pdf"));
    await userEvent.type(screen.getByLabelText("Session title"), "Notes");
    await userEvent.click(screen.getByRole("button", { name: "Upload" }));
    await waitFor(() => expect(props.onComplete).toHaveBeenCalled());
    expect(document.querySelector("[data-transcription-dialog]")).toBeNull();
  });

  it("notes.txt is refused with its extension in the message", async () => {
    const props = renderView();
    await userEvent.upload(screen.getByLabelText("Select a file to upload"), fileOf("notes.txt", "text/plain"), {
      applyAccept: false,
    });
    expect(screen.getByRole("alert")).toHaveTextContent(".txt files are not supported");
    expect(props.onUpload).not.toHaveBeenCalled();
  });

  it("a failing upload shows the error in the dialog", async () => {
    const props = renderView({ onUpload: vi.fn(async () => Promise.reject(new Error("x"))) });
    await pick(fileOf("a.wav", "audio/wav"));
    await userEvent.type(screen.getByLabelText("Session title"), "A");
    await userEvent.click(screen.getByRole("button", { name: "Upload" }));
    expect(await screen.findByText("The upload failed. Please try again.")).toBeInTheDocument();
    expect(props.onComplete).not.toHaveBeenCalled();
  });

  it.each([
    ["a".repeat(60) + ".mp3", "a".repeat(50)],
    ["archive.tar.gz", "archive.tar"],
    ["dir.v2/name", "dir.v2/name"],
    ["noext", "noext"],
  ])("the stem of %s is %s", (name, stem) => expect(fileNameStem(name)).toBe(stem));

  it.each([
    ["Week 1", "Lecture.MP3", "Week 1.MP3"],
    ["   ", "Lecture.MP3", "Lecture.MP3"],
  ])("stem %j with %s is sent as %s", (stem, name, sent) => expect(uploadFileName(stem, name)).toBe(sent));
});

describe("the transcription poll", () => {
  const host = () => ({ currentPath: vi.fn(() => "/upload"), goToDashboard: vi.fn() });

  it("shows 5 % per answer up to 95 % from the 19th, then completes and moves to the dashboard 1.5 s later", async () => {
    vi.useFakeTimers();
    h.status.mockResolvedValue({ status: "processing", abstract: null, cindaraProjectStatus: null });
    const texts: string[] = [];
    const where = host();
    pollTranscription("u1", (t) => texts.push(t), where);
    await vi.advanceTimersByTimeAsync(4_999);
    expect(h.status).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    for (let i = 0; i < 19; i++) await vi.advanceTimersByTimeAsync(5_000);
    expect(texts.slice(0, 2)).toEqual(["Transcribing 5%", "Transcribing 10%"]);
    expect(texts[17]).toBe("Transcribing 90%");
    expect(texts.slice(18)).toEqual(["Transcribing 95%", "Transcribing 95%"]);
    h.status.mockResolvedValue({ status: "completed", abstract: "Done.", cindaraProjectStatus: null });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(texts.at(-1)).toBe("Complete");
    expect(h.toasts).toEqual([["success", "Transcription complete"]]);
    await vi.advanceTimersByTimeAsync(1_499);
    expect(where.goToDashboard).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(where.goToDashboard).toHaveBeenCalledTimes(1);
    const calls = h.status.mock.calls.length;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(h.status).toHaveBeenCalledTimes(calls);
  });

  it("failures 2, answer, 2 go on; a third failure in a row stops with the unavailable toast", async () => {
    vi.useFakeTimers();
    const fail = new Error("down");
    const answer = { status: "processing", abstract: null, cindaraProjectStatus: null };
    for (const r of [fail, fail, answer, fail, fail, fail])
      if (r instanceof Error) h.status.mockRejectedValueOnce(r);
      else h.status.mockResolvedValueOnce(r);
    const texts: string[] = [];
    pollTranscription("u1", (t) => texts.push(t), host());
    for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(5_000);
    expect(h.toasts).toEqual([]);
    expect(texts).toEqual(["Transcribing 5%"]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(texts.at(-1)).toBe("Unknown");
    expect(h.toasts).toEqual([
      [
        "error",
        "We can't check the transcription status right now. Your session will appear on your dashboard when it's ready.",
      ],
    ]);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(h.status).toHaveBeenCalledTimes(6);
  });

  it("from another route the abstract still raises the toast but moves nowhere; a sign-out stops the poll", async () => {
    vi.useFakeTimers();
    h.status.mockResolvedValue({ status: "completed", abstract: "Done.", cindaraProjectStatus: null });
    const elsewhere = { currentPath: () => "/session/abc", goToDashboard: vi.fn() };
    pollTranscription("u1", () => undefined, elsewhere);
    await vi.advanceTimersByTimeAsync(7_000);
    expect(h.toasts).toEqual([["success", "Transcription complete"]]);
    expect(elsewhere.goToDashboard).not.toHaveBeenCalled();

    h.status.mockClear();
    pollTranscription("u2", () => undefined, host());
    act(() => {
      h.generation = 2;
    });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(h.status).not.toHaveBeenCalled();
  });
});
