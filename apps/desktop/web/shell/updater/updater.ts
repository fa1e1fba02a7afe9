// The update check and installation, over the shell's two update commands.
import * as z from "zod/mini";
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { invoke, listen, type UnlistenFn } from "@shell/platform/invoke";

export const UPDATE_PROGRESS_EVENT = "cv:update-progress";

const updateInfoSchema = z.object({
  version: z.string().check(z.minLength(1)),
  notes: z.optional(z.nullable(z.string())),
  packageManaged: z.optional(z.boolean()),
});
const updateProgressSchema = z.object({
  downloaded: z.number().check(z.nonnegative()),
  total: z.optional(z.nullable(z.number().check(z.nonnegative()))),
});

export interface UpdateInfo {
  version: string;
  notes: string | null;
  /** Installed as a system package: the package manager updates it, not the app. */
  packageManaged?: boolean;
}

export interface UpdateProgress {
  downloaded: number;
  total: number | null;
}

const log = createLogger("Updater");

/** The whole percent of a download with a known size, else null. */
export function progressPercent(p: UpdateProgress | null): number | null {
  if (!p || typeof p.total !== "number" || p.total === 0) return null;
  return Math.floor((p.downloaded / p.total) * 100);
}

export async function checkForUpdate(): Promise<UpdateInfo | null> {
  if (!isDesktop) return null;
  try {
    const answer = await invoke<unknown>("check_for_update", {});
    if (answer === null || answer === undefined) return null;
    const parsed = updateInfoSchema.safeParse(answer);
    if (!parsed.success) {
      log.warn("Update check failed", new Error("the answer is not an update record"));
      return null;
    }
    const info: UpdateInfo = { version: parsed.data.version, notes: parsed.data.notes ?? null };
    if (parsed.data.packageManaged) info.packageManaged = true;
    return info;
  } catch (error) {
    log.warn("Update check failed", error);
    return null;
  }
}

/**
 * Downloads and installs the update found by the last check; rejects with the
 * command's failure. Progress is forwarded once per whole percent.
 */
export async function installUpdate(onProgress?: (progress: UpdateProgress) => void): Promise<void> {
  let unlisten: UnlistenFn | null = null;
  if (onProgress) {
    let lastPercent: number | null = null;
    unlisten = await listen<unknown>(UPDATE_PROGRESS_EVENT, (event) => {
      const parsed = updateProgressSchema.safeParse(event.payload);
      if (!parsed.success) {
        log.warn("Dropped a malformed update progress event");
        return;
      }
      const progress: UpdateProgress = { downloaded: parsed.data.downloaded, total: parsed.data.total ?? null };
      const percent = progressPercent(progress);
      if (percent !== null) {
        if (percent === lastPercent) return;
        lastPercent = percent;
      }
      onProgress(progress);
    });
  }
  try {
    await invoke("install_update", {});
  } finally {
    unlisten?.();
  }
}
