// The whole window as it runs: the root component, the real route tree and
// signed-in frame, the stand-in service behind the client.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import { createMemoryHistory } from "@tanstack/react-router";
import { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { apiRequest } from "@shell/api/client";
import { i18n } from "@shell/i18n";
import { App } from "@shell/boot/App";
import { createShellRouter } from "@shell/routes/tree";
import { DEMO_PASSWORD_DEFAULT, DEMO_USERS, freshClient, startTestStandin, type Standin } from "@shell/test/standin";
import { login } from "@shell/auth/authApi";
import { useAuthStore } from "@shell/auth/authStore";
import { EXPIRY_CHECK_INTERVAL_MS } from "@shell/auth/sessionExpiryWatch";
import { routeTree } from "./router";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  freshClient(standin, { reseed: true });
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true });
  localStorage.setItem("cv-onboarding-offered", "1");
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(window, "scrollTo").mockImplementation(() => undefined);
  // Only the watch's period is driven by hand; everything else runs in real time.
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"], shouldAdvanceTime: true });
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  await act(() => i18n.changeLanguage("en-US"));
});

const fullName = `${DEMO_USERS.student.firstName} ${DEMO_USERS.student.lastName}`;
const inMinutes = (min: number) => new Date(Date.now() + min * 60_000).toISOString();

/** Signs the student in as an earlier run would have, and opens the window on the dashboard. */
async function openSignedIn(refreshExpiresAt: string) {
  await login(DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT, true);
  localStorage.setItem("refreshTokenExpiresAt", refreshExpiresAt);
  const router = createShellRouter(routeTree, { history: createMemoryHistory({ initialEntries: ["/dashboard"] }) });
  render(<App router={router} queryClient={new QueryClient({ defaultOptions: { queries: { retry: false } } })} />);
  // The first load of the dashboard's pages can take over 10 s on a loaded machine.
  await screen.findAllByText(fullName, undefined, { timeout: 25_000 });
  return router;
}

describe("a sign-out from any cause lands on the start page", () => {
  it.each([
    [
      "the refresh token ran out",
      async () => {
        localStorage.setItem("refreshTokenExpiresAt", new Date(Date.now() - 1000).toISOString());
        await act(() => vi.advanceTimersByTimeAsync(EXPIRY_CHECK_INTERVAL_MS));
      },
    ],
    [
      "the service refused the refresh",
      async () => {
        localStorage.setItem("accessTokenExpiresAt", new Date(Date.now() - 1000).toISOString());
        standin.control.addRule({ method: "POST", path: "/auth/refresh", status: 401, times: null });
        await act(() => apiRequest("/self").catch(() => undefined));
      },
    ],
  ])(
    "%s: the frame goes, the welcome page and the notice come",
    async (_cause, endSession) => {
      const error = vi.spyOn(toast, "error");
      const router = await openSignedIn(inMinutes(30));
      await endSession();
      expect(await screen.findByRole("link", { name: "Log in" }, { timeout: 10_000 })).toHaveAttribute(
        "href",
        "/login",
      );
      expect(screen.queryByText(fullName)).toBeNull();
      expect(router.state.location.pathname).toBe("/");
      expect(useAuthStore.getState().isAuthenticated).toBe(false);
      // The notice shows once the toast library has loaded.
      await waitFor(() => expect(error).toHaveBeenCalledWith("Your session has expired. Please log in again."));
    },
    60_000,
  );
});

describe("the expiry warning", () => {
  it("is shown once, and a change of language does not show it again", async () => {
    const warning = vi.spyOn(toast, "warning");
    await openSignedIn(inMinutes(4));
    await waitFor(() => expect(warning).toHaveBeenCalledTimes(1));
    expect(warning.mock.calls[0]![0]).toBe(
      "Your session expires in 4 minutes. Save your work to avoid losing progress.",
    );

    await act(() => i18n.changeLanguage("fr-FR"));
    await act(() => vi.advanceTimersByTimeAsync(EXPIRY_CHECK_INTERVAL_MS));
    await act(() => i18n.changeLanguage("nb-NO"));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(warning).toHaveBeenCalledTimes(1);
  });
});
