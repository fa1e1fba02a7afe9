// Rules of the sign-in forms. Their messages are fixed English texts.
import { z } from "zod";
import { PASSWORD_RULES } from "@shell/config/constants";

export { COUNTRIES, PASSWORD_RULES } from "@shell/config/constants";

const LOCAL_CHARS = /^[a-z0-9_'+.-]+$/;
const LOCAL_END = /[a-z0-9_+-]/;
const LABEL = /^[a-z0-9][a-z0-9-]*$/;
const TOP_LEVEL = /^[a-z]{2,}$/;

/**
 * A well-formed address, checked piece by piece with flat patterns so the
 * time stays linear in the input length whatever it holds.
 */
export function isWellFormedEmail(input: string): boolean {
  const text = input.toLowerCase();
  if (text.includes("..")) return false;
  const at = text.indexOf("@");
  if (at <= 0 || at !== text.lastIndexOf("@")) return false;
  const local = text.slice(0, at);
  if (!LOCAL_CHARS.test(local) || local.startsWith(".") || !LOCAL_END.test(local.charAt(local.length - 1)))
    return false;
  const labels = text.slice(at + 1).split(".");
  if (labels.length < 2) return false;
  const top = labels.pop()!;
  return TOP_LEVEL.test(top) && labels.every((l) => LABEL.test(l));
}

export const MESSAGES = {
  emailRequired: "Email is required",
  emailInvalid: "Enter a valid email address",
  passwordRequired: "Password is required",
  firstNameRequired: "First name is required",
  lastNameRequired: "Last name is required",
  countryRequired: "Country is required",
  passwordLength: "8 characters minimum",
  passwordUpper: "An uppercase letter (A-Z)",
  passwordLower: "A lowercase letter (a-z)",
  passwordNumber: "A number (0-9)",
  passwordSpecial: "A special character",
  confirmRequired: "Please confirm your password",
  passwordsDiffer: "Passwords do not match",
} as const;

const RULE_MESSAGES = [
  MESSAGES.passwordLength,
  MESSAGES.passwordUpper,
  MESSAGES.passwordLower,
  MESSAGES.passwordNumber,
  MESSAGES.passwordSpecial,
];

const email = z.string().min(1, MESSAGES.emailRequired).refine(isWellFormedEmail, MESSAGES.emailInvalid);

const password = PASSWORD_RULES.reduce<z.ZodType<string, string>>(
  (schema, rule, i) => schema.refine(rule.test, RULE_MESSAGES[i]),
  z.string(),
);

export const loginSchema = z.object({
  email,
  password: z.string().min(1, MESSAGES.passwordRequired),
  rememberMe: z.boolean(),
});
export type LoginValues = z.infer<typeof loginSchema>;

export const signUpSchema = z.object({
  firstName: z.string().min(1, MESSAGES.firstNameRequired),
  lastName: z.string().min(1, MESSAGES.lastNameRequired),
  email,
  country: z.string().min(1, MESSAGES.countryRequired),
  password,
  confirmPassword: z.string().min(1, MESSAGES.confirmRequired),
});
export type SignUpValues = z.infer<typeof signUpSchema>;

export const emailSchema = z.object({ email });
export type EmailValues = z.infer<typeof emailSchema>;

/** The text shown for a validation error. */
export function fieldErrorText(error: unknown): string | null {
  if (error === null || error === undefined) return null;
  if (typeof error === "string") return error;
  if (typeof error === "object" && "message" in error && typeof (error as { message: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}
