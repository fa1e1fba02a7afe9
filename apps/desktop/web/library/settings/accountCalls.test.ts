import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startTestStandin, storeTokensFor, freshClient, type Standin } from "@shell/test/standin";
import { useAuthStore } from "@shell/auth/authStore";
import { onAuthFailure } from "@shell/api/authFailure";
import { testUser } from "@shell/test/users";
import { changeSettingsPassword, updateSettingsLocation } from "./accountCalls";

let standin: Standin;
const logged: unknown[][] = [];

beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(async () => {
  freshClient(standin, { reseed: true });
  await storeTokensFor(standin, "student");
  logged.length = 0;
  for (const level of ["error", "warn", "info", "debug", "log"] as const)
    vi.spyOn(console, level).mockImplementation((...args) => void logged.push(args));
});
afterEach(() => {
  vi.restoreAllMocks();
  useAuthStore.setState({ user: null });
});

const SECRET = "correct-horse-battery-staple";

describe("the password call as the settings make it", () => {
  it.each([
    [
      "a 400 with a message shows that message",
      { status: 400, body: { message: "Pick a longer one" } },
      "Pick a longer one",
    ],
    ["a 400 with only an error shows the error", { status: 400, body: { error: "WEAK" } }, "WEAK"],
    ["a 400 without either", { status: 400, body: {} }, "The new password doesn't meet the requirements."],
    ["a 403 without a message", { status: 403, body: {} }, "Your current password is incorrect."],
    ["a 429", { status: 429, body: {} }, "Too many attempts. Please wait and try again."],
    ["a 500 without a message keeps its own", { status: 500, body: {} }, "API error 500"],
    [
      "a body that is not JSON maps by status",
      { status: 403, rawBody: "<html>nope</html>" },
      "Your current password is incorrect.",
    ],
  ])("%s", async (_, rule, message) => {
    standin.control.addRule({ path: "/self/password", method: "PUT", ...rule });
    await expect(changeSettingsPassword(SECRET, `${SECRET}-new`)).rejects.toThrow(message);
    expect(JSON.stringify(logged.map((args) => args.map(String)))).not.toContain(SECRET);
  });

  it("a 401 that survives the refresh signs out and still reads as a wrong password", async () => {
    standin.control.addRule({ path: "/self/password", method: "PUT", status: 401, body: {}, times: 2 });
    standin.control.addRule({ path: "/auth/refresh", status: 401, body: {} });
    let signedOut = 0;
    const off = onAuthFailure(() => void (signedOut += 1));
    await expect(changeSettingsPassword(SECRET, "x")).rejects.toThrow("Your current password is incorrect.");
    off();
    expect(signedOut).toBe(1);
  });

  it("sends what was typed, however long, and lets the service judge it", async () => {
    const current = standin.state.demo.password;
    await expect(changeSettingsPassword(current, "p".repeat(10_000))).rejects.toThrow(
      "newPassword must be at most 1000 characters",
    );
    await expect(changeSettingsPassword(current, "a-new-password")).resolves.toBeUndefined();
  });
});

describe("the location call as the settings make it", () => {
  it("on success the signed-in user carries the new location", async () => {
    useAuthStore.setState({ user: testUser({ id: standin.state.demo.student.id, location: "GB" }) });
    await updateSettingsLocation("US");
    expect(useAuthStore.getState().user?.location).toBe("US");
  });

  it("a refusal shows the service's message and leaves the user as it was", async () => {
    useAuthStore.setState({ user: testUser({ location: "GB" }) });
    await expect(updateSettingsLocation("XX")).rejects.toThrow("location must be one of CA, GB, US, OTHER");
    expect(useAuthStore.getState().user?.location).toBe("GB");
  });
});
