import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "@shell/auth/authStore";
import { testUser } from "@shell/test/users";

vi.mock("@shell/lib/logger", async () => (await import("./testing/recorders")).loggerModule);
vi.mock("@shell/feedback/Toaster", async () => (await import("./testing/recorders")).toasterModule);
const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (real) => ({
  ...(await real<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
}));
const api = vi.hoisted(() => ({ getActiveKestrumSession: vi.fn(), stopKestrumRecording: vi.fn() }));
vi.mock("./kestrumsApi", async (real) => ({ ...(await real<typeof import("./kestrumsApi")>()), ...api }));

import { logs, toasts } from "./testing/recorders";
import { DashboardKestrumBanner } from "./DashboardKestrumBanner";

const instructor = testUser({ meta: { vantrelAdmin: { user_type: " Instructor " } } } as unknown as Parameters<
  typeof testUser
>[0]);
const running = { sessionId: "s1", status: "recording", startedAt: null, kestrum: { id: "k1", name: "Room 101" } };

beforeEach(() => {
  logs.length = 0;
  toasts.length = 0;
  navigate.mockReset();
  api.getActiveKestrumSession.mockReset().mockResolvedValue(running);
  api.stopKestrumRecording.mockReset();
});
afterEach(() => useAuthStore.setState({ user: null }));

const flush = () => act(async () => {});

describe("DashboardKestrumBanner", () => {
  it("asks nothing for a user who is not an instructor", async () => {
    useAuthStore.setState({ user: testUser() });
    render(<DashboardKestrumBanner />);
    await flush();
    expect(api.getActiveKestrumSession).not.toHaveBeenCalled();
    expect(screen.queryByTestId("active-kestrum-banner")).toBeNull();
  });

  it("View leads to the page with resume; a failed stop keeps the confirmation open, a stop hides the banner", async () => {
    useAuthStore.setState({ user: instructor });
    render(<DashboardKestrumBanner />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "View session" }));
    expect(navigate).toHaveBeenCalledWith({ to: "/instructorkestrum", search: { resume: "k1" } });

    fireEvent.click(screen.getByRole("button", { name: "Stop recording" }));
    api.stopKestrumRecording.mockRejectedValueOnce(new Error("down"));
    fireEvent.click(screen.getByRole("button", { name: "End session" }));
    await flush();
    expect(api.stopKestrumRecording).toHaveBeenCalledWith("s1", "k1");
    expect(toasts).toEqual(["error Could not stop recording."]);
    expect(logs).toEqual(["DashboardPage warn Failed to stop kestrum recording from dashboard"]);
    expect(screen.getByRole("dialog")).toHaveTextContent("End session?");

    api.stopKestrumRecording.mockResolvedValueOnce(undefined);
    fireEvent.click(screen.getByRole("button", { name: "End session" }));
    await flush();
    expect(toasts.at(-1)).toBe("success Recording stopped. It will appear in your sessions once processed.");
    expect(screen.queryByTestId("active-kestrum-banner")).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
