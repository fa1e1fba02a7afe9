import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { invoke } from "@shell/platform/invoke";

const log = createLogger("PopoutWindow");

/** Closes every pop-out window; each failure is ignored. Never raises. */
export async function closeAllPopoutWindows(): Promise<void> {
  if (!isDesktop) return;
  let labels: string[];
  try {
    const answer = await invoke<unknown>("plugin:window|get_all_windows");
    labels = Array.isArray(answer) ? answer.filter((l): l is string => typeof l === "string") : [];
  } catch (err) {
    log.warn("Failed to close pop-out windows", err);
    return;
  }
  await Promise.all(
    labels
      .filter((l) => l.startsWith("panel-"))
      .map((label) => invoke("plugin:window|close", { label }).catch(() => undefined)),
  );
}
