import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { notifyAuthFailure, resetAuthFailure } from "@shell/api/authFailure";
import { useAuthStore } from "./authStore";
import { expiryWarningText, startSessionExpiryWatch, startSessionLifecycle } from "./sessionExpiryWatch";
import { __resetTokenStorageForTests, saveTokens } from "./tokenStorage";

const NOW = Date.UTC(2026, 0, 10, 12, 0, 0);

async function storeRefreshExpiry(msFromNow: number | "bad") {
  await saveTokens(
    {
      accessToken: "a",
      accessTokenExpiresAt: new Date(NOW + 600_000).toISOString(),
      refreshToken: "r",
      refreshTokenExpiresAt: msFromNow === "bad" ? "not a date" : new Date(Date.now() + msFromNow).toISOString(),
    },
    true,
  );
}

function effects() {
  return { warn: vi.fn(), expired: vi.fn(), signOut: vi.fn(async () => undefined) };
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  __resetTokenStorageForTests();
  resetAuthFailure();
});
afterEach(() => vi.useRealTimers());

describe("session expiry watch", () => {
  it.each([
    [250_000, "Your session expires in 5 minutes. Save your work to avoid losing progress."],
    [50_000, "Your session expires in 1 minute. Save your work to avoid losing progress."],
    [60_001, "Your session expires in 2 minutes. Save your work to avoid losing progress."],
  ])("%i ms left reads %s", (ms, text) => {
    expect(expiryWarningText(ms)).toBe(text);
  });

  it("warns once below five minutes, again only after the time went back above", async () => {
    await storeRefreshExpiry(250_000); // 4 min 10 s
    const fx = effects();
    const stop = startSessionExpiryWatch(fx);
    await vi.advanceTimersByTimeAsync(0);
    expect(fx.warn).toHaveBeenCalledTimes(1);
    expect(fx.warn).toHaveBeenCalledWith(expect.stringContaining("in 5 minutes."), 15_000);

    await vi.advanceTimersByTimeAsync(60_000);
    expect(fx.warn).toHaveBeenCalledTimes(1);

    await storeRefreshExpiry(3_600_000); // refreshed
    await vi.advanceTimersByTimeAsync(60_000);
    await storeRefreshExpiry(110_000); // 50 s left at the next check
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fx.warn).toHaveBeenCalledTimes(2);
    expect(fx.warn.mock.calls[1]![0]).toContain("in 1 minute.");
    expect(fx.expired).not.toHaveBeenCalled();
    stop();
  });

  it("signs out once the refresh token has run out, after the notice", async () => {
    await storeRefreshExpiry(0);
    const order: string[] = [];
    const fx = {
      warn: vi.fn(),
      expired: vi.fn(() => order.push("toast")),
      signOut: vi.fn(async () => void order.push("signOut")),
    };
    const stop = startSessionExpiryWatch(fx);
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(["toast", "signOut"]);
    stop();
  });

  it("does nothing without tokens or with an expiry that is not a date; stop ends it", async () => {
    const fx = effects();
    const stop = startSessionExpiryWatch(fx);
    await vi.advanceTimersByTimeAsync(60_000);
    await storeRefreshExpiry("bad");
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fx.warn).not.toHaveBeenCalled();
    expect(fx.expired).not.toHaveBeenCalled();

    notifyAuthFailure();
    expect(fx.expired).toHaveBeenCalledTimes(1);
    stop();
    resetAuthFailure();
    notifyAuthFailure();
    expect(fx.expired).toHaveBeenCalledTimes(1);
    await storeRefreshExpiry(0);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fx.signOut).not.toHaveBeenCalled();
  });

  it("the lifecycle runs the watch only while signed in and shows the start page after every sign-out", async () => {
    await storeRefreshExpiry(250_000);
    const fx = { ...effects(), goHome: vi.fn() };
    useAuthStore.setState({ isAuthenticated: false });
    const end = startSessionLifecycle(fx);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fx.warn).not.toHaveBeenCalled();

    useAuthStore.setState({ isAuthenticated: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(fx.warn).toHaveBeenCalledTimes(1);
    useAuthStore.setState({ user: null });
    expect(fx.goHome).not.toHaveBeenCalled();

    useAuthStore.setState({ isAuthenticated: false });
    expect(fx.goHome).toHaveBeenCalledTimes(1);
    await storeRefreshExpiry(0);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fx.signOut).not.toHaveBeenCalled();

    end();
    useAuthStore.setState({ isAuthenticated: true });
    useAuthStore.setState({ isAuthenticated: false });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fx.goHome).toHaveBeenCalledTimes(1);
    expect(fx.signOut).not.toHaveBeenCalled();
  });
});
