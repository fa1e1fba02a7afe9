import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { __resetTokenStorageForTests, saveTokens } from "@shell/auth/tokenStorage";
import { ApiError } from "./ApiError";
import { __resetApiClientForTests, apiPostBlob, setApiBaseUrl } from "./client";

const future = () => new Date(Date.now() + 3_600_000).toISOString();

beforeEach(async () => {
  localStorage.clear();
  __resetTokenStorageForTests();
  __resetApiClientForTests();
  setApiBaseUrl("https://service.test/api");
  await saveTokens(
    { accessToken: "tok", accessTokenExpiresAt: future(), refreshToken: "r", refreshTokenExpiresAt: future() },
    true,
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("binary answers", () => {
  it("sends the raw body with its content type and the bearer, and answers the bytes", async () => {
    const fetchMock = vi.fn(async () => new Response(new Uint8Array([37, 80, 68, 70]), { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    const body = new Uint8Array([1, 2, 3]);
    const blob = await apiPostBlob("/self/slides/convert", body, "application/octet-stream");
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(new Uint8Array([37, 80, 68, 70]));
    const [url, init] = fetchMock.mock.calls[0]! as unknown as [string, RequestInit];
    expect(url).toBe("https://service.test/api/self/slides/convert");
    expect(init.body).toBe(body);
    expect(init.headers).toEqual({ "Content-Type": "application/octet-stream", Authorization: "Bearer tok" });
  });

  it("a failure raises ApiError and logs its log-safe path, with a null body when it is not JSON", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("<html>", { status: 502 })),
    );
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const err = await apiPostBlob("/self/notes/html?key=abc", "{}", "application/json").catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ApiError);
    expect(err).toMatchObject({ status: 502, body: null });
    expect(error.mock.calls[0]![2]).toBe("POST /self/notes/html?key=[redacted] (blob) failed with 502");
  });
});
