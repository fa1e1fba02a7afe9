import { afterEach, describe, expect, it, vi } from "vitest";
import { appConfig, buildAppConfig, readEnv, requireEnv, validateEnvironment } from "@shell/config/env";
import { PASSWORD_RULES } from "@shell/config/constants";

describe("build-time environment", () => {
  afterEach(() => vi.restoreAllMocks());

  it("reads the API base address of the build", () => {
    expect(appConfig.apiBaseUrl).toBe("http://127.0.0.1:8787/api");
    expect(appConfig.collabServerUrl).toBeNull();
  });

  it.each([
    [
      "all present",
      {
        VITE_API_BASE_URL: "https://a/api",
        VITE_COLLAB_SERVER_URL: "wss://c/collaboration",
        VITE_WEB_BASE_URL: "https://w",
      },
      { apiBaseUrl: "https://a/api", collabServerUrl: "wss://c/collaboration", webBaseUrl: "https://w" },
    ],
    [
      "optional absent",
      { VITE_API_BASE_URL: "https://a/api" },
      { apiBaseUrl: "https://a/api", collabServerUrl: null, webBaseUrl: null },
    ],
    [
      "optional empty stays empty",
      { VITE_API_BASE_URL: "x", VITE_WEB_BASE_URL: "" },
      { apiBaseUrl: "x", collabServerUrl: null, webBaseUrl: "" },
    ],
  ])("builds appConfig: %s", (_name, env, expected) => {
    expect(buildAppConfig(env)).toEqual(expected);
  });

  it.each([[{}], [{ VITE_API_BASE_URL: "" }], [{ VITE_API_BASE_URL: 42 }]])(
    "fails without the API base address %#",
    (env) => {
      expect(() => buildAppConfig(env)).toThrow("Missing required environment variable: VITE_API_BASE_URL");
      expect(() => requireEnv("VITE_API_BASE_URL", env)).toThrow();
    },
  );

  it("reads variables as stored", () => {
    expect(readEnv("A", { A: " spaced " })).toBe(" spaced ");
    expect(readEnv("B", {})).toBeUndefined();
  });

  it("logs the missing variables once, with the developer hint", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    validateEnvironment({ VITE_API_BASE_URL: "" });
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0]?.[0]).toMatch(/\[ERROR\] \[Config\]$/);
    expect(error.mock.calls[0]?.[2]).toBe(
      "Missing required environment variables:\n  - VITE_API_BASE_URL\n\nCopy .env.example to .env.development and fill in the values.",
    );
    error.mockClear();
    validateEnvironment({ VITE_API_BASE_URL: "https://a/api" });
    expect(error).not.toHaveBeenCalled();
  });
});

describe("password rules", () => {
  const names = PASSWORD_RULES.map((r) => r.labelKey.replace("auth.passwordRule", "").toLowerCase());
  it.each([
    ["Abcdefg1!", []],
    ["abcdefgh", ["uppercase", "number", "special"]],
    ["abcd efG1", []],
    ["Ab1!xyz", ["length"]],
    ["", ["length", "uppercase", "lowercase", "number", "special"]],
  ])("%j fails %j", (password, failing) => {
    const failed = PASSWORD_RULES.map((r, i) => (r.test(password) ? null : names[i])).filter(Boolean);
    expect(failed).toEqual(failing);
  });
});
