// Letting go of the desktop's screen share (Wayland), apart from the rest of
// the choice: the sign-out wipe loads it with the first page.
import { createLogger } from "@shell/lib/logger";
import { errorText, invoke } from "@shell/platform/invoke";

const log = createLogger("PortalChoice");

/**
 * Lets the desktop close a share no recording will take: the one chosen
 * (its source id), or with none every one the program holds, and any the
 * desktop answers only later. A recording that took the share keeps it.
 */
export function releasePortalChoice(sourceId: string | null = null, ask: typeof invoke = invoke): Promise<void> {
  return ask("portal_capture_release", { sourceId }).then(
    () => undefined,
    (error: unknown) => log.warn("The desktop's screen share was not let go", errorText(error)),
  );
}
