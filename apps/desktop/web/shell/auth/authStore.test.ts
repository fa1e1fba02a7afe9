import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SESSION_HINT_KEY } from "@shell/boot/firstPaint";
import { isApiError } from "@shell/api";
import { apiRequest, setApiBaseUrl } from "@shell/api/client";
import {
  DEMO_PASSWORD_DEFAULT,
  DEMO_USERS,
  demoUserId,
  startTestStandin,
  storeTokensFor,
  waitFor,
  type Standin,
  freshClient,
} from "@shell/test/standin";
import {
  __resetMagicLinkAttemptsForTests,
  login,
  loginWithMagicLink,
  MalformedAuthAnswerError,
  signUp,
} from "./authApi";
import { AUTH_SETTLE_TIMEOUT_MS, completeMagicLinkSignIn, useAuthStore, waitForAuthSettled } from "./authStore";
import {
  __resetTokenStorageForTests,
  clearStoredAuth,
  loadStoredUser,
  loadTokens,
  saveStoredUser,
} from "./tokenStorage";
import { testUser } from "@shell/test/users";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(() => {
  freshClient(standin);
  __resetMagicLinkAttemptsForTests();
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

const magicKeyFor = async (who: keyof typeof DEMO_USERS) => {
  await apiRequest("/auth/generate-magic-link", {
    method: "POST",
    body: { email: DEMO_USERS[who].email },
    authenticated: false,
  });
  return standin.state.sentEmails.filter((e) => e.kind === "magic-link").at(-1)!.key!;
};

describe("signing in", () => {
  it("login stores the tokens and the user with the remember-me choice; a failure stores nothing", async () => {
    const data = await login(DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT, false);
    expect(data.self.email).toBe(DEMO_USERS.student.email);
    expect(sessionStorage.getItem("accessToken")).toBe(data.accessToken);
    expect(JSON.parse(sessionStorage.getItem("user")!).id).toBe(data.self.id);
    expect(sessionStorage.getItem("tokenType")).toBeNull();
    sessionStorage.clear();

    const err = await login(DEMO_USERS.student.email, "wrong", true).catch((e: unknown) => e);
    expect(isApiError(err) && err.status).toBe(401);
    expect(localStorage.length + sessionStorage.length).toBe(0);
  });

  it("a success answer without tokens is refused as malformed and stores nothing", async () => {
    standin.control.addRule({
      path: "/auth/login",
      status: 200,
      body: { status: "success", data: { self: { id: "u" } } },
    });
    await expect(login("a@b.c", "x", true)).rejects.toBeInstanceOf(MalformedAuthAnswerError);
    expect(localStorage.length).toBe(0);
  });

  it.each([
    ["login", "/auth/login", () => login("a@b.c", "x", true)],
    ["link", "/auth/login-with-magic-link", () => loginWithMagicLink("k1")],
  ])("a %s answer whose user has no name is refused as malformed and stores nothing", async (_what, path, call) => {
    const tokens = {
      accessToken: "a",
      accessTokenExpiresAt: "2099-01-01T00:00:00Z",
      refreshToken: "r",
      refreshTokenExpiresAt: "2099-01-01T00:00:00Z",
    };
    standin.control.addRule({
      path,
      status: 200,
      body: { status: "success", data: { ...tokens, self: { id: "u", email: "a@b.c" } } },
    });
    await expect(call()).rejects.toBeInstanceOf(MalformedAuthAnswerError);
    expect(localStorage.length + sessionStorage.length).toBe(0);
  });

  it("sign-up sends the form as the service wants it and stores the session remembered", async () => {
    const form = {
      firstName: "Kim",
      lastName: "New",
      name: "Kim New",
      email: "kim.new@example.test",
      country: "US",
      password: "Str0ng!pw",
      confirmPassword: "Str0ng!pw",
    };
    const data = await signUp(form);
    const sent = standin.control.requests({ path: "/users" })[0]!.body;
    expect(sent).toEqual({
      firstName: "Kim",
      lastName: "New",
      name: "Kim New",
      email: "kim.new@example.test",
      password: "Str0ng!pw",
      location: "US",
    });
    expect(localStorage.getItem("accessToken")).toBe(data.auth.accessToken);
    const stored = JSON.parse(localStorage.getItem("user")!);
    expect(stored.location).toBe("US");
    expect(stored.auth).toBeUndefined();
  });

  it("the same link key costs one request per session; a failure lets a later try send again", async () => {
    const key = await magicKeyFor("notetaker");
    const [a, b] = await Promise.all([loginWithMagicLink(key), loginWithMagicLink(key)]);
    expect(a).toBe(b);
    await loginWithMagicLink(key);
    expect(standin.control.requests({ path: "/auth/login-with-magic-link" })).toHaveLength(1);

    const bad = "no-such-key";
    await expect(loginWithMagicLink(bad)).rejects.toMatchObject({ status: 401 });
    await expect(loginWithMagicLink(bad)).rejects.toMatchObject({ status: 401 });
    expect(standin.control.requests({ path: "/auth/login-with-magic-link" })).toHaveLength(3);

    await clearStoredAuth();
    await expect(loginWithMagicLink(key)).rejects.toMatchObject({ status: 401 });
    expect(standin.control.requests({ path: "/auth/login-with-magic-link" })).toHaveLength(4);
  });

  it("a link sign-in that completes after a sign-out stores nothing and its caller sets nothing", async () => {
    const key = await magicKeyFor("student");
    standin.control.addRule({ path: "/auth/login-with-magic-link", hold: "link" });
    const outcome = completeMagicLinkSignIn(key);
    await waitFor(() => standin.control.heldCount("link") === 1, "held link sign-in");
    await useAuthStore.getState().logout();
    standin.control.release("link");
    expect(await outcome).toEqual({ status: "dropped" });
    expect(await loadTokens()).toBeNull();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);

    const fresh = await magicKeyFor("student");
    const ok = await completeMagicLinkSignIn(fresh);
    expect(ok.status).toBe("signed-in");
    expect(useAuthStore.getState().user?.email).toBe(DEMO_USERS.student.email);
  });
});

describe("signing out", () => {
  it("logout revokes on the service with the old token, clears storage and wipes local data", async () => {
    const data = await login(DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT, true);
    useAuthStore.getState().setAuth(data.self, data.accessToken);
    localStorage.setItem("cv-ui", "{}");
    localStorage.setItem("cv-theme", "dark");
    await useAuthStore.getState().logout();
    expect(useAuthStore.getState()).toMatchObject({ user: null, accessToken: null, isAuthenticated: false });
    expect(await loadTokens()).toBeNull();
    expect(localStorage.getItem("cv-ui")).toBeNull();
    expect(localStorage.getItem("cv-theme")).toBe("dark");
    await waitFor(() => standin.control.requests({ path: "/users/*" }).some((e) => e.status === 200), "the revocation");
    const revoke = standin.control.requests({ path: "/users/*" })[0]!;
    expect(revoke.method).toBe("PUT");
    expect(revoke.path).toBe(`/users/${data.self.id}/revoke-auth-tokens`);
    expect(revoke.token).toBe(data.accessToken);
    expect(revoke.body).toEqual({ refreshToken: data.refreshToken });
    const r = await fetch(`${standin.url}/api/self`, { headers: { Authorization: `Bearer ${data.accessToken}` } });
    expect(r.status).toBe(401);
  });

  it("logout with an expired access token renews it first, so the revocation is accepted, without waiting for either", async () => {
    const t = await storeTokensFor(standin, "student", {
      accessTtlMs: -1,
      clientAccessExpiresAt: new Date(Date.now() - 1000).toISOString(),
    });
    useAuthStore.getState().setAuth(testUser({ id: demoUserId(standin, "student") }), t.accessToken);
    standin.control.addRule({ method: "POST", path: "/auth/refresh", hold: "renew" });
    await useAuthStore.getState().logout();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(await loadTokens()).toBeNull();
    standin.control.release("renew");
    await waitFor(
      () => standin.control.requests({ path: "/users/*" }).some((e) => e.status !== null),
      "the revocation",
    );
    const [renew] = standin.control.requests({ path: "/auth/refresh" });
    expect(renew!.body).toEqual({ refreshToken: t.refreshToken });
    const revoke = standin.control.requests({ path: "/users/*" })[0]!;
    expect(revoke.status).toBe(200);
    expect(revoke.token).not.toBe(t.accessToken);
    // The renewed refresh token is the one revoked: none of the session's refresh tokens works any more.
    const later = await fetch(`${standin.url}/api/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refreshToken: (revoke.body as { refreshToken: string }).refreshToken }),
    });
    expect(later.status).toBe(401);
  });

  it("a sign-out during a page's renewal waits for it and revokes the pair it issued", async () => {
    const t = await storeTokensFor(standin, "student", {
      accessTtlMs: -1,
      clientAccessExpiresAt: new Date(Date.now() - 1000).toISOString(),
    });
    useAuthStore.getState().setAuth(testUser({ id: demoUserId(standin, "student") }), t.accessToken);
    standin.control.addRule({ method: "POST", path: "/auth/refresh", hold: "renew" });
    // A page's request renews the expired token; the user signs out while it is in flight.
    const pageRequest = apiRequest("/self").catch((e: unknown) => e);
    await waitFor(() => standin.control.heldCount("renew") === 1, "the page's renewal");
    await useAuthStore.getState().logout();
    standin.control.release("renew");
    await waitFor(
      () => standin.control.requests({ path: "/users/*" }).some((e) => e.status !== null),
      "the revocation",
    );
    await pageRequest;
    const renewals = standin.control.requests({ path: "/auth/refresh" });
    expect(renewals.map((r) => r.body)).toEqual([{ refreshToken: t.refreshToken }]);
    const revoke = standin.control.requests({ path: "/users/*" })[0]!;
    expect(revoke.status).toBe(200);
    // The pair issued during the sign-out is refused afterwards.
    const issued = revoke.body as { refreshToken: string };
    expect(issued.refreshToken).not.toBe(t.refreshToken);
    const later = await fetch(`${standin.url}/api/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refreshToken: issued.refreshToken }),
    });
    expect(later.status).toBe(401);
    const self = await fetch(`${standin.url}/api/self`, { headers: { Authorization: `Bearer ${revoke.token}` } });
    expect(self.status).toBe(401);
  });

  it("logout while the service is unreachable still completes locally", async () => {
    const data = await login(DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT, true);
    useAuthStore.getState().setAuth(data.self, data.accessToken);
    setApiBaseUrl("http://127.0.0.1:9/api");
    await useAuthStore.getState().logout();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(await loadTokens()).toBeNull();
  });

  it("a refresh that fails for the current session signs the store out through the latch", async () => {
    const t = await storeTokensFor(standin, "student", {
      accessTtlMs: -1,
      refreshTtlMs: -1,
      clientAccessExpiresAt: new Date(Date.now() + 60_000).toISOString(),
    });
    useAuthStore.getState().setAuth(testUser({ id: "x" }), t.accessToken);
    await expect(apiRequest("/self")).rejects.toMatchObject({ status: 401 });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    // setAuth clears the latch, so the next session's failure is reported again.
    useAuthStore.getState().setAuth(testUser({ id: "x" }), t.accessToken);
    await storeTokensFor(standin, "student", {
      accessTtlMs: -1,
      refreshTtlMs: -1,
      clientAccessExpiresAt: new Date(Date.now() + 60_000).toISOString(),
    });
    await expect(apiRequest("/self")).rejects.toMatchObject({ status: 401 });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });
});

describe("restoring at start", () => {
  const user = testUser();
  const fullTokens = () => {
    localStorage.setItem("accessToken", "a");
    localStorage.setItem("accessTokenExpiresAt", "2099-01-01T00:00:00Z");
    localStorage.setItem("refreshToken", "r");
    localStorage.setItem("refreshTokenExpiresAt", "2099-01-01T00:00:00Z");
  };

  it("a stored session signs in without asking the service", async () => {
    fullTokens();
    await saveStoredUser(user, true);
    await useAuthStore.getState().initialise();
    expect(useAuthStore.getState()).toMatchObject({
      user,
      accessToken: "a",
      isAuthenticated: true,
      isInitialising: false,
    });
    expect(standin.control.requests()).toHaveLength(0);
  });

  // Each record would otherwise sign in a frame that cannot draw the user's name.
  it.each([
    ["not JSON", "{not json"],
    ["JSON null", "null"],
    ["without a name", JSON.stringify({ id: "u1", email: "a@b.c" })],
    ["a name without fullName", JSON.stringify({ id: "u1", email: "a@b.c", name: { firstName: "A" } })],
    ["an empty id", JSON.stringify({ ...testUser(), id: "" })],
    ["a name that is text", JSON.stringify({ ...testUser(), name: "Ada" })],
  ])("a stored user record %s starts signed out with the stored session cleared", async (_what, text) => {
    fullTokens();
    localStorage.setItem("user", text);
    await useAuthStore.getState().initialise();
    expect(useAuthStore.getState()).toMatchObject({ user: null, isAuthenticated: false, isInitialising: false });
    // Only the next start's hint is left: signed out.
    expect(Object.keys(localStorage)).toEqual([SESSION_HINT_KEY]);
    expect(localStorage.getItem(SESSION_HINT_KEY)).toBe("0");
  });

  it("a missing token key starts signed out without clearing anything", async () => {
    fullTokens();
    localStorage.removeItem("refreshTokenExpiresAt");
    await saveStoredUser(user, true);
    await useAuthStore.getState().initialise();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(await loadStoredUser()).toEqual(user);
    expect(localStorage.getItem("accessToken")).toBe("a");
  });

  it("waitForAuthSettled answers on settling, or after ten seconds at most", async () => {
    const settled = waitForAuthSettled();
    await useAuthStore.getState().initialise();
    await expect(settled).resolves.toBeUndefined();

    vi.useFakeTimers();
    try {
      useAuthStore.setState({ isInitialising: true });
      let done = false;
      void waitForAuthSettled().then(() => (done = true));
      await vi.advanceTimersByTimeAsync(AUTH_SETTLE_TIMEOUT_MS - 1);
      expect(done).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(done).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
