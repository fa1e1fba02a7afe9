// Every call to the service API goes through here: base address, JSON,
// bearer token, the single-flight refresh and the mapping of failures.
import * as z from "zod/mini";
import type * as core from "zod/v4/core";
import { createLogger } from "@shell/lib/logger";
import { clearStoredAuth, getAuthGeneration, isExpired, loadTokens, saveTokens } from "@shell/auth/tokenStorage";
import { storedTokensSchema, type StoredTokens } from "@shell/auth/types";
import { ApiError } from "./ApiError";
import { notifyAuthFailure, resetAuthFailure } from "./authFailure";
import { redactUrl } from "./redactUrl";

const log = createLogger("HTTP");

export interface ApiEnvelope<T> {
  status: "success";
  data: T;
  meta?: Record<string, unknown>;
}

/**
 * Validator of the success envelope around a payload validator. Other members,
 * `meta` among them, are not checked and are dropped: a null `meta` fails nothing.
 */
export function envelopeOf<T extends core.$ZodType>(data: T) {
  return z.object({ status: z.literal("success"), data });
}

export interface ApiFetchOptions {
  method?: string;
  body?: unknown;
  headers?: Record<string, string>;
  authenticated?: boolean;
  signal?: AbortSignal;
  expectedStatuses?: readonly number[];
}

let baseUrl = "";

export function setApiBaseUrl(url: string): void {
  baseUrl = url;
}

export function getApiBaseUrl(): string {
  return baseUrl;
}

type Sender = (token: string | null) => Promise<Response>;

async function parseErrorBody(res: Response, warning: string): Promise<unknown> {
  const text = await res.text().catch(() => "");
  if (!text) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch (err) {
    log.warn(warning, err);
    return null;
  }
}

export async function apiFetch(path: string, options: ApiFetchOptions = {}): Promise<Response> {
  const method = options.method ?? "GET";
  const authenticated = options.authenticated ?? true;
  const headers: Record<string, string> = { ...(options.headers ?? {}) };
  if (options.body !== undefined) headers["Content-Type"] = "application/json";
  const body = options.body === undefined ? undefined : JSON.stringify(options.body);

  const send: Sender = (token) => {
    const h = { ...headers };
    if (token) {
      for (const k of Object.keys(h)) if (k.toLowerCase() === "authorization") delete h[k];
      h.Authorization = `Bearer ${token}`;
    }
    return fetch(`${baseUrl}${path}`, { method, headers: h, body, signal: options.signal, credentials: "omit" });
  };

  const res = authenticated ? await fetchWithAuth(send) : await send(null);
  if (res.status < 200 || res.status > 299) {
    const parsed = await parseErrorBody(res, "Failed to parse error response body as JSON");
    if (!options.expectedStatuses?.includes(res.status)) {
      log.error(`${method} ${redactUrl(path)} failed with ${res.status}`, parsed);
    }
    throw new ApiError(res.status, parsed);
  }
  return res;
}

/** `apiFetch` with the answer read as JSON; no value for 204. */
export async function apiRequest<T = unknown>(path: string, options: ApiFetchOptions = {}): Promise<T> {
  const res = await apiFetch(path, options);
  if (res.status === 204) return undefined as T;
  return (await res.json()) as T;
}

const STREAM_CALLBACK_INTERVAL_MS = 150;

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

/**
 * POST whose answer is plain text read as it arrives. `onText` gets the whole text so far:
 * after the first chunk, then at most every 150 ms, and once more at the end when the text
 * grew since the last call. An empty body never calls it; an abort ends the calls at once.
 */
export async function apiPostStream(
  path: string,
  body: unknown,
  onText: (textSoFar: string) => void,
  options: { signal?: AbortSignal } = {},
): Promise<string> {
  const { signal } = options;
  const res = await apiFetch(path, { method: "POST", body, signal });
  if (!res.body) {
    log.error(`POST ${redactUrl(path)} (stream) returned no response body`);
    throw new ApiError(res.status, null);
  }
  const reader = res.body.getReader();
  // Stops a read that waits for the network as soon as the caller gives up.
  const onAbort = () => void reader.cancel().catch(() => undefined);
  signal?.addEventListener("abort", onAbort, { once: true });
  const decoder = new TextDecoder("utf-8");
  let text = "";
  let lastAt = -Infinity;
  let lastLength = 0;
  let called = false;
  try {
    for (;;) {
      if (signal?.aborted) throw abortReason(signal);
      const { done, value } = await reader.read();
      if (signal?.aborted) throw abortReason(signal);
      if (done) break;
      if (value.byteLength === 0) continue;
      text += decoder.decode(value, { stream: true });
      const now = Date.now();
      if (!called || now - lastAt >= STREAM_CALLBACK_INTERVAL_MS) {
        called = true;
        onText(text);
        lastAt = now;
        lastLength = text.length;
      }
    }
    text += decoder.decode();
    if (text.length !== lastLength) onText(text);
    return text;
  } catch (err) {
    void reader.cancel().catch(() => undefined);
    throw err;
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}

export async function apiPostBlob(path: string, body: BodyInit, contentType: string): Promise<Blob> {
  const res = await fetchWithAuth((token) =>
    fetch(`${baseUrl}${path}`, {
      method: "POST",
      headers: { "Content-Type": contentType, ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body,
      credentials: "omit",
    }),
  );
  if (res.status < 200 || res.status > 299) {
    const parsed = await parseErrorBody(res, "Failed to parse blob error response as JSON");
    log.error(`POST ${redactUrl(path)} (blob) failed with ${res.status}`, parsed);
    throw new ApiError(res.status, parsed);
  }
  return res.blob();
}

export async function getAccessToken(): Promise<string | null> {
  const tokens = await loadTokens();
  if (!tokens) return null;
  if (isExpired(tokens.accessTokenExpiresAt)) return refreshAccessToken();
  return tokens.accessToken;
}

let pending: Promise<string | null> | null = null;
let pendingGeneration = -1;

export function refreshAccessToken(): Promise<string | null> {
  const generation = getAuthGeneration();
  if (pending && pendingGeneration === generation) return pending;
  pendingGeneration = generation;
  const attempt: Promise<string | null> = refreshOnce(generation).finally(() => {
    if (pending === attempt) pending = null;
  });
  pending = attempt;
  return attempt;
}

const refreshAnswerSchema = envelopeOf(storedTokensSchema);

export type TokenRenewal =
  { ok: true; tokens: StoredTokens } | { ok: false; status: number | null; reason: "refused" | "malformed" };

// One renewal at a time for the whole program. The service rotates the refresh
// token on each renewal, so a second request with the same token would be
// refused, and a caller left with the old pair (a sign-out revoking it) would
// leave the newly issued pair valid. Callers with a token already renewed, or
// being renewed, get that renewal's answer.
let renewalInFlight: { refreshToken: string; answer: Promise<TokenRenewal> } | null = null;
let lastRenewal: { refreshToken: string; answer: TokenRenewal } | null = null;

/**
 * A renewal of the given refresh token, shared by every caller; stores nothing.
 * Network failures and aborts raise.
 */
export function requestTokenRenewal(refreshToken: string, signal?: AbortSignal): Promise<TokenRenewal> {
  if (lastRenewal?.refreshToken === refreshToken && lastRenewal.answer.ok) return Promise.resolve(lastRenewal.answer);
  const running = renewalInFlight;
  if (running) {
    if (running.refreshToken === refreshToken) return running.answer;
    return running.answer.then(
      () => requestTokenRenewal(refreshToken, signal),
      () => requestTokenRenewal(refreshToken, signal),
    );
  }
  const answer = sendTokenRenewal(refreshToken, signal).then((result) => {
    lastRenewal = { refreshToken, answer: result };
    return result;
  });
  const entry = { refreshToken, answer };
  renewalInFlight = entry;
  const done = () => {
    if (renewalInFlight === entry) renewalInFlight = null;
  };
  answer.then(done, done);
  return answer;
}

async function sendTokenRenewal(refreshToken: string, signal?: AbortSignal): Promise<TokenRenewal> {
  const res = await fetch(`${baseUrl}/auth/refresh`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ refreshToken }),
    credentials: "omit",
    signal,
  });
  if (res.status < 200 || res.status > 299) {
    void res.body?.cancel().catch(() => undefined);
    return { ok: false, status: res.status, reason: "refused" };
  }
  const parsed = refreshAnswerSchema.safeParse(await res.json());
  if (!parsed.success) {
    log.warn("Silent token refresh returned an unexpected shape", parsed.error);
    return { ok: false, status: res.status, reason: "malformed" };
  }
  return { ok: true, tokens: parsed.data.data };
}

/**
 * Windows share the stored session and each refreshes on its own: when another
 * one won the race, the service refuses this window's used refresh token while
 * the newer tokens are already stored. Answers their access token, or null.
 */
async function tokenStoredByAnotherWindow(sent: StoredTokens, generation: number): Promise<string | null> {
  if (getAuthGeneration() !== generation) return null;
  const stored = await loadTokens();
  if (!stored || stored.refreshToken === sent.refreshToken || isExpired(stored.accessTokenExpiresAt)) return null;
  if (getAuthGeneration() !== generation) return null;
  log.info("Refresh refused, but another window has stored newer tokens; using them");
  resetAuthFailure();
  return stored.accessToken;
}

async function refreshOnce(generation: number): Promise<string | null> {
  try {
    const tokens = await loadTokens();
    if (!tokens) return null;
    const renewal = await requestTokenRenewal(tokens.refreshToken);
    if (!renewal.ok) {
      if (renewal.reason === "refused") log.warn("Silent token refresh failed", { status: renewal.status });
      return await tokenStoredByAnotherWindow(tokens, generation);
    }
    log.debug("Token refreshed successfully");
    if (getAuthGeneration() !== generation) {
      log.warn("Discarding refreshed tokens: the session ended while the refresh was in flight");
      return null;
    }
    let remembered = false;
    try {
      remembered = globalThis.localStorage?.getItem("accessToken") != null;
    } catch {
      remembered = false;
    }
    await saveTokens(renewal.tokens, remembered);
    resetAuthFailure();
    return renewal.tokens.accessToken;
  } catch (err) {
    log.warn("Silent token refresh failed", err);
    return null;
  }
}

export async function fetchWithAuth(send: Sender): Promise<Response> {
  const generation = getAuthGeneration();
  const first = await send(await getAccessToken());
  if (first.status !== 401) return first;
  let last = first;
  const token = await refreshAccessToken();
  if (token) {
    // The 401 body is not read; release it before retrying.
    void first.body?.cancel().catch(() => undefined);
    last = await send(token);
    if (last.status !== 401) return last;
  }
  if (getAuthGeneration() === generation) {
    log.warn("Authenticated request rejected after refresh; forcing logout");
    await clearStoredAuth();
    notifyAuthFailure();
  } else {
    log.warn("Ignoring a 401 from a request issued before the session ended");
  }
  return last;
}

/** Test hook: a fresh page load of the client state. */
export function __resetApiClientForTests(): void {
  pending = null;
  renewalInFlight = null;
  lastRenewal = null;
  pendingGeneration = -1;
  baseUrl = "";
}
