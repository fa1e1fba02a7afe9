import { describe, expect, it } from "vitest";
import {
  fileExtensionLabel,
  formatDurationHms,
  formatFileSize,
  isAudioOrVideoType,
  mediaKindLabel,
  uploadStatusLabel,
} from "./fileLabels";

describe("upload labels", () => {
  it.each([
    [null, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1_572_864, "1.5 MB"],
    [3 * 1024 ** 3, "3.0 GB"],
  ])("formatFileSize(%s) is %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it.each([
    [3723, "1h 02m 03s"],
    [59.9, "0m 59s"],
    [600, "10m 00s"],
  ])("formatDurationHms(%s) is %s", (s, text) => expect(formatDurationHms(s)).toBe(text));

  it.each([
    ["audio/mpeg", "Audio"],
    ["video/webm", "Video"],
    ["application/pdf", "PDF"],
    ["application/vnd.ms-powerpoint", "Presentation"],
    ["application/msword", "Document"],
    ["image/png", "Image"],
    ["", "File"],
  ])("mediaKindLabel(%j) is %s", (mime, label) => expect(mediaKindLabel(mime)).toBe(label));

  it("extension labels, media test and status texts", () => {
    expect([fileExtensionLabel("Lecture.mp3"), fileExtensionLabel("notes")]).toEqual(["MP3", "NOTES"]);
    expect([isAudioOrVideoType("audio/x"), isAudioOrVideoType("application/pdf")]).toEqual([true, false]);
    const t = (k: string, v?: Record<string, unknown>) => (v ? `${k}:${JSON.stringify(v)}` : k);
    expect(uploadStatusLabel(t, "transcribing")).toBe('upload.statusTranscribing:{"percent":0}');
    expect(uploadStatusLabel(t, "complete", 50)).toBe("upload.statusComplete");
    expect(uploadStatusLabel(t, "unknown")).toBe("upload.statusUnknown");
  });
});
