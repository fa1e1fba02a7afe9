// Asks before leaving a page whose notes hold edits the server has not got:
// nothing is kept locally, so they would vanish with the editor.
import { useBlocker } from "@tanstack/react-router";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { hasUnsyncedNotes } from "./unsynced";

export function UnsyncedNotesGuard({ hasUnsynced = hasUnsyncedNotes }: { hasUnsynced?: () => boolean }) {
  const { t } = useTranslation();
  const blocker = useBlocker({
    shouldBlockFn: () => hasUnsynced(),
    enableBeforeUnload: () => hasUnsynced(),
    withResolver: true,
  });
  return (
    <ConfirmDialog
      open={blocker.status === "blocked"}
      onOpenChange={(open) => !open && blocker.reset?.()}
      title={t("editor.unsyncedNotesTitle")}
      description={t("editor.unsyncedNotesDescription")}
      cancelLabel={t("editor.unsyncedNotesStay")}
      confirmLabel={t("editor.unsyncedNotesLeave")}
      confirmVariant="destructive"
      onConfirm={() => blocker.proceed?.()}
    />
  );
}
