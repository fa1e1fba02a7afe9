// Labels of uploaded files shown by the details popover and the supplementary dialog.

/** "0 B" for none; bytes below 1 KB, then KB, MB or GB with one decimal. */
export function formatFileSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes) || bytes <= 0) return "0 B";
  if (bytes < 1024) return `${Math.floor(bytes)} B`;
  if (bytes < 1024 ** 2) return `${(bytes / 1024).toFixed(1)} KB`;
  if (bytes < 1024 ** 3) return `${(bytes / 1024 ** 2).toFixed(1)} MB`;
  return `${(bytes / 1024 ** 3).toFixed(1)} GB`;
}

// Sheets and presentations before documents: every Office Open XML type holds "document" or "sheet".
const BADGES: [string[], string][] = [
  [["pdf"], "PDF"],
  [["sheet", "excel"], "XLS"],
  [["presentation", "powerpoint"], "PPT"],
  [["word", "document"], "DOC"],
  [["image"], "IMG"],
  [["text"], "TXT"],
];

export function fileTypeBadge(mimeType: string | null | undefined): string {
  const m = mimeType ?? "";
  return BADGES.find(([needles]) => needles.some((n) => m.includes(n)))?.[1] ?? "FILE";
}

/** "1h 5m", "2m 5s", "45s"; nothing for none or 0. */
export function formatDetailsDuration(ms: number | null | undefined): string | null {
  if (ms === null || ms === undefined || !Number.isFinite(ms) || ms <= 0) return null;
  const total = Math.floor(ms / 1000);
  if (ms >= 3_600_000) return `${Math.floor(ms / 3_600_000)}h ${Math.floor((ms % 3_600_000) / 60_000)}m`;
  if (ms >= 60_000) return `${Math.floor(total / 60)}m ${total % 60}s`;
  return `${total}s`;
}

/** "1h 02m 03s" with whole hours, else "0m 59s"; seconds are floored. */
export function formatDurationHms(seconds: number): string {
  const total = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}h ${String(m).padStart(2, "0")}m ${s}s` : `${m}m ${s}s`;
}

export function mediaKindLabel(mimeType: string): string {
  if (mimeType.startsWith("audio/")) return "Audio";
  if (mimeType.startsWith("video/")) return "Video";
  if (mimeType.includes("pdf")) return "PDF";
  if (mimeType.includes("presentation") || mimeType.includes("powerpoint")) return "Presentation";
  if (mimeType.includes("document") || mimeType.includes("word")) return "Document";
  if (mimeType.startsWith("image/")) return "Image";
  return "File";
}

/** The text after the last dot in upper case; the whole name when there is none. */
export function fileExtensionLabel(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot < 0 ? name : name.slice(dot + 1)).toUpperCase();
}

export const isAudioOrVideoType = (mimeType: string): boolean =>
  mimeType.startsWith("audio/") || mimeType.startsWith("video/");

export type UploadStatusKind = "transcribing" | "complete" | "unknown";

export function uploadStatusLabel(
  t: (key: string, values?: Record<string, unknown>) => string,
  status: UploadStatusKind,
  percent = 0,
): string {
  if (status === "transcribing") return t("upload.statusTranscribing", { percent });
  return t(status === "complete" ? "upload.statusComplete" : "upload.statusUnknown");
}

export const supportedUploadFormatsText = (): string => "MP3, WAV, M4A, PDF, MP4, WEBM, and AVI";
