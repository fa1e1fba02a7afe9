// The dashboard's create confirmation: the folder first, then one grant for the
// chosen users. Once the folder exists the confirmation succeeds, whatever the grant does.
import { createLogger } from "@shell/lib/logger";
import { toast } from "@shell/feedback/Toaster";
import i18n from "@shell/i18n";
import type { LocalFolder } from "../../data/library/folders";
import { grantFolderAccess, type GrantResults } from "../../data/library/people";
import { useFolderStore } from "../../data/sessions/folderStore";
import { invalidateFolders } from "../../data/sessions/listKeys";
import type { AccessEntry } from "../sharing/pendingGrants";

const log = createLogger("DashboardPage");

const REFUSED = new Set(["not_found", "org_mismatch", "not_eligible"]);

/** The error toast's key for a grant answer, or none when nothing failed. */
export function grantOutcomeKey({ results }: GrantResults): string | null {
  const server = results.some((r) => r.result === "error");
  const refused = results.some((r) => REFUSED.has(r.result));
  if (server && refused) return "folder.share.errorGeneric";
  if (server) return "folder.share.errorServer";
  if (refused) return "folder.share.errorValidation";
  return null;
}

/** The folder lists are read again once the grant, if any, is done. */
export async function createFolderWithAccess(
  title: string,
  shared: boolean,
  pendingGrants: readonly AccessEntry[],
  grant: typeof grantFolderAccess = grantFolderAccess,
): Promise<LocalFolder> {
  const folder = await createAndGrant(title, shared, pendingGrants, grant);
  void invalidateFolders();
  return folder;
}

async function createAndGrant(
  title: string,
  shared: boolean,
  pendingGrants: readonly AccessEntry[],
  grant: typeof grantFolderAccess = grantFolderAccess,
): Promise<LocalFolder> {
  const folder = await useFolderStore.getState().createFolder(title, shared);
  if (pendingGrants.length === 0) return folder;
  const t = i18n.t.bind(i18n);
  if (!folder.remoteId) {
    toast.error(t("toast.folderShareFailed"));
    return folder;
  }
  try {
    const answer = await grant(
      folder.remoteId,
      pendingGrants.map((e) => ({ userId: e.userId })),
      "viewer",
    );
    const key = grantOutcomeKey(answer);
    if (key) toast.error(t(key));
  } catch (err) {
    log.warn("Failed to grant folder access after creation", err);
    toast.error(t("toast.folderShareFailed"));
  }
  return folder;
}
