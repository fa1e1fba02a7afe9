// Warns before the refresh token runs out and signs out once it has. It runs
// beside the signed-in state, not inside the signed-in frame: the frame is
// gone the moment the sign-out lands, and the return to the start page must
// still happen.
import { toast } from "@shell/feedback/toast";
import { i18n } from "@shell/i18n";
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
  // Registered after the store's own listener. The latch calls the listeners
  // it held when it fired, so this one still runs after that sign-out stops the watch.
  const offFailure = onAuthFailure(() => effects.expired());
  return () => {
    stopped = true;
    clearInterval(timer);
    offFailure();
  };
}

export interface SessionLifecycleEffects extends ExpiryWatchEffects {
  /** Shows the start page; called after every sign-out, whatever its cause. */
  goHome(): void;
}

const defaultEffects: Omit<SessionLifecycleEffects, "goHome"> = {
  warn: (text, duration) => void toast.warning(text, { duration }),
  // Looked up when shown, so a change of language needs no restart of the watch.
  expired: () => void toast.error(i18n.t("toast.sessionExpired")),
  signOut: () => useAuthStore.getState().logout({ preserveRecordings: true }),
};

/**
 * For the page's life: the expiry watch while someone is signed in and the
 * start page after any sign-out. Answers a function that ends both.
 */
export function startSessionLifecycle(
  effects: Partial<SessionLifecycleEffects> & Pick<SessionLifecycleEffects, "goHome">,
): () => void {
  const fx: SessionLifecycleEffects = { ...defaultEffects, ...effects };
  let stopWatch: (() => void) | null = null;
  const follow = (signedIn: boolean) => {
    if (signedIn && !stopWatch) stopWatch = startSessionExpiryWatch(fx);
    else if (!signedIn && stopWatch) {
      stopWatch();
      stopWatch = null;
    }
  };
  follow(useAuthStore.getState().isAuthenticated);
  const unsubscribe = useAuthStore.subscribe((state, prev) => {
    follow(state.isAuthenticated);
    if (prev.isAuthenticated && !state.isAuthenticated) fx.goHome();
  });
  return () => {
    unsubscribe();
    stopWatch?.();
    stopWatch = null;
  };
}
