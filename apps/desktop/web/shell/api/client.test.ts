import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearStoredAuth, loadTokens, saveTokens } from "@shell/auth/tokenStorage";
import { demoUserId, startTestStandin, storeTokensFor, waitFor, type Standin, freshClient } from "@shell/test/standin";
import { ApiError } from "./ApiError";
import { notifyAuthFailure, onAuthFailure, resetAuthFailure } from "./authFailure";
import { z } from "zod";
import { apiFetch, apiPostStream, apiRequest, envelopeOf } from "./client";

let standin: Standin;
let errorSpy: ReturnType<typeof vi.spyOn>;
const future = () => new Date(Date.now() + 3_600_000).toISOString();

beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(() => {
  freshClient(standin);
  errorSpy = vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

function countFailures() {
  const fired = { count: 0 };
  const off = onAuthFailure(() => {
    fired.count += 1;
  });
  return { fired, off };
}

describe("authenticated calls and the single-flight refresh", () => {
  it("two 401s share one refresh and each retries once with the new token", async () => {
    // The service has already expired the access token; the client does not know yet.
    const stale = await storeTokensFor(standin, "student", { accessTtlMs: -1000, clientAccessExpiresAt: future() });
    standin.control.addRule({ path: "/auth/refresh", hold: "refresh" });

    const a = apiRequest<{ data: unknown[] }>("/self/sessions");
    const b = apiRequest<{ data: unknown[] }>("/self/folders/list");
    await waitFor(
      () => standin.control.heldCount("refresh") === 1 && standin.control.requests({ path: "/self/*" }).length === 2,
      "both 401s",
    );
    standin.control.release("refresh");
    const [ra, rb] = await Promise.all([a, b]);
    expect(Array.isArray(ra.data)).toBe(true);
    expect(Array.isArray(rb.data)).toBe(true);

    const log = standin.control.requests();
    expect(log.filter((e) => e.path === "/auth/refresh")).toHaveLength(1);
    const calls = log.filter((e) => e.path !== "/auth/refresh");
    expect(calls.map((e) => e.status)).toEqual([401, 401, 200, 200]);
    expect(calls.slice(0, 2).every((e) => e.token === stale.accessToken)).toBe(true);
    const fresh = (await loadTokens())!;
    expect(fresh.accessToken).not.toBe(stale.accessToken);
    expect(calls.slice(2).every((e) => e.token === fresh.accessToken)).toBe(true);
  });

  it("a refresh that completes after a sign-out stores nothing and signs nobody out again", async () => {
    await storeTokensFor(standin, "student", { accessTtlMs: -1000, clientAccessExpiresAt: future() });
    standin.control.addRule({ path: "/auth/refresh", hold: "refresh" });
    const { fired } = countFailures();

    const call = apiRequest("/self/sessions");
    await waitFor(() => standin.control.heldCount("refresh") === 1, "the held refresh");
    await clearStoredAuth();
    standin.control.release("refresh");

    await expect(call).rejects.toMatchObject({ name: "ApiError", status: 401 });
    expect(await loadTokens()).toBeNull();
    expect(localStorage.length + sessionStorage.length).toBe(0);
    expect(fired.count).toBe(0);
  });

  it("a call the previous test left running, refused after the next test stored its tokens, clears nothing", async () => {
    await storeTokensFor(standin, "student", { accessTtlMs: -1000, clientAccessExpiresAt: future() });
    standin.control.addRule({ path: "/auth/refresh", hold: "refresh" });
    const left = apiRequest("/self/sessions");
    await waitFor(() => standin.control.heldCount("refresh") === 1, "the held refresh");

    // The next test: a fresh page, its own sign-in. The old refresh then fails.
    freshClient(standin, { reseed: true });
    const { fired } = countFailures();
    const next = await storeTokensFor(standin, "student");
    standin.control.release("refresh");
    await expect(left).rejects.toMatchObject({ name: "ApiError", status: 401 });

    expect((await loadTokens())?.accessToken).toBe(next.accessToken);
    expect(fired.count).toBe(0);
    await expect(apiRequest("/self")).resolves.toBeTruthy();
  });

  it("a refresh answer without refreshTokenExpiresAt stores nothing and forces exactly one sign-out", async () => {
    const stale = await storeTokensFor(standin, "student", { accessTtlMs: -1000, clientAccessExpiresAt: future() });
    const { fired } = countFailures();
    standin.control.addRule({
      path: "/auth/refresh",
      times: Infinity,
      status: 200,
      body: { status: "success", data: { accessToken: "a.b.c", accessTokenExpiresAt: future(), refreshToken: "r" } },
    });

    const results = await Promise.allSettled([
      apiRequest("/self/sessions"),
      apiRequest("/self"),
      apiRequest("/self/folders/list"),
    ]);
    for (const r of results) {
      expect(r.status).toBe("rejected");
      expect((r as PromiseRejectedResult).reason).toBeInstanceOf(ApiError);
      expect((r as PromiseRejectedResult).reason.status).toBe(401);
    }
    expect(standin.control.requests({ path: "/auth/refresh" })).toHaveLength(1);
    expect(fired.count).toBe(1);
    expect(await loadTokens()).toBeNull();
    expect(standin.control.requests({ path: "/self*" }).every((e) => e.token === stale.accessToken)).toBe(true);
  });

  it.each([
    ["a null meta", { meta: null }],
    ["a meta that is text", { meta: "page 1" }],
    ["a meta that is a list", { meta: [] }],
    ["other members", { meta: { pagination: {} }, requestId: 7 }],
  ])("a refresh answer with %s is used; nobody is signed out", async (_what, extra) => {
    await storeTokensFor(standin, "student", { accessTtlMs: -1000, clientAccessExpiresAt: future() });
    const fresh = standin.tokensFor(demoUserId(standin, "student"));
    standin.control.addRule({ path: "/auth/refresh", status: 200, body: { status: "success", data: fresh, ...extra } });
    const { fired } = countFailures();
    await expect(apiRequest("/self")).resolves.toMatchObject({ status: "success" });
    expect(fired.count).toBe(0);
    expect(await loadTokens()).toEqual(fresh);
  });

  it("a refresh refused because another window used the token first takes the tokens that window stored", async () => {
    const first = await storeTokensFor(standin, "student", { accessTtlMs: -1000, clientAccessExpiresAt: future() });
    const realFetch = globalThis.fetch;
    let raced = false;
    // The other window wins the race: it refreshes with the same token and stores the new pair
    // between this window's read of the stored tokens and the service receiving its request.
    vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
      if (!raced && String(input).endsWith("/auth/refresh")) {
        raced = true;
        const won = await realFetch(input, { ...init, body: JSON.stringify({ refreshToken: first.refreshToken }) });
        await saveTokens(((await won.json()) as { data: Parameters<typeof saveTokens>[0] }).data, true);
      }
      return realFetch(input, init);
    });
    const { fired } = countFailures();

    await expect(apiRequest("/self")).resolves.toMatchObject({ status: "success" });
    const stored = await loadTokens();
    expect(stored?.refreshToken).not.toBe(first.refreshToken);
    expect(standin.control.requests({ path: "/auth/refresh" }).map((e) => e.status)).toEqual([200, 401]);
    expect(standin.control.requests({ path: "/self" }).map((e) => e.token)).toEqual([
      first.accessToken,
      stored?.accessToken,
    ]);
    expect(fired.count).toBe(0);
  });

  it("an access token expiring now is refreshed before use; an expiry that is not a date is not", async () => {
    await storeTokensFor(standin, "student", { clientAccessExpiresAt: new Date().toISOString() });
    await apiRequest("/self");
    expect(standin.control.requests().map((e) => e.path)).toEqual(["/auth/refresh", "/self"]);

    standin.control.clearRequests();
    const t = await storeTokensFor(standin, "student", { clientAccessExpiresAt: "soon" });
    await apiRequest("/self");
    expect(standin.control.requests().map((e) => [e.path, e.token])).toEqual([["/self", t.accessToken]]);
  });

  it("an unauthenticated call answered 401 refreshes nothing and keeps the stored tokens", async () => {
    const t = await storeTokensFor(standin, "student");
    const { fired } = countFailures();
    await expect(
      apiRequest("/auth/login", { method: "POST", body: { email: "x@y.z", password: "bad" }, authenticated: false }),
    ).rejects.toMatchObject({ status: 401 });
    const log = standin.control.requests();
    expect(log).toHaveLength(1);
    expect(log[0]!.auth).toBe("none");
    expect((await loadTokens())?.accessToken).toBe(t.accessToken);
    expect(fired.count).toBe(0);
  });

  it("without any stored tokens the call goes out without a bearer and the 401 signs out once", async () => {
    const { fired } = countFailures();
    await expect(apiRequest("/self")).rejects.toMatchObject({ status: 401 });
    expect(standin.control.requests().map((e) => [e.path, e.auth])).toEqual([["/self", "none"]]);
    expect(fired.count).toBe(1);
    await expect(apiRequest("/self")).rejects.toMatchObject({ status: 401 });
    expect(fired.count).toBe(1);
  });
});

describe("answers and failures", () => {
  it("expectedStatuses silences the error line but still raises", async () => {
    await storeTokensFor(standin, "student");
    const taskPath = `/self/sessions/${encodeURIComponent(standin.state.demo.notetaker.id)}/notetaker-info`;
    await expect(apiRequest(taskPath, { expectedStatuses: [403] })).rejects.toMatchObject({ status: 403 });
    expect(errorSpy).not.toHaveBeenCalled();
    await expect(apiRequest(taskPath)).rejects.toMatchObject({ status: 403 });
    expect(errorSpy).toHaveBeenCalledTimes(1);
    expect(errorSpy.mock.calls[0]![2]).toBe(`GET ${taskPath} failed with 403`);
    expect(errorSpy.mock.calls[0]![3]).toMatchObject({ status: "error", code: "FORBIDDEN" });
  });

  it("the error line carries the log-safe path, never the token in it", async () => {
    await storeTokensFor(standin, "student");
    const secret = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJlLXZhbHVl";
    await expect(apiRequest(`/self/uploads/${secret}/bookmarks?token=abc&perPage=5`)).rejects.toMatchObject({
      status: 404,
    });
    const line = errorSpy.mock.calls[0]![2] as string;
    expect(line).toBe("GET /self/uploads/[redacted]/bookmarks?token=[redacted]&perPage=5 failed with 404");
  });

  it("204 answers no value; an error body that is not JSON gives a null body", async () => {
    await storeTokensFor(standin, "student");
    const upload = [...standin.state.sessions.values()].find(
      (s) => s.userId === demoUserId(standin, "student") && s.uploads.length,
    )!.uploads[0];
    const bm = standin.state.bookmarks.get(upload.id)![0]!;
    await expect(
      apiRequest(`/self/uploads/${upload.id}/bookmarks/${bm.id}`, { method: "DELETE" }),
    ).resolves.toBeUndefined();

    standin.control.addRule({ path: "/self", status: 502, rawBody: "<html>Bad gateway</html>" });
    const err = await apiRequest("/self").catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ApiError);
    expect(err).toMatchObject({ status: 502, body: null, message: "API error 502" });
  });

  it("a 2xx answer that is not JSON raises the parse error; network failures pass through", async () => {
    await storeTokensFor(standin, "student");
    standin.control.addRule({ path: "/self", status: 200, rawBody: "not json" });
    await expect(apiRequest("/self")).rejects.toBeInstanceOf(SyntaxError);
    standin.control.addRule({ path: "/self", drop: true });
    await expect(apiFetch("/self")).rejects.toBeInstanceOf(TypeError);
    expect(errorSpy).not.toHaveBeenCalled();
  });

  it("sends JSON with its content type and replaces the caller's Authorization", async () => {
    const t = await storeTokensFor(standin, "student");
    await apiRequest("/self", { method: "PUT", body: { location: "GB" }, headers: { authorization: "Bearer other" } });
    const e = standin.control.requests()[0]!;
    expect(e.body).toEqual({ location: "GB" });
    expect(e.token).toBe(t.accessToken);
  });
});

describe("envelopeOf", () => {
  it("checks status and data only and drops every other member", () => {
    const schema = envelopeOf(z.object({ n: z.number() }));
    expect(schema.parse({ status: "success", data: { n: 1 }, meta: null, extra: [1] })).toEqual({
      status: "success",
      data: { n: 1 },
    });
    for (const bad of [
      { status: "error", data: { n: 1 } },
      { status: "success" },
      { status: "success", data: { n: "1" } },
      null,
    ]) {
      expect(schema.safeParse(bad).success, JSON.stringify(bad)).toBe(false);
    }
  });
});

describe("streamed text", () => {
  function streamOf(chunks: Uint8Array[]) {
    return new Response(
      new ReadableStream({
        start(c) {
          chunks.forEach((x) => c.enqueue(x));
          c.close();
        },
      }),
      { status: 200 },
    );
  }

  it("a whole answer in one chunk calls onText once; a split character is joined", async () => {
    await saveTokens(
      { accessToken: "t", accessTokenExpiresAt: future(), refreshToken: "r", refreshTokenExpiresAt: future() },
      true,
    );
    const bytes = new TextEncoder().encode("héllo wörld");
    const fetchMock = vi
      .fn()
      .mockResolvedValueOnce(streamOf([bytes]))
      .mockResolvedValueOnce(streamOf([bytes.slice(0, 2), bytes.slice(2)]));
    vi.stubGlobal("fetch", fetchMock);

    const seen: string[] = [];
    expect(await apiPostStream("/ai/rewrite?stream=true", { text: "x" }, (t) => seen.push(t))).toBe("héllo wörld");
    expect(seen).toEqual(["héllo wörld"]);

    const seen2: string[] = [];
    expect(await apiPostStream("/ai/rewrite?stream=true", { text: "x" }, (t) => seen2.push(t))).toBe("héllo wörld");
    expect(seen2.at(-1)).toBe("héllo wörld");
    expect(seen2.every((t) => !t.includes("\uFFFD"))).toBe(true);
    vi.unstubAllGlobals();
  });
});

describe("the auth-failure latch", () => {
  it("a throwing listener does not stop the others; a second notify before reset calls nobody", () => {
    const calls: string[] = [];
    const offs = [
      onAuthFailure(() => calls.push("a")),
      onAuthFailure(() => {
        throw new Error("boom");
      }),
      onAuthFailure(() => calls.push("c")),
    ];
    notifyAuthFailure();
    notifyAuthFailure();
    expect(calls).toEqual(["a", "c"]);
    resetAuthFailure();
    offs[0]!();
    notifyAuthFailure();
    expect(calls).toEqual(["a", "c", "c"]);
    offs.forEach((off) => off());
  });
});
