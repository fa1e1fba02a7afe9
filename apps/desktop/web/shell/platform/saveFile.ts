// Every file the interface writes to the user's disk goes through here: the
// native save dialog and scoped write inside the shell, the browser's own
// download elsewhere.
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import type * as NativeFiles from "@shell/platform/desktop/files";

const log = createLogger("saveFile");

export const DOWNLOAD_TIMEOUT_MS = 60_000;

/** A failed native write of the file the user chose; the write's error is its cause. */
export class FileSaveError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = "FileSaveError";
  }
}

/** The translation key to show for a failed save: a refused write always reads the same. */
export function saveErrorMessageKey(error: unknown, fallbackKey: string): string {
  return error instanceof FileSaveError ? "session.saveLocationError" : fallbackKey;
}

export const saveErrorKey = saveErrorMessageKey;

const REPLACED = /[/\\:*?"<>|]/g;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/g;
const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;
/** Most file systems cap one name at 255 bytes. */
const MAX_NAME_BYTES = 255;

const encoder = new TextEncoder();
const byteLength = (text: string) => encoder.encode(text).length;

function trimBase(base: string): string {
  return base.replace(/[. ]+$/, "").trim();
}

/** Cuts text to at most `max` UTF-8 bytes without splitting a character. */
function cutToBytes(text: string, max: number): string {
  if (byteLength(text) <= max) return text;
  let out = "";
  let used = 0;
  for (const ch of text) {
    const n = byteLength(ch);
    if (used + n > max) break;
    out += ch;
    used += n;
  }
  return out;
}

/** A file name every desktop system accepts, keeping the extension as given. */
export function toSafeFileName(name: string): string {
  const cleaned = name.replace(REPLACED, "-").trim().replace(CONTROL, "-");
  const dot = cleaned.lastIndexOf(".");
  let base = dot === -1 ? cleaned : cleaned.slice(0, dot);
  const extension = dot === -1 ? "" : cleaned.slice(dot);
  base = trimBase(base);
  if (RESERVED.test(base)) base = `_${base}`;
  if (!base) base = "download";
  const room = MAX_NAME_BYTES - byteLength(extension);
  if (byteLength(base) > room && room > 0) {
    base = trimBase(cutToBytes(base, room)) || "download";
  }
  return base + extension;
}

function lazy<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () => {
    if (!pending) {
      pending = load();
      // A failed load is tried again by the next save.
      pending.catch(() => {
        pending = null;
      });
    }
    return pending;
  };
}

const nativeFiles = lazy<typeof NativeFiles>(() => import("@shell/platform/desktop/files"));

function browserDownload(href: string, fileName: string): void {
  const link = document.createElement("a");
  link.href = href;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
}

/** The blob's bytes; older engines lack `Blob.arrayBuffer`. */
export async function readBlobBytes(blob: Blob): Promise<Uint8Array> {
  if (typeof blob.arrayBuffer === "function") return new Uint8Array(await blob.arrayBuffer());
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error("Could not read the file's contents"));
    reader.readAsArrayBuffer(blob);
  });
}

async function saveThroughDialog(blob: Blob, fileName: string): Promise<void> {
  const files = await nativeFiles();
  const safeName = toSafeFileName(fileName);
  const dot = safeName.lastIndexOf(".");
  const extension = dot === -1 ? "" : safeName.slice(dot + 1);
  const filters = extension ? [{ name: extension.toUpperCase(), extensions: [extension] }] : undefined;
  const path = await files.showSaveDialog(filters ? { defaultPath: safeName, filters } : { defaultPath: safeName });
  if (!path) return;
  const bytes = await readBlobBytes(blob);
  try {
    await files.writeFileBytes(path, bytes);
  } catch (error) {
    throw new FileSaveError(`Failed to write file to ${path}`, { cause: error });
  }
  log.info(`Saved file to ${path}`);
}

/** Saves a blob the interface made; resolves quietly when the user cancels. */
export async function saveFile(blob: Blob, fileName: string): Promise<void> {
  if (!isDesktop) {
    const url = URL.createObjectURL(blob);
    browserDownload(url, fileName);
    // The download has taken its copy once the click has been handled.
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return;
  }
  await saveThroughDialog(blob, fileName);
}

/**
 * Downloads an address (a presigned link, fetched without the bearer token)
 * into a file. The time limit covers the wait for the answer's head only.
 */
export async function downloadToFile(url: string, fileName: string): Promise<void> {
  if (!isDesktop) {
    browserDownload(url, fileName);
    return;
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), DOWNLOAD_TIMEOUT_MS);
  let response: Response;
  try {
    response = await fetch(url, { signal: controller.signal, credentials: "omit" });
  } finally {
    clearTimeout(timer);
  }
  if (!response.ok) {
    throw new Error(`Download failed: ${response.status} ${response.statusText || "(no status text)"}`);
  }
  const blob = await response.blob();
  await saveThroughDialog(blob, fileName);
}
