// Asks before signing out while an area holds the sign-out: this user's uploads
// are still running, or notes hold edits the server has not got.
import { useCallback, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "@shell/lib/logger";
import { useAuthStore } from "@shell/auth/authStore";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { signOutHolds } from "@shell/areas/registry";
import type { SignOutHold, SignOutQuestion } from "@shell/areas/contract";

const log = createLogger("LogoutGuard");

export interface SignOutOptions {
  preserveRecordings?: boolean;
}

const UPLOADS_QUESTION: SignOutQuestion = {
  title: "upload.signOutTitle",
  description: "upload.signOutDescription",
  confirm: "upload.signOutConfirm",
  cancel: "upload.signOutCancel",
};

let signOutRunning = false;

/** Runs one sign-out at a time on the page; answers whether this one ran. */
async function runSignOut(
  signOut: (o: SignOutOptions) => Promise<void>,
  options: SignOutOptions,
  first?: () => void,
): Promise<boolean> {
  if (signOutRunning) return false;
  signOutRunning = true;
  try {
    first?.();
    await signOut(options);
    return true;
  } finally {
    signOutRunning = false;
  }
}

export function useLogoutGuard(signOut: (options: SignOutOptions) => Promise<void>): {
  requestLogout: () => void;
  logoutGuardDialog: ReactNode;
} {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const [holding, setHolding] = useState<SignOutHold[]>([]);

  const requestLogout = useCallback(() => {
    const userId = useAuthStore.getState().user?.id;
    const held = signOutHolds().filter((hold) => hold.holds(userId));
    if (held.length === 0) {
      void runSignOut(signOut, {}).catch((err: unknown) => log.error("Sign-out failed", err));
      return;
    }
    setHolding(held);
    setFailed(false);
    setOpen(true);
  }, [signOut]);

  const confirm = useCallback(async () => {
    setBusy(true);
    setFailed(false);
    try {
      const beforeSignOut = () => {
        for (const hold of signOutHolds()) hold.beforeSignOut?.();
      };
      const preserveRecordings = holding.some((hold) => hold.keepsRecordings !== false);
      const ran = await runSignOut(signOut, preserveRecordings ? { preserveRecordings } : {}, beforeSignOut);
      if (!ran) {
        log.error("Sign-out already in flight; leaving the confirm dialog idle");
        setBusy(false);
        return;
      }
      setBusy(false);
      setOpen(false);
    } catch (err) {
      log.error("Sign-out failed", err);
      for (const hold of signOutHolds()) hold.afterFailedSignOut?.();
      setFailed(true);
      setBusy(false);
    }
  }, [signOut, holding]);

  const question = holding.find((hold) => hold.question)?.question ?? UPLOADS_QUESTION;
  const logoutGuardDialog = (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => !busy && setOpen(next)}
      title={t(question.title)}
      description={t(question.description)}
      confirmLabel={t(question.confirm)}
      cancelLabel={t(question.cancel)}
      loading={busy}
      loadingLabel={t("upload.signingOut")}
      dismissalLocked={busy}
      onConfirm={() => void confirm()}
    >
      <p role="alert" hidden={!failed} className="text-sm text-status-error">
        {failed ? t("toast.signOutFailed") : ""}
      </p>
    </ConfirmDialog>
  );

  return { requestLogout, logoutGuardDialog };
}

/** Test hook: a fresh page load. */
export function __resetLogoutGuardForTests(): void {
  signOutRunning = false;
}
