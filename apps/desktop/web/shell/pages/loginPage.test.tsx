import type * as React from "react";
import "@shell/i18n";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DEMO_PASSWORD_DEFAULT, DEMO_USERS, freshClient, startTestStandin, type Standin } from "@shell/test/standin";
import { loadTokens } from "@shell/auth/tokenStorage";
import { LoginPage } from "./LoginPage";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
  Link: ({ children, to, ...rest }: { children?: React.ReactNode; to: string }) => (
    <a href={to} {...rest}>
      {children}
    </a>
  ),
}));
vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(() => {
  freshClient(standin);
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function signInThroughTheForm(password: string) {
  render(<LoginPage />);
  fireEvent.change(screen.getByPlaceholderText(/email/i), { target: { value: DEMO_USERS.student.email } });
  fireEvent.change(screen.getByPlaceholderText(/password/i), { target: { value: password } });
  fireEvent.click(screen.getByRole("button", { name: /log in/i }));
  return screen.findByRole("alert");
}

describe("LoginPage", () => {
  it("a user record the schema refuses reads as the service's fault, logged once, and stores nothing", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const warnings = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const good = await fetch(`${standin.url}/api/auth/login`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: DEMO_USERS.student.email, password: DEMO_PASSWORD_DEFAULT }),
    }).then((r) => r.json() as Promise<{ data: { self: Record<string, unknown> } }>);
    const { name: _dropped, ...self } = good.data.self;
    standin.control.addRule({ path: "/auth/login", status: 200, body: { ...good, data: { ...good.data, self } } });

    const alert = await signInThroughTheForm(DEMO_PASSWORD_DEFAULT);
    expect(alert).toHaveTextContent("The service sent an answer Corvane could not use. Please try again later.");
    expect(alert).not.toHaveTextContent("Invalid email or password");
    const logged = [...errors.mock.calls, ...warnings.mock.calls].map((c) => c.join(" "));
    expect(logged.filter((l) => /Login failed/.test(l))).toHaveLength(1);
    expect(logged.find((l) => /Login failed/.test(l))).toMatch(/self\.name/);
    expect(await loadTokens()).toBeNull();
    expect(navigate).not.toHaveBeenCalled();
  });

  it("a wrong password still reads as invalid credentials", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const alert = await signInThroughTheForm("wrong-password");
    expect(alert).toHaveTextContent("Invalid email or password. Please try again.");
  });
});
