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
