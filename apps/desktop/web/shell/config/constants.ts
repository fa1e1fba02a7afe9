// Constants shared across the interface.
import { readEnv } from "@shell/config/buildEnv";
import { COUNTRY_FLAGS } from "@shell/config/flags";

export const focusRing =
  "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-1";

export const checkboxClass = "app-checkbox";

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, "");
}

/** The maker's public web site (deployment setting). */
export const PUBLIC_SITE_URL = withoutTrailingSlash(readEnv("VITE_PUBLIC_SITE_URL") || "https://www.corvane.com");

export const PRIVACY_POLICY_URL = `${PUBLIC_SITE_URL}/utility/privacy-policy`;
export const TERMS_URL = `${PUBLIC_SITE_URL}/utility/terms-and-conditions`;

export type NoteStatus = "none" | "requested" | "in-progress" | "done" | "error";

export interface NoteStatusBadge {
  readonly labelKey: string;
  readonly className: string;
}

export const NOTE_STATUS_BADGES: Readonly<Record<NoteStatus, NoteStatusBadge | null>> = Object.freeze({
  none: null,
  requested: { labelKey: "noteStatus.requested", className: "bg-status-warning-subtle text-status-warning" },
  "in-progress": { labelKey: "noteStatus.inProgress", className: "bg-status-info-subtle text-status-info" },
  done: { labelKey: "noteStatus.done", className: "bg-status-success-subtle text-status-success" },
  error: { labelKey: "noteStatus.error", className: "bg-status-error-subtle text-status-error" },
});

export interface Country {
  readonly code: "CA" | "GB" | "US" | "OTHER";
  readonly nameKey: string;
  /** Flag picture shipped with the program; empty when the choice has none. */
  readonly flag: string;
}

export const COUNTRIES: readonly Country[] = Object.freeze([
  { code: "CA", nameKey: "country.ca", flag: COUNTRY_FLAGS.CA },
  { code: "GB", nameKey: "country.gb", flag: COUNTRY_FLAGS.GB },
  { code: "US", nameKey: "country.us", flag: COUNTRY_FLAGS.US },
  { code: "OTHER", nameKey: "country.other", flag: "" },
]);

export interface PasswordRule {
  readonly labelKey: string;
  readonly test: (password: string) => boolean;
}

export const PASSWORD_RULES: readonly PasswordRule[] = Object.freeze([
  { labelKey: "auth.passwordRuleLength", test: (p: string) => p.length >= 8 },
  { labelKey: "auth.passwordRuleUppercase", test: (p: string) => /[A-Z]/.test(p) },
  { labelKey: "auth.passwordRuleLowercase", test: (p: string) => /[a-z]/.test(p) },
  { labelKey: "auth.passwordRuleNumber", test: (p: string) => /[0-9]/.test(p) },
  { labelKey: "auth.passwordRuleSpecial", test: (p: string) => /[^A-Za-z0-9]/.test(p) },
]);

export const AI_NOTES_ROOM_SUFFIX = ".aiNotes";
