import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { installFakeShell, removeFakeShell } from "@shell/test/fakeShell";
import { waitFor } from "@shell/test/standin";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => navigate }));
vi.mock("sonner", () => ({ toast: { info: vi.fn(), success: vi.fn(), error: vi.fn() } }));

afterEach(() => {
  removeFakeShell();
  navigate.mockReset();
  vi.resetModules();
});

async function setUp(label: string, current: string[] | null) {
  vi.resetModules();
  const shell = installFakeShell(label);
  shell.answers["plugin:deep-link|get_current"] = current;
  const { useDeepLinks } = await import("./useDeepLinks");
  const { useAuthStore } = await import("@shell/auth/authStore");
  useAuthStore.setState({ isAuthenticated: false, isInitialising: false, user: null, accessToken: null });
  return { shell, useDeepLinks, useAuthStore };
}

const sessionRoute = (id: string) => ({ to: "/session/$sessionId", params: { sessionId: id } });

describe("useDeepLinks", () => {
  it("a pop-out window never asks for links", async () => {
    const { shell, useDeepLinks } = await setUp("panel-s1-notes", ["corvane://session/s1"]);
    renderHook(() => useDeepLinks());
    await act(async () => {});
    expect(shell.calls).toEqual([]);
    expect(shell.listenerCount("deep-link://new-url")).toBe(0);
  });

  it("the starting link is acted on again once the user signs in; later links follow; unmounting drops the subscription", async () => {
    const { shell, useDeepLinks, useAuthStore } = await setUp("main", ["corvane://session/s1"]);
    const hook = renderHook(() => useDeepLinks());
    await waitFor(
      () => navigate.mock.calls.length === 1 && shell.listenerCount("deep-link://new-url") === 1,
      "the first pass",
    );
    expect(navigate).toHaveBeenLastCalledWith({ to: "/" });

    act(() => useAuthStore.setState({ isAuthenticated: true }));
    await waitFor(() => navigate.mock.calls.length === 2, "the renewed pass");
    expect(navigate).toHaveBeenLastCalledWith(sessionRoute("s1"));
    await waitFor(() => shell.listenerCount("deep-link://new-url") === 1, "one subscription");

    act(() => shell.emit("deep-link://new-url", ["corvane://session/s2"]));
    await waitFor(() => navigate.mock.calls.length === 3, "the later link");
    expect(navigate).toHaveBeenLastCalledWith(sessionRoute("s2"));

    hook.unmount();
    expect(shell.listenerCount("deep-link://new-url")).toBe(0);
  });
});
