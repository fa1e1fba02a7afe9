import { beforeEach, describe, expect, it, vi } from "vitest";
import { testUser } from "@shell/test/users";

const files = vi.hoisted(() => ({ auth: new Map<string, unknown>(), opens: 0, failNextOpen: false, keyring: true }));

vi.mock("@shell/platform/flags", () => ({ isDesktop: true, isMac: false, isWindowsDesktop: true }));
vi.mock("@shell/platform/bridge", () => ({
  loadAuthStore: async () => {
    files.opens += 1;
    if (files.failNextOpen) {
      files.failNextOpen = false;
      throw "store facility unavailable";
    }
    return {
      get: async (k: string) => files.auth.get(k),
      set: async (k: string, v: unknown) => void files.auth.set(k, v),
      delete: async (k: string) => files.auth.delete(k),
      save: async () => {
        if (!files.keyring) throw "Failed to save auth.json: its values cannot be protected without the user's keyring";
      },
    };
  },
}));

const {
  __resetTokenStorageForTests,
  clearStoredAuth,
  loadStoredUser,
  loadTokens,
  saveStoredUser,
  saveTokens,
  signInKeptBetweenRuns,
} = await import("./tokenStorage");

const tokens = {
  accessToken: "a",
  accessTokenExpiresAt: "2099-01-01T00:00:00.000Z",
  refreshToken: "r",
  refreshTokenExpiresAt: "2099-01-02T00:00:00.000Z",
};

beforeEach(() => {
  files.auth.clear();
  files.opens = 0;
  localStorage.clear();
  sessionStorage.clear();
  __resetTokenStorageForTests();
});

describe("token storage in the desktop shell", () => {
  it("says whether a sign-in is kept for the next start, and logs once why not", async () => {
    // Only errors reach the log file: the reason is an error line.
    const warn = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(await signInKeptBetweenRuns()).toBe(true);
    files.keyring = false;
    try {
      expect(await signInKeptBetweenRuns()).toBe(false);
      expect(await signInKeptBetweenRuns()).toBe(false);
      const said = warn.mock.calls.map((c) => c.join(" ")).filter((l) => /cannot be kept/.test(l));
      expect(said).toHaveLength(1);
      expect(said[0]).toMatch(/keyring/);
    } finally {
      files.keyring = true;
      warn.mockRestore();
    }
  });

  it("keeps a sign-in without remember-me in the store file across a restart", async () => {
    await saveTokens(tokens, false);
    await saveStoredUser(testUser(), false);
    expect(localStorage.length + sessionStorage.length).toBe(0);
    expect([...files.auth.keys()].sort()).toEqual([
      "accessToken",
      "accessTokenExpiresAt",
      "refreshToken",
      "refreshTokenExpiresAt",
      "user",
    ]);
    __resetTokenStorageForTests();
    expect(await loadTokens()).toEqual(tokens);
    expect(await loadStoredUser()).toEqual(testUser());
  });

  it("clearing deletes the five keys; values that are not text count as missing", async () => {
    await saveTokens(tokens, true);
    files.auth.set("other", "kept");
    await clearStoredAuth();
    expect([...files.auth.keys()]).toEqual(["other"]);
    await saveTokens(tokens, true);
    files.auth.set("refreshToken", 42);
    expect(await loadTokens()).toBeNull();
  });

  it("a store that cannot be opened reaches the caller", async () => {
    files.failNextOpen = true;
    await expect(loadTokens()).rejects.toBe("store facility unavailable");
  });
});
