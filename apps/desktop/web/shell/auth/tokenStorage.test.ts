import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  __resetTokenStorageForTests,
  clearStoredAuth,
  getAuthGeneration,
  getRefreshTokenRemainingMs,
  isExpired,
  loadStoredUser,
  loadTokens,
  saveStoredUser,
  saveTokens,
} from "./tokenStorage";
import { testUser } from "@shell/test/users";

const tokens = (tag: string) => ({
  accessToken: `access-${tag}`,
  accessTokenExpiresAt: "2099-01-01T00:00:00.000Z",
  refreshToken: `refresh-${tag}`,
  refreshTokenExpiresAt: "2099-01-02T00:00:00.000Z",
});
const user = testUser();

function pageLoad(type: "navigate" | "reload") {
  __resetTokenStorageForTests();
  vi.spyOn(performance, "getEntriesByType").mockReturnValue([{ type } as PerformanceNavigationTiming]);
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  vi.restoreAllMocks();
  pageLoad("navigate");
});

describe("token storage in a browser", () => {
  it("remember-me picks local storage, otherwise session storage", async () => {
    await saveTokens(tokens("s"), false);
    await saveStoredUser(user, false);
    expect(sessionStorage.getItem("accessToken")).toBe("access-s");
    expect(localStorage.getItem("accessToken")).toBeNull();
    await saveTokens(tokens("l"), true);
    expect(localStorage.getItem("refreshToken")).toBe("refresh-l");
    expect(localStorage.length).toBe(4);
  });

  it("a sign-in without remember-me is gone after a reload; a remembered one is kept", async () => {
    await saveTokens(tokens("s"), false);
    await saveStoredUser(user, false);
    pageLoad("reload");
    expect(await loadTokens()).toBeNull();
    expect(await loadStoredUser()).toBeNull();
    expect(sessionStorage.length).toBe(0);

    await saveTokens(tokens("l"), true);
    await saveStoredUser(user, true);
    pageLoad("reload");
    expect((await loadTokens())?.accessToken).toBe("access-l");
    expect(await loadStoredUser()).toEqual(user);
  });

  it("when both storages hold tokens, local storage wins", async () => {
    await saveTokens(tokens("s"), false);
    await saveTokens(tokens("l"), true);
    expect((await loadTokens())?.accessToken).toBe("access-l");
  });

  it("any missing or empty token key gives null; a user that is not JSON raises", async () => {
    for (const key of ["accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt"]) {
      localStorage.clear();
      await saveTokens(tokens("x"), true);
      localStorage.setItem(key, "");
      expect(await loadTokens(), key).toBeNull();
    }
    localStorage.setItem("user", "{oops");
    await expect(loadStoredUser()).rejects.toBeInstanceOf(SyntaxError);
  });

  it("clearing advances the generation first and removes the five keys from both storages", async () => {
    await saveTokens(tokens("s"), false);
    await saveTokens(tokens("l"), true);
    await saveStoredUser(user, true);
    localStorage.setItem("unrelated", "1");
    const before = getAuthGeneration();
    const clearing = clearStoredAuth();
    expect(getAuthGeneration()).toBe(before + 1);
    await clearing;
    expect(localStorage.length).toBe(1);
    expect(sessionStorage.length).toBe(0);
  });
});

describe("expiry helpers", () => {
  it.each([
    ["a past time", new Date(Date.now() - 1000).toISOString(), true],
    ["a future time", new Date(Date.now() + 60_000).toISOString(), false],
    ["not a date", "tomorrow-ish", false],
    ["empty text", "", false],
  ])("isExpired of %s", (_n, time, expected) => {
    expect(isExpired(time)).toBe(expected);
  });

  it("the refresh token's remaining time is null without tokens and NaN for a bad date", async () => {
    expect(await getRefreshTokenRemainingMs()).toBeNull();
    await saveTokens({ ...tokens("a"), refreshTokenExpiresAt: "never" }, true);
    expect(await getRefreshTokenRemainingMs()).toBeNaN();
    await saveTokens({ ...tokens("a"), refreshTokenExpiresAt: new Date(Date.now() + 120_000).toISOString() }, true);
    const ms = (await getRefreshTokenRemainingMs())!;
    expect(ms).toBeGreaterThan(100_000);
    expect(ms).toBeLessThanOrEqual(120_000);
  });
});
