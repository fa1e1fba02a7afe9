// The signed-in state every page reads, and the ways in and out of it.
import { create } from "zustand";
import { createLogger } from "@shell/lib/logger";
import { onAuthFailure, resetAuthFailure } from "@shell/api/authFailure";
import { clearUserData } from "@shell/data/clearUserData";
import { loginWithMagicLink, revokeSession, type SignInData } from "./authApi";
import { recordSessionHint } from "@shell/boot/firstPaint";
import { clearStoredAuth, getAuthGeneration, loadStoredUser, loadTokens } from "./tokenStorage";
import type { User } from "./types";

const log = createLogger("AuthStore");

export const AUTH_SETTLE_TIMEOUT_MS = 10_000;

export interface LogoutOptions {
  preserveRecordings?: boolean;
}

export interface AuthState {
  user: User | null;
  accessToken: string | null;
  isAuthenticated: boolean;
  isInitialising: boolean;
  setAuth(user: User, accessToken: string): void;
  logout(options?: LogoutOptions): Promise<void>;
  forceLogout(): void;
  initialise(): Promise<void>;
}

const signedOut = { user: null, accessToken: null, isAuthenticated: false } as const;

export const useAuthStore = create<AuthState>()((set, get) => ({
  ...signedOut,
  isInitialising: true,

  setAuth(user, accessToken) {
    resetAuthFailure();
    set({ user, accessToken, isAuthenticated: true });
  },

  async logout(options = {}) {
    const { user, accessToken } = get();
    if (user && accessToken) {
      try {
        const tokens = await loadTokens();
        if (tokens) await revokeSession(user.id, tokens.accessToken, tokens.refreshToken, tokens.accessTokenExpiresAt);
      } catch (err) {
        log.warn("Server-side logout failed; clearing local session anyway", err);
      }
    }
    try {
      await clearStoredAuth();
    } catch (err) {
      log.warn("Failed to clear stored tokens", err);
    }
    set(signedOut);
    clearUserData({ preserveRecordings: options.preserveRecordings ?? false });
  },

  forceLogout() {
    // The client has already cleared the stored session before firing the latch.
    set(signedOut);
    clearUserData({ preserveRecordings: true });
  },

  async initialise() {
    try {
      const [tokens, user] = await Promise.all([loadTokens(), loadStoredUser()]);
      if (tokens && user) set({ accessToken: tokens.accessToken, user, isAuthenticated: true });
      else set(signedOut);
    } catch (err) {
      log.warn("Failed to restore the stored session; starting signed out", err);
      try {
        await clearStoredAuth();
      } catch (clearErr) {
        log.warn("Failed to clear the unusable stored session", clearErr);
      }
      set(signedOut);
    } finally {
      set({ isInitialising: false });
    }
  },
}));

// First listener of the latch, for the page's life.
onAuthFailure(() => useAuthStore.getState().forceLogout());

// What the next start's first paint decides on (index.html reads it before any script).
useAuthStore.subscribe((state, before) => {
  if (state.isInitialising) return;
  if (before.isInitialising || state.isAuthenticated !== before.isAuthenticated)
    recordSessionHint(state.isAuthenticated);
});

/** Resolves when the start-up restore has finished, or after 10 s at most. */
export function waitForAuthSettled(): Promise<void> {
  if (!useAuthStore.getState().isInitialising) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      unsubscribe();
      log.warn("Auth initialisation did not settle in time; continuing signed out");
      resolve();
    }, AUTH_SETTLE_TIMEOUT_MS);
    const unsubscribe = useAuthStore.subscribe((state) => {
      if (state.isInitialising) return;
      clearTimeout(timer);
      unsubscribe();
      resolve();
    });
  });
}

export type MagicLinkOutcome = { status: "signed-in"; data: SignInData } | { status: "dropped" };

/**
 * Signs in with a link key and sets the store, unless a sign-out happened
 * while the request ran: then the caller shows and navigates nothing.
 */
export async function completeMagicLinkSignIn(key: string): Promise<MagicLinkOutcome> {
  const generation = getAuthGeneration();
  const data = await loginWithMagicLink(key);
  if (getAuthGeneration() !== generation) return { status: "dropped" };
  useAuthStore.getState().setAuth(data.self, data.accessToken);
  return { status: "signed-in", data };
}
