// Asks before closing the window while an area holds the close (notes with
// edits the server has not got would vanish with it).
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "@shell/i18n";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { closeHolds } from "@shell/areas/registry";
import type { CloseHold } from "@shell/areas/contract";

// Set once the user has answered "leave" in our own dialog, so the unload that
// follows does not ask a second time. Cleared again if the window survives.
let leaveConfirmedAt = 0;
const LEAVE_CONFIRM_WINDOW_MS = 10_000;

/** Leaving was answered in our own dialog: the next unload goes without a question. */
export function confirmLeaving(now = Date.now()): void {
  leaveConfirmedAt = now;
}

/** True when closing or reloading this page now should make the browser ask first. */
export function unloadHeld(now = Date.now()): boolean {
  const sinceConfirmed = now - leaveConfirmedAt;
  if (leaveConfirmedAt && sinceConfirmed >= 0 && sinceConfirmed < LEAVE_CONFIRM_WINDOW_MS) return false;
  return closeHolds().some((hold) => hold.holds());
}

/**
 * A close through the window manager (Alt+F4, the system menu) bypasses the
 * title bar, so a held close also cancels the unload: the shell then shows its
 * own "Leave this page?" confirm.
 */
export function useUnloadGuard(): void {
  useEffect(() => {
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      if (!unloadHeld()) return;
      event.preventDefault();
      // Older engines only ask when returnValue is set.
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    return () => window.removeEventListener("beforeunload", onBeforeUnload);
  }, []);
}

/**
 * The question the first holding close hold asks, as a promise: true at once
 * when nothing holds, otherwise the user's answer in `closeGuardDialog`.
 */
export function useCloseQuestion(): {
  askToClose: (beforeAsking?: () => void) => Promise<boolean>;
  closeGuardDialog: ReactNode;
} {
  const { t } = useTranslation();
  const [holding, setHolding] = useState<CloseHold | null>(null);
  const pending = useRef<((leave: boolean) => void) | null>(null);

  const answer = useCallback((leave: boolean) => {
    const resolve = pending.current;
    pending.current = null;
    setHolding(null);
    if (leave) confirmLeaving();
    resolve?.(leave);
  }, []);

  const askToClose = useCallback((beforeAsking?: () => void) => {
    const held = closeHolds().find((hold) => hold.holds());
    if (!held) return Promise.resolve(true);
    beforeAsking?.();
    // A second request while the question is open stands for the first.
    pending.current?.(false);
    setHolding(held);
    return new Promise<boolean>((resolve) => {
      pending.current = resolve;
    });
  }, []);

  useEffect(() => () => pending.current?.(false), []);

  const question = holding?.question;
  const closeGuardDialog = question ? (
    <ConfirmDialog
      open={holding !== null}
      onOpenChange={(open) => !open && answer(false)}
      title={t(question.title)}
      description={t(question.description)}
      confirmLabel={t(question.confirm)}
      cancelLabel={t(question.cancel)}
      confirmVariant="destructive"
      onConfirm={() => answer(true)}
    />
  ) : null;
  return { askToClose, closeGuardDialog };
}

export function useCloseGuard(close: () => void): { requestClose: () => void; closeGuardDialog: ReactNode } {
  const { askToClose, closeGuardDialog } = useCloseQuestion();
  const requestClose = useCallback(() => {
    if (!closeHolds().some((hold) => hold.holds())) close();
    else void askToClose().then((leave) => leave && close());
  }, [askToClose, close]);
  return { requestClose, closeGuardDialog };
}
