import { describe, expect, it } from "vitest";
import { isWellFormedEmail, loginSchema, signUpSchema, emailSchema } from "./validation";

const firstMessages = (result: {
  success: boolean;
  error?: { issues: { path: PropertyKey[]; message: string }[] };
}) => {
  const out: Record<string, string> = {};
  for (const issue of result.error?.issues ?? []) {
    const key = String(issue.path[0]);
    if (!(key in out)) out[key] = issue.message;
  }
  return out;
};

describe("e-mail rule", () => {
  it.each([
    ["student@demo.corvane.test", true],
    ["O'Neil+tag@Example.CO.UK", true],
    ["a_b-c@x-y.io", true],
    ["user@example.c", false],
    ["user@example.c0m", false],
    ["user@example", false],
    [".user@example.com", false],
    ["user.@example.com", false],
    ["us..er@example.com", false],
    ["user@exa..mple.com", false],
    ["user@-example.com", false],
    ["user@@example.com", false],
    ["a@b@example.com", false],
    ["@example.com", false],
    ["user name@example.com", false],
  ])("%s is well formed: %s", (email, expected) => {
    expect(isWellFormedEmail(email)).toBe(expected);
  });

  it("refuses 50,000-character inputs of the shapes that make backtracking patterns slow", () => {
    for (const text of [
      "a".repeat(50_000),
      `${"a".repeat(50_000)}@`,
      `a@${"a-".repeat(25_000)}`,
      `${"a.".repeat(25_000)}@x`,
      `a@${"ab.".repeat(16_000)}1`,
    ]) {
      expect(isWellFormedEmail(text)).toBe(false);
    }
  });
});

describe("form messages in their checking order", () => {
  it.each([
    [
      "empty log-in form",
      loginSchema,
      { email: "", password: "", rememberMe: false },
      { email: "Email is required", password: "Password is required" },
    ],
    [
      "a malformed address",
      loginSchema,
      { email: "x@y", password: "p", rememberMe: false },
      { email: "Enter a valid email address" },
    ],
    ["empty e-mail form", emailSchema, { email: "" }, { email: "Email is required" }],
    [
      "empty sign-up form",
      signUpSchema,
      { firstName: "", lastName: "", email: "", country: "", password: "", confirmPassword: "" },
      {
        firstName: "First name is required",
        lastName: "Last name is required",
        email: "Email is required",
        country: "Country is required",
        password: "8 characters minimum",
        confirmPassword: "Please confirm your password",
      },
    ],
    [
      "eight lower-case letters",
      signUpSchema,
      { firstName: "a", lastName: " ", email: "a@b.cd", country: "OTHER", password: "abcdefgh", confirmPassword: "x" },
      { password: "An uppercase letter (A-Z)" },
    ],
    [
      "no digit",
      signUpSchema,
      { firstName: "a", lastName: "b", email: "a@b.cd", country: "CA", password: "Abcdefgh!", confirmPassword: "x" },
      { password: "A number (0-9)" },
    ],
    [
      "no special character",
      signUpSchema,
      { firstName: "a", lastName: "b", email: "a@b.cd", country: "CA", password: "Abcdefg1", confirmPassword: "x" },
      { password: "A special character" },
    ],
  ])("%s", (_name, schema, values, expected) => {
    expect(firstMessages(schema.safeParse(values))).toEqual(expected);
  });
});
