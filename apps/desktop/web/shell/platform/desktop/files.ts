// The native save dialog and the scoped file write; loaded only inside the shell.
import { z } from "zod";
import { invoke } from "@shell/platform/invoke";

export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export interface SaveDialogOptions {
  readonly defaultPath: string;
  readonly filters?: readonly FileFilter[];
}

const chosenPathSchema = z.string().min(1).nullable();
const resourceIdSchema = z.number().int().nonnegative();

/** Opens the save dialog; answers the chosen path, or null when the user cancels. */
export async function showSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  const answer = await invoke("plugin:dialog|save", { options });
  const parsed = chosenPathSchema.safeParse(answer ?? null);
  if (!parsed.success) throw new Error("The save dialog answered something other than a path");
  return parsed.data;
}

/**
 * Bytes per request. One request body may hold 64 MiB; base64 makes four
 * characters of three bytes, so 32 MiB of bytes stays well inside it.
 */
export const WRITE_PIECE_BYTES = 32 * 1024 * 1024;

const ALPHABET = new TextEncoder().encode("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
const PAD = 61; // "="

/** Base64 of bytes, written as ASCII codes and decoded once: fast for tens of megabytes. */
export function toBase64(bytes: Uint8Array): string {
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  const at = (i: number) => bytes[i] ?? 0;
  const code = (n: number) => ALPHABET[n & 63] ?? PAD;
  let o = 0;
  let i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    const n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out[o++] = code(n >> 18);
    out[o++] = code(n >> 12);
    out[o++] = code(n >> 6);
    out[o++] = code(n);
  }
  const rest = bytes.length - i;
  if (rest > 0) {
    const n = (at(i) << 16) | (rest > 1 ? at(i + 1) << 8 : 0);
    out[o++] = code(n >> 18);
    out[o++] = code(n >> 12);
    out[o++] = rest > 1 ? code(n >> 6) : PAD;
    out[o++] = PAD;
  }
  return new TextDecoder("ascii").decode(out);
}

/**
 * Writes the bytes to the path. The shell writes below Downloads, Documents
 * and Desktop only, and the file appears under its name only once complete.
 * Larger files go in pieces through an open handle that is committed on close.
 */
export async function writeFileBytes(path: string, bytes: Uint8Array): Promise<void> {
  if (bytes.length <= WRITE_PIECE_BYTES) {
    await invoke("plugin:fs|write_file", { path, dataBase64: toBase64(bytes) });
    return;
  }
  const rid = resourceIdSchema.parse(await invoke("plugin:fs|open", { path, options: { write: true, create: true } }));
  // A failed piece leaves the handle open: closing would commit a partial file,
  // and the shell drops the unfinished temporary file with the window.
  for (let at = 0; at < bytes.length; at += WRITE_PIECE_BYTES) {
    await invoke("plugin:fs|write", { rid, dataBase64: toBase64(bytes.subarray(at, at + WRITE_PIECE_BYTES)) });
  }
  await invoke("plugin:resources|close", { rid });
}
