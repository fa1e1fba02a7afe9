// The native recordings folder and log files, seen from the page.
import * as z from "zod/mini";
import { isDesktop } from "@shell/platform/flags";
import { invoke } from "@shell/platform/invoke";

export const recordingFileInfoSchema = z.object({
  recordingId: z.string(),
  fileSizeBytes: z.number(),
  modifiedMs: z.number(),
});
export type RecordingFileInfo = z.infer<typeof recordingFileInfoSchema>;

const deleteAllResultSchema = z.object({ deferredRecordingIds: z.array(z.string()) });
export type DeleteAllResult = z.infer<typeof deleteAllResultSchema>;

export async function listRecordingFiles(): Promise<RecordingFileInfo[]> {
  if (!isDesktop) return [];
  return z.array(recordingFileInfoSchema).parse(await invoke("list_recording_files"));
}

export async function deleteAllRecordingFiles(): Promise<DeleteAllResult> {
  if (!isDesktop) return { deferredRecordingIds: [] };
  return deleteAllResultSchema.parse(await invoke("delete_all_recording_files"));
}

export async function clearLogFiles(): Promise<void> {
  if (!isDesktop) return;
  await invoke("clear_log_files");
}

export async function sweepStaleRecordings(keepRecordingIds: string[] = []): Promise<number> {
  if (!isDesktop) return 0;
  try {
    const n = await invoke<unknown>("sweep_stale_recordings", { keepRecordingIds });
    return typeof n === "number" ? n : 0;
  } catch {
    return 0;
  }
}
