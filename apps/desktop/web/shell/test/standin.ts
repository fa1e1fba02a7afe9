// Starts the local stand-in service in-process for tests that talk HTTP.
import { DEMO_PASSWORD_DEFAULT, DEMO_USERS, startStandin, type Standin } from "../../../../../standin/src/index.js";
import { __resetApiClientForTests, setApiBaseUrl } from "@shell/api/client";
import { queryClient } from "@shell/routes/queryClient";
import { resetAuthFailure } from "@shell/api/authFailure";
import { __resetTokenStorageForTests, saveTokens } from "@shell/auth/tokenStorage";

export type { Standin };
export { DEMO_PASSWORD_DEFAULT, DEMO_USERS };

export type DemoUser = keyof typeof DEMO_USERS;

export async function startTestStandin(): Promise<Standin> {
  const standin = await startStandin({ onError: (e) => console.warn("stand-in:", e) });
  setApiBaseUrl(`${standin.url}/api`);
  return standin;
}

export function demoUserId(standin: Standin, who: DemoUser): string {
  return standin.state.demo[who].id;
}

/**
 * Stores a fresh token pair for a demo user as a sign-in would. `clientAccessExpiresAt`
 * lets a test make the client believe a token is still valid that the service refuses.
 */
export async function storeTokensFor(
  standin: Standin,
  who: DemoUser,
  opts: { accessTtlMs?: number; refreshTtlMs?: number; clientAccessExpiresAt?: string; remember?: boolean } = {},
) {
  const pair = standin.tokensFor(demoUserId(standin, who), opts);
  const stored = {
    ...pair,
    ...(opts.clientAccessExpiresAt ? { accessTokenExpiresAt: opts.clientAccessExpiresAt } : {}),
  };
  await saveTokens(stored, opts.remember ?? true);
  return stored;
}

/**
 * Bounded poll: waits until the condition holds, failing after the limit, by
 * default the suite's own for findBy and waitFor (shell/test/setup.ts): the
 * stand-in's answers come on the real clock of a machine that may be loaded.
 */
export async function waitFor(condition: () => boolean, what = "condition", limitMs = 10_000): Promise<void> {
  const start = Date.now();
  while (!condition()) {
    if (Date.now() - start > limitMs) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

/** A fresh page as far as the client is concerned: storage, tokens, refresh state, latch, stand-in rules. */
export function freshClient(standin: Standin, { reseed = false } = {}): void {
  // Nothing read for the previous test stays cached; cleared first, so the stored copies go after it.
  queryClient.clear();
  localStorage.clear();
  sessionStorage.clear();
  __resetTokenStorageForTests();
  __resetApiClientForTests();
  resetAuthFailure();
  setApiBaseUrl(`${standin.url}/api`);
  standin.control.reset();
  if (reseed) standin.resetState();
}
