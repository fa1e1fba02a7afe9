import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TooltipProvider } from "@shell/ui/tooltip";
import { LoginPanel } from "./LoginPanel";
import { SignUpPanel } from "./SignUpPanel";

// jsdom lacks what the tooltip and select primitives measure and capture with.
class NoResize {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= NoResize as unknown as typeof ResizeObserver;
Element.prototype.hasPointerCapture ??= () => false;
Element.prototype.releasePointerCapture ??= () => {};
Element.prototype.scrollIntoView ??= () => {};

// Typing through the real primitives is slow on a loaded machine.
const SLOW = 30_000;

const wrap = (ui: React.ReactNode) => render(<TooltipProvider>{ui}</TooltipProvider>);

// On a loaded machine a click on the select's option has been seen not to take;
// choose again until the trigger shows it, so the form's own checks are what is tested.
async function chooseOption(user: ReturnType<typeof userEvent.setup>, name: RegExp) {
  for (let attempt = 1; ; attempt++) {
    if (!screen.queryByRole("option", { name })) await user.click(screen.getByRole("combobox"));
    await user.click(await screen.findByRole("option", { name }));
    try {
      await waitFor(() => expect(screen.getByRole("combobox")).toHaveTextContent(name), { timeout: 2_000 });
      return;
    } catch (error) {
      if (attempt >= 3) throw error;
    }
  }
}

// Register is disabled while any field has an error, and each keystroke's check
// settles a moment after it: a click before the last one has settled hits a
// disabled button and is lost (seen on two loaded cores). A user clicks what is
// enabled, so wait for that first.
async function clickRegister(user: ReturnType<typeof userEvent.setup>) {
  const register = screen.getByRole("button", { name: "Register" });
  await waitFor(() => expect(register).toBeEnabled());
  await user.click(register);
}

describe("log-in panel", () => {
  it("says when this computer cannot keep the sign-in, and only then", () => {
    const props = { onSubmit: vi.fn(), onMagicLink: vi.fn(), onForgotPassword: vi.fn(), onSignUp: vi.fn() };
    const view = wrap(<LoginPanel {...props} isLoading={false} signInNotKept />);
    expect(screen.getByRole("note")).toHaveTextContent(
      "This computer has no keyring to keep you signed in: you will need to sign in again each time Corvane starts.",
    );
    view.unmount();
    wrap(<LoginPanel {...props} isLoading={false} />);
    expect(screen.queryByRole("note")).toBeNull();
  });

  it(
    "an empty submission shows both messages, sends nothing, and the button waits for both fields",
    async () => {
      const onSubmit = vi.fn();
      const user = userEvent.setup({ delay: null });
      wrap(
        <LoginPanel
          onSubmit={onSubmit}
          onMagicLink={vi.fn()}
          onForgotPassword={vi.fn()}
          onSignUp={vi.fn()}
          isLoading={false}
        />,
      );
      const submit = screen.getByRole("button", { name: "Log in" });
      await user.click(submit);
      expect(await screen.findByText("Email is required")).toHaveAttribute("id", "email-error");
      expect(screen.getByText("Password is required")).toHaveAttribute("role", "alert");
      expect(screen.getByPlaceholderText("Email")).toHaveAttribute("aria-invalid", "true");
      expect(screen.getByPlaceholderText("Email")).toHaveAttribute("aria-describedby", "email-desc email-error");
      expect(onSubmit).not.toHaveBeenCalled();
      await waitFor(() => expect(submit).toBeDisabled());
      await user.type(screen.getByPlaceholderText("Email"), "a@b");
      expect(await screen.findByText("Enter a valid email address")).toBeInTheDocument();
      await user.type(screen.getByPlaceholderText("Email"), ".io");
      await user.type(screen.getByPlaceholderText("Password"), "x");
      await waitFor(() => expect(submit).toBeEnabled());
      await user.click(submit);
      await waitFor(() => expect(onSubmit).toHaveBeenCalledWith({ email: "a@b.io", password: "x", rememberMe: false }));
    },
    SLOW,
  );

  it(
    "a field shows nothing until it has been touched, and the link buttons pass the typed address",
    async () => {
      const onMagicLink = vi.fn();
      const onForgot = vi.fn();
      const user = userEvent.setup({ delay: null });
      wrap(
        <LoginPanel
          onSubmit={vi.fn()}
          onMagicLink={onMagicLink}
          onForgotPassword={onForgot}
          onSignUp={vi.fn()}
          isLoading={false}
        />,
      );
      expect(screen.queryByRole("alert")).toBeNull();
      expect(screen.getByPlaceholderText("Email")).toHaveAttribute("aria-describedby", "email-desc");
      await user.click(screen.getByPlaceholderText("Email"));
      await user.tab();
      expect(await screen.findByText("Email is required")).toBeInTheDocument();
      expect(screen.queryByText("Password is required")).toBeNull();
      await user.click(screen.getByRole("button", { name: "Login with email" }));
      expect(onMagicLink).toHaveBeenCalledWith("");
      await user.type(screen.getByPlaceholderText("Email"), "me@x.org");
      await user.click(screen.getByRole("button", { name: "Forgot password?" }));
      expect(onForgot).toHaveBeenCalledWith("me@x.org");
    },
    SLOW,
  );
});

describe("sign-up panel", () => {
  it(
    "a mismatched confirmation stops the submission until the confirmation is edited; the name is trimmed",
    async () => {
      const onSubmit = vi.fn();
      const user = userEvent.setup({ delay: null });
      wrap(<SignUpPanel onSubmit={onSubmit} loginSlot={null} isLoading={false} />);
      await user.type(screen.getByPlaceholderText("First name"), "Ada");
      await user.type(screen.getByPlaceholderText("Last name"), " ");
      await user.type(screen.getByPlaceholderText("Email"), "ada@example.org");
      await chooseOption(user, /Other/);
      await user.type(screen.getByPlaceholderText("Password"), "Abcdef1!");
      await user.type(screen.getByPlaceholderText("Confirm password"), "Abcdef1?");
      await clickRegister(user);
      expect(await screen.findByText("Passwords do not match")).toHaveAttribute("id", "confirmPassword-error");
      expect(onSubmit).not.toHaveBeenCalled();
      await user.clear(screen.getByPlaceholderText("Confirm password"));
      await user.type(screen.getByPlaceholderText("Confirm password"), "Abcdef1!");
      await waitFor(() => expect(screen.queryByText("Passwords do not match")).toBeNull());
      await clickRegister(user);
      await waitFor(() =>
        expect(onSubmit).toHaveBeenCalledWith(
          expect.objectContaining({ name: "Ada", country: "OTHER", email: "ada@example.org", password: "Abcdef1!" }),
        ),
      );
    },
    SLOW,
  );

  it(
    "eight lower-case letters meet the length and lower-case rules only",
    async () => {
      const user = userEvent.setup({ delay: null });
      wrap(<SignUpPanel onSubmit={vi.fn()} loginSlot={null} isLoading={false} />);
      await user.type(screen.getByPlaceholderText("Password"), "abcdefgh");
      const live = screen.getByRole("list", { name: "Password must include:" });
      expect(live.textContent).toContain("8 characters minimum: met");
      expect(live.textContent).toContain("A lowercase letter (a-z): met");
      expect(live.textContent).toContain("An uppercase letter (A-Z): not met");
      expect(live.textContent).toContain("A number (0-9): not met");
      expect(live.textContent).toContain("A special character: not met");
    },
    SLOW,
  );
});
