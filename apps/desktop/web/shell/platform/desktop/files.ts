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

/** Base64 of a byte range, built in slices so large arrays never hit the argument limit. */
export function toBase64(bytes: Uint8Array): string {
  const SLICE = 0x8000;
  let binary = "";
  for (let i = 0; i < bytes.length; i += SLICE) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + SLICE) as unknown as number[]);
  }
  return btoa(binary);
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
