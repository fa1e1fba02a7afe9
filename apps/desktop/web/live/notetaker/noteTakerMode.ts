// Whether the signed-in account works as a note-taker: by its role, or because
// it has note-taking work assigned.
import { useEffect } from "react";
import { useAuthStore } from "@shell/auth/authStore";
import { createLogger } from "@shell/lib/logger";
import { useIsNoteTakerRole } from "@shell/layout/frameHooks";
import { useNoteTakerStore } from "./noteTakerStore";

export { useIsNoteTakerRole };

const log = createLogger("useNoteTakerMode");

// Roles already reported, for the life of the page (a sign-out keeps them).
const reportedRoles = new Set<string>();

export function useNoteTakerMode(): boolean {
  const roleNoteTaker = useIsNoteTakerRole();
  const assigned = useNoteTakerStore((s) => s.hasAssignedSessions === true);
  const role = useAuthStore((s) => s.user?.role);
  useEffect(() => {
    if (!assigned || roleNoteTaker) return;
    const shown = typeof role === "string" && role ? role : "(no role)";
    if (reportedRoles.has(shown)) return;
    reportedRoles.add(shown);
    log.warn(
      `Account has assigned note-taking work but its role was not recognised: "${shown}". Add it to NOTE_TAKER_ROLES in @cv/ui feature-gates.`,
    );
  }, [assigned, roleNoteTaker, role]);
  return roleNoteTaker || assigned;
}
