// Warns before the refresh token runs out and signs out once it has.
import { useEffect } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { onAuthFailure } from "@shell/api/authFailure";
import { useAuthStore } from "./authStore";
import { getRefreshTokenRemainingMs } from "./tokenStorage";

export const EXPIRY_CHECK_INTERVAL_MS = 60_000;
export const EXPIRY_WARNING_THRESHOLD_MS = 300_000;
export const EXPIRY_WARNING_DURATION_MS = 15_000;

/** Not translated on purpose: it reads the same in every display language. */
export function expiryWarningText(remainingMs: number): string {
  const minutes = Math.ceil(remainingMs / 60_000);
  return `Your session expires in ${minutes} minute${minutes === 1 ? "" : "s"}. Save your work to avoid losing progress.`;
}

export interface ExpiryWatchEffects {
  warn(text: string, durationMs: number): void;
  expired(): void;
  signOut(): Promise<void>;
  goHome(): void;
}

/** Runs the watch until the returned stop is called. */
export function startSessionExpiryWatch(effects: ExpiryWatchEffects): () => void {
  let stopped = false;
  let warned = false;
  let checking = false;

  const check = async () => {
    if (checking || stopped) return;
    checking = true;
    try {
      const remaining = await getRefreshTokenRemainingMs();
      if (stopped || remaining === null || Number.isNaN(remaining)) return;
      if (remaining <= 0) {
        effects.expired();
        await effects.signOut();
        if (!stopped) effects.goHome();
      } else if (remaining <= EXPIRY_WARNING_THRESHOLD_MS) {
        if (!warned) {
          warned = true;
          effects.warn(expiryWarningText(remaining), EXPIRY_WARNING_DURATION_MS);
        }
      } else {
        warned = false;
      }
    } catch {
      // An unreadable store is the restore's and the client's concern; try again next time.
    } finally {
      checking = false;
    }
  };

  void check();
  const timer = setInterval(() => void check(), EXPIRY_CHECK_INTERVAL_MS);
  const offFailure = onAuthFailure(() => {
    effects.expired();
    effects.goHome();
  });
  return () => {
    stopped = true;
    clearInterval(timer);
    offFailure();
  };
}

/** Mounted by the signed-in layout. */
export function useSessionExpiryWatch(): void {
  const navigate = useNavigate();
  const { t } = useTranslation();
  useEffect(
    () =>
      startSessionExpiryWatch({
        warn: (text, duration) => toast.warning(text, { duration }),
        expired: () => toast.error(t("toast.sessionExpired")),
        signOut: () => useAuthStore.getState().logout({ preserveRecordings: true }),
        goHome: () => void navigate({ to: "/" }),
      }),
    [navigate, t],
  );
}
