// Where the signed-in session is kept between runs: the desktop store file
// (protected per user by the native side) or web storage in a browser.
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { loadAuthStore } from "@shell/platform/bridge";
import { userRecordSchema, type StoredTokens, type User } from "./types";

const TOKEN_KEYS = ["accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt"] as const;
const USER_KEY = "user";
const ALL_KEYS = [...TOKEN_KEYS, USER_KEY] as const;

const log = createLogger("TokenStorage");

let generation = 0;
let reloadChecked = false;
let unkeptReported = false;

/**
 * Whether a sign-in here is kept for the next start. The desktop store refuses
 * to write the session without the user's keyring (no Secret Service), so a
 * save answers it; the reason is logged once.
 */
export async function signInKeptBetweenRuns(): Promise<boolean> {
  if (!isDesktop) return true;
  try {
    const store = await loadAuthStore();
    await store.save();
    return true;
  } catch (err) {
    if (!unkeptReported) {
      unkeptReported = true;
      log.error("The sign-in cannot be kept for the next start", err);
    }
    return false;
  }
}

export function getAuthGeneration(): number {
  return generation;
}

function webStorage(kind: "local" | "session"): Storage | null {
  try {
    return kind === "local" ? (globalThis.localStorage ?? null) : (globalThis.sessionStorage ?? null);
  } catch {
    return null;
  }
}

function wasReload(): boolean {
  try {
    const nav = performance.getEntriesByType?.("navigation")[0] as PerformanceNavigationTiming | undefined;
    return nav?.type === "reload";
  } catch {
    return false;
  }
}

/** A browser sign-in without remember-me ends with a reload of the page. */
function dropSessionTokensOnReload(): void {
  if (reloadChecked) return;
  reloadChecked = true;
  const local = webStorage("local");
  const session = webStorage("session");
  if (!session || !wasReload()) return;
  if (session.getItem("accessToken") !== null && local?.getItem("accessToken") == null) {
    for (const k of ALL_KEYS) session.removeItem(k);
  }
}

const asText = (v: unknown): string | null => (typeof v === "string" ? v : null);

export async function saveTokens(tokens: StoredTokens, rememberMe: boolean): Promise<void> {
  if (isDesktop) {
    const store = await loadAuthStore();
    for (const k of TOKEN_KEYS) await store.set(k, tokens[k]);
    return;
  }
  const storage = webStorage(rememberMe ? "local" : "session");
  for (const k of TOKEN_KEYS) storage?.setItem(k, tokens[k]);
}

export async function loadTokens(): Promise<StoredTokens | null> {
  const values: Partial<Record<(typeof TOKEN_KEYS)[number], string | null>> = {};
  if (isDesktop) {
    const store = await loadAuthStore();
    for (const k of TOKEN_KEYS) values[k] = asText(await store.get(k));
  } else {
    dropSessionTokensOnReload();
    const local = webStorage("local");
    const from = local?.getItem("accessToken") != null ? local : webStorage("session");
    for (const k of TOKEN_KEYS) values[k] = from?.getItem(k) ?? null;
  }
  if (TOKEN_KEYS.some((k) => !values[k])) return null;
  return values as StoredTokens;
}

export async function saveStoredUser(user: User, rememberMe: boolean): Promise<void> {
  const text = JSON.stringify(user);
  if (isDesktop) {
    const store = await loadAuthStore();
    await store.set(USER_KEY, text);
    return;
  }
  webStorage(rememberMe ? "local" : "session")?.setItem(USER_KEY, text);
}

/** The stored user, or null; raises when the stored text is not JSON or not a user record. */
export async function loadStoredUser(): Promise<User | null> {
  let text: string | null;
  if (isDesktop) {
    const store = await loadAuthStore();
    text = asText(await store.get(USER_KEY));
  } else {
    dropSessionTokensOnReload();
    const local = webStorage("local");
    text =
      (local?.getItem(USER_KEY) != null ? local.getItem(USER_KEY) : webStorage("session")?.getItem(USER_KEY)) ?? null;
  }
  if (!text) return null;
  const checked = userRecordSchema.safeParse(JSON.parse(text));
  if (!checked.success) {
    const detail = checked.error.issues.map((i) => `${i.path.join(".") || "(root)"}: ${i.message}`).join("; ");
    throw new Error(`The stored user record is unusable: ${detail}`);
  }
  return checked.data as unknown as User;
}

export async function clearStoredAuth(): Promise<void> {
  // Advance first: anything still running must see the session has ended.
  generation += 1;
  if (isDesktop) {
    const store = await loadAuthStore();
    for (const k of ALL_KEYS) await store.delete(k);
    return;
  }
  for (const storage of [webStorage("local"), webStorage("session")]) {
    for (const k of ALL_KEYS) storage?.removeItem(k);
  }
}

export function isExpired(time: string): boolean {
  const at = Date.parse(time);
  if (Number.isNaN(at)) return false;
  return at <= Date.now();
}

export async function getRefreshTokenRemainingMs(): Promise<number | null> {
  const tokens = await loadTokens();
  if (!tokens) return null;
  return Date.parse(tokens.refreshTokenExpiresAt) - Date.now();
}

/**
 * Test hook: a fresh page load. The generation moves on rather than back to 0,
 * so a request the previous test left running is seen as from an ended session:
 * its late 401 must not clear the tokens the next test stored.
 */
export function __resetTokenStorageForTests(): void {
  generation += 1;
  reloadChecked = false;
  unkeptReported = false;
}
