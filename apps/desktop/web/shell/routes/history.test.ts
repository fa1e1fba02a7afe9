import { afterEach, describe, expect, it, vi } from "vitest";
import { createShellHistory } from "./history";

const popped = () =>
  new Promise<void>((resolve) => window.addEventListener("popstate", () => resolve(), { once: true }));

describe("the page's history", () => {
  afterEach(() => vi.restoreAllMocks());

  it("a blocked step back from an entry someone else pushed returns to it instead of reloading", async () => {
    window.history.replaceState(null, "", "/dashboard");
    const history = createShellHistory();
    // Pushed and announced by other code, as a test driver or a shell link does.
    window.history.pushState({}, "", "/session/s1");
    window.dispatchEvent(new PopStateEvent("popstate", { state: window.history.state }));
    expect(history.location.pathname).toBe("/session/s1");
    const asked: string[] = [];
    const unblock = history.block({
      blockerFn: ({ action }) => {
        asked.push(action);
        return true;
      },
      enableBeforeUnload: false,
    });
    const go = vi.spyOn(window.history, "go");
    const back = popped();
    window.history.back();
    await back;
    await vi.waitFor(() => expect(go).toHaveBeenCalled());
    expect(asked).toEqual(["BACK"]);
    expect(go).toHaveBeenCalledWith(1);
    await vi.waitFor(() => expect(window.location.pathname).toBe("/session/s1"));
    expect(history.location.pathname).toBe("/session/s1");
    unblock();
    history.destroy();
  });

  // The router's own steps come first (sign-in, then the dashboard), so the
  // entry the foreign step leaves from is not the first one; the router's
  // patched pushState has moved its location before the popstate arrives.
  it.each<[string, number]>([
    ["from the first entry", 0],
    ["after two router steps", 2],
  ])("a blocked step back to the router's entry a foreign step left, %s, goes forward by one", async (_name, steps) => {
    window.history.replaceState(null, "", "/sign-in");
    const history = createShellHistory();
    for (let i = 0; i < steps; i++) {
      history.push(`/page-${i}`);
      await Promise.resolve();
      history.flush();
    }
    const left = window.location.pathname;
    window.history.pushState({}, "", "/session/s1");
    window.dispatchEvent(new PopStateEvent("popstate", { state: window.history.state }));
    expect(history.location.pathname).toBe("/session/s1");
    const unblock = history.block({ blockerFn: () => true, enableBeforeUnload: false });
    const go = vi.spyOn(window.history, "go");
    const back = popped();
    window.history.back();
    await back;
    expect(window.location.pathname).toBe(left);
    await vi.waitFor(() => expect(go).toHaveBeenCalled());
    expect(go.mock.calls).toEqual([[1]]);
    await vi.waitFor(() => expect(window.location.pathname).toBe("/session/s1"));
    expect(history.location.pathname).toBe("/session/s1");
    unblock();
    history.destroy();
  });
});
