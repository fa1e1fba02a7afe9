// Asks before closing the window while an area holds the close (notes with
// edits the server has not got would vanish with it).
import { useCallback, useState, type ReactNode } from "react";
import { useTranslation } from "@shell/i18n";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { closeHolds } from "@shell/areas/registry";
import type { CloseHold } from "@shell/areas/contract";

export function useCloseGuard(close: () => void): { requestClose: () => void; closeGuardDialog: ReactNode } {
  const { t } = useTranslation();
  const [holding, setHolding] = useState<CloseHold | null>(null);

  const requestClose = useCallback(() => {
    const held = closeHolds().find((hold) => hold.holds());
    if (held) setHolding(held);
    else close();
  }, [close]);

  const question = holding?.question;
  const closeGuardDialog = question ? (
    <ConfirmDialog
      open={holding !== null}
      onOpenChange={(open) => !open && setHolding(null)}
      title={t(question.title)}
      description={t(question.description)}
      confirmLabel={t(question.confirm)}
      cancelLabel={t(question.cancel)}
      confirmVariant="destructive"
      onConfirm={() => {
        setHolding(null);
        close();
      }}
    />
  ) : null;
  return { requestClose, closeGuardDialog };
}
