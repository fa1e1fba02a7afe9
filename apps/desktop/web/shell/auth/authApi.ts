// The service calls of signing in, signing up and signing out.
import * as z from "zod/mini";
import type * as core from "zod/v4/core";
import { createLogger } from "@shell/lib/logger";
import { apiRequest, requestTokenRenewal, type ApiEnvelope } from "@shell/api/client";
import { clearStoredAuth, getAuthGeneration, saveStoredUser, saveTokens } from "./tokenStorage";
import { storedTokensSchema, userRecordSchema, type AuthTokens, type User } from "./types";

const log = createLogger("Auth");

export const REVOKE_TIMEOUT_MS = 10_000;
// An access token this close to its end may be refused by the time the revocation arrives.
export const REVOKE_RENEW_MARGIN_MS = 30_000;

export interface LoginForm {
  email: string;
  password: string;
  rememberMe: boolean;
}

export interface SignUpForm {
  firstName: string;
  lastName: string;
  name: string;
  email: string;
  country: string;
  password: string;
  confirmPassword: string;
}

export type SignInData = AuthTokens & { self: User };
export type SignUpData = User & { auth: AuthTokens };

/** An answer that claims success but cannot sign anybody in. */
export class MalformedAuthAnswerError extends Error {
  constructor(detail: string) {
    super(`The service's sign-in answer was malformed: ${detail}`);
    this.name = "MalformedAuthAnswerError";
  }
}

const signInDataSchema = z.extend(storedTokensSchema, { self: userRecordSchema });
const signUpDataSchema = z.extend(userRecordSchema, { auth: storedTokensSchema });

// Only what a sign-in cannot do without is checked; the record is kept as sent.
function checked<T>(schema: core.$ZodType, answer: unknown): T {
  const data = (answer as { data?: unknown } | undefined)?.data;
  const r = z.safeParse(schema, data);
  if (!r.success)
    throw new MalformedAuthAnswerError(
      r.error.issues.map((i) => `${i.path.join(".") || "(root)"}: ${i.message}`).join("; "),
    );
  return data as T;
}

const pickTokens = (t: AuthTokens) => ({
  accessToken: t.accessToken,
  accessTokenExpiresAt: t.accessTokenExpiresAt,
  refreshToken: t.refreshToken,
  refreshTokenExpiresAt: t.refreshTokenExpiresAt,
});

export async function login(email: string, password: string, rememberMe: boolean): Promise<SignInData> {
  const answer = await apiRequest<ApiEnvelope<SignInData>>("/auth/login", {
    method: "POST",
    body: { email, password },
    authenticated: false,
  });
  const data = checked<SignInData>(signInDataSchema, answer);
  await saveTokens(pickTokens(data), rememberMe);
  await saveStoredUser(data.self, rememberMe);
  return data;
}

export async function signUp(form: SignUpForm): Promise<SignUpData> {
  const body = {
    firstName: form.firstName,
    lastName: form.lastName,
    name: form.name,
    email: form.email,
    password: form.password,
    location: form.country,
  };
  const answer = await apiRequest<ApiEnvelope<SignUpData>>("/users", { method: "POST", body, authenticated: false });
  const data = checked<SignUpData>(signUpDataSchema, answer);
  const { auth, ...user } = data;
  await saveTokens(pickTokens(auth), true);
  await saveStoredUser(user as User, true);
  return data;
}

/**
 * Clears the stored session, then tells the service without waiting for it.
 * With an expired access token the service would refuse the revocation and the
 * refresh token would stay valid, so the session is renewed first.
 */
export async function revokeSession(
  userId: string,
  accessToken: string,
  refreshToken: string,
  accessTokenExpiresAt?: string,
): Promise<void> {
  await clearStoredAuth();
  const signal = AbortSignal.timeout(REVOKE_TIMEOUT_MS);
  const revoke = async () => {
    let bearer = accessToken;
    let refresh = refreshToken;
    const at = accessTokenExpiresAt === undefined ? NaN : Date.parse(accessTokenExpiresAt);
    if (at - Date.now() <= REVOKE_RENEW_MARGIN_MS) {
      const renewal = await requestTokenRenewal(refreshToken, signal);
      if (!renewal.ok)
        throw new Error(`renewing the expired session before revoking it failed (${renewal.status ?? "no answer"})`);
      bearer = renewal.tokens.accessToken;
      refresh = renewal.tokens.refreshToken;
    }
    await apiRequest(`/users/${encodeURIComponent(userId)}/revoke-auth-tokens`, {
      method: "PUT",
      body: { refreshToken: refresh },
      headers: { Authorization: `Bearer ${bearer}` },
      authenticated: false,
      signal,
    });
  };
  void revoke().catch((err: unknown) => {
    log.warn("Revoking the session on the server failed; the user is signed out anyway", err);
  });
}

export async function requestMagicLink(email: string): Promise<void> {
  await apiRequest("/auth/generate-magic-link", { method: "POST", body: { email }, authenticated: false });
}

interface MagicLinkAttempt {
  generation: number;
  attempt: Promise<SignInData>;
}
const magicLinkAttempts = new Map<string, MagicLinkAttempt>();

/** One request per link key and authentication generation. */
export function loginWithMagicLink(key: string): Promise<SignInData> {
  const generation = getAuthGeneration();
  const known = magicLinkAttempts.get(key);
  if (known && known.generation === generation) return known.attempt;

  const attempt = (async () => {
    const answer = await apiRequest<ApiEnvelope<SignInData>>("/auth/login-with-magic-link", {
      method: "POST",
      body: { magic_link_key: key },
      authenticated: false,
    });
    const data = checked<SignInData>(signInDataSchema, answer);
    if (getAuthGeneration() !== generation) {
      log.warn("magic-link login completed after a sign-out; not persisting the session");
      return data;
    }
    await saveTokens(pickTokens(data), true);
    await saveStoredUser(data.self, true);
    return data;
  })();
  const entry = { generation, attempt };
  magicLinkAttempts.set(key, entry);
  attempt.catch(() => {
    if (magicLinkAttempts.get(key) === entry) magicLinkAttempts.delete(key);
  });
  return attempt;
}

export async function sendForgotPasswordEmail(email: string): Promise<void> {
  await apiRequest("/auth/send-forgot-password-email", { method: "POST", body: { email }, authenticated: false });
}

export async function changePassword(currentPassword: string, newPassword: string): Promise<void> {
  await apiRequest("/self/password", { method: "PUT", body: { currentPassword, newPassword } });
}

export async function updateLocation(location: string): Promise<void> {
  await apiRequest("/self", { method: "PUT", body: { location } });
}

/** Test hook: a fresh page load. */
export function __resetMagicLinkAttemptsForTests(): void {
  magicLinkAttempts.clear();
}
