// index.html's picture of the welcome page, as the real window takes over from
// it: the welcome page replaces it without a frame between, a signed-in start
// drops it, and the next start's hint follows the sign-in.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import { createMemoryHistory } from "@tanstack/react-router";
import { QueryClient } from "@tanstack/react-query";
import { App } from "@shell/boot/App";
import { FIRST_PAINT_ID, SESSION_HINT_KEY } from "@shell/boot/firstPaint";
import { firstPaintMarkup } from "@shell/boot/FirstPaintFrame";
import { createShellRouter } from "@shell/routes/tree";
import { DEMO_PASSWORD_DEFAULT, DEMO_USERS, freshClient, startTestStandin, type Standin } from "@shell/test/standin";
import { login } from "@shell/auth/authApi";
import { useAuthStore } from "@shell/auth/authStore";
import { routeTree } from "./router";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(() => {
  freshClient(standin, { reseed: true });
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true });
  localStorage.setItem("cv-onboarding-offered", "1");
  vi.spyOn(window, "scrollTo").mockImplementation(() => undefined);
  const texts = { logIn: "Log in", signUp: "Sign up" };
  document.body.insertAdjacentHTML("afterbegin", firstPaintMarkup({ "en-US": texts }));
});

afterEach(() => {
  document.querySelectorAll(`#${FIRST_PAINT_ID}`).forEach((e) => e.remove());
  vi.restoreAllMocks();
});

const picture = () => document.getElementById(FIRST_PAINT_ID);

function openAt(path: string) {
  const router = createShellRouter(routeTree, { history: createMemoryHistory({ initialEntries: [path] }) });
  return render(<App router={router} queryClient={new QueryClient()} />);
}

describe("the welcome picture", () => {
  it("is neither a heading nor a link, and assistive technology skips it", () => {
    const frame = picture()!;
    expect(frame).toHaveAttribute("aria-hidden", "true");
    expect(frame.hasAttribute("inert")).toBe(true);
    expect(frame.querySelectorAll("h1, a, [role]")).toHaveLength(0);
    expect(frame.textContent).toContain("Welcome toCorvane");
  });

  it("gives way to the welcome page in the same change, never leaving the window empty between", async () => {
    // After every batch of changes the window shows the picture or the page.
    const seen: boolean[] = [];
    const observer = new MutationObserver(() => seen.push(!!picture() || !!document.querySelector("h1")));
    observer.observe(document.body, { childList: true, subtree: true });
    openAt("/");
    expect(await screen.findByRole("link", { name: "Log in" }, { timeout: 10_000 })).toHaveAttribute("href", "/login");
    observer.disconnect();
    expect(picture()).toBeNull();
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.every(Boolean)).toBe(true);
    expect(localStorage.getItem(SESSION_HINT_KEY)).toBe("0");
  });

  it("goes as soon as a signed-in start has settled, and the hint follows the sign-in and sign-out", async () => {
    await login(DEMO_USERS.student.email, DEMO_PASSWORD_DEFAULT, true);
    openAt("/");
    // No safety timer runs for a signed-in start: only the settled sign-in removes it.
    await waitFor(() => expect(picture()).toBeNull());
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    expect(localStorage.getItem(SESSION_HINT_KEY)).toBe("1");
    await act(() => useAuthStore.getState().logout());
    // The sign-out's wipe keeps it: the next start may draw the picture.
    expect(localStorage.getItem(SESSION_HINT_KEY)).toBe("0");
  });
});
