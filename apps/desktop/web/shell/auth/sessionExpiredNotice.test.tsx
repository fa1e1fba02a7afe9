// The notice of an expired session as the page's one toast host shows it.
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { Toaster, toast as sonner } from "@shell/feedback/Toaster";
import { loadToasts } from "@shell/feedback/toast";
import { useAuthStore } from "./authStore";
import { startSessionLifecycle } from "./sessionExpiryWatch";
import { __resetTokenStorageForTests, saveTokens } from "./tokenStorage";

const NOTICE = "Your session has expired. Please log in again.";

beforeEach(async () => {
  await loadToasts();
  vi.useFakeTimers({ now: Date.UTC(2026, 0, 10, 12, 0, 0) });
  localStorage.clear();
  __resetTokenStorageForTests();
});
afterEach(() => {
  sonner.dismiss();
  vi.useRealTimers();
});

it("stays up for 15 s, well past the toaster's usual 4 s: it comes as the page changes to the start page", async () => {
  render(<Toaster />);
  await saveTokens(
    {
      accessToken: "a",
      accessTokenExpiresAt: new Date(Date.now() - 60_000).toISOString(),
      refreshToken: "r",
      refreshTokenExpiresAt: new Date(Date.now() - 1000).toISOString(),
    },
    true,
  );
  useAuthStore.setState({ isAuthenticated: true });
  const signOut = vi.fn(async () => useAuthStore.setState({ isAuthenticated: false }));
  const goHome = vi.fn();
  const end = startSessionLifecycle({ signOut, goHome });
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(goHome).toHaveBeenCalledTimes(1);
  expect(screen.getByText(NOTICE).closest("[data-sonner-toast]")).toHaveAttribute("data-type", "error");

  await act(() => vi.advanceTimersByTimeAsync(10_000));
  expect(screen.getByText(NOTICE)).toBeInTheDocument();
  await act(() => vi.advanceTimersByTimeAsync(6_000));
  expect(screen.queryByText(NOTICE)).toBeNull();
  end();
});
