// The maker's support contacts and social pages (build settings, see .env.example).
import { readEnv } from "@shell/config/buildEnv";

const setting = (name: string, fallback: string) => readEnv(name)?.trim() || fallback;

export const SUPPORT_EMAIL = setting("VITE_SUPPORT_EMAIL", "support@corvane.com");
export const SUPPORT_PHONE = setting("VITE_SUPPORT_PHONE", "+1 (800) 555-0142");
export const SUPPORT_CONTACT_URL = setting("VITE_SUPPORT_CONTACT_URL", "https://www.corvane.com/contact");

export interface SocialLink {
  readonly name: "LinkedIn" | "Twitter" | "Instagram" | "YouTube";
  readonly href: string;
}

export const SOCIAL_LINKS: readonly SocialLink[] = Object.freeze([
  { name: "LinkedIn", href: setting("VITE_SOCIAL_LINKEDIN_URL", "https://www.linkedin.com/company/corvane") },
  { name: "Twitter", href: setting("VITE_SOCIAL_TWITTER_URL", "https://twitter.com/corvane") },
  { name: "Instagram", href: setting("VITE_SOCIAL_INSTAGRAM_URL", "https://www.instagram.com/corvane") },
  { name: "YouTube", href: setting("VITE_SOCIAL_YOUTUBE_URL", "https://www.youtube.com/@corvane") },
]);

/** Each network's logo as one path in a 24 by 24 view box, drawn with the even-odd rule. */
export const SOCIAL_ICON_PATHS: Readonly<Record<SocialLink["name"], string>> = Object.freeze({
  LinkedIn:
    "M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1Zm3 7v8h2.5v-8H7Zm1.25-4a1.4 1.4 0 1 0 0 2.8 1.4 1.4 0 0 0 0-2.8ZM11 10v8h2.5v-4.2c0-1.2.7-1.8 1.5-1.8s1.5.5 1.5 1.8V18H19v-4.8c0-2.4-1.3-3.4-3-3.4-1.1 0-1.9.5-2.5 1.2V10H11Z",
  Twitter:
    "M3.5 3h5l4 5.6L17.3 3h2.7l-6.2 7.2L20.5 21h-5l-4.4-6.1L5.8 21H3.1l6.8-7.8L3.5 3Zm3 1.6 10 14.8h1.6l-10-14.8H6.5Z",
  Instagram:
    "M7 2h10a5 5 0 0 1 5 5v10a5 5 0 0 1-5 5H7a5 5 0 0 1-5-5V7a5 5 0 0 1 5-5Zm0 2a3 3 0 0 0-3 3v10a3 3 0 0 0 3 3h10a3 3 0 0 0 3-3V7a3 3 0 0 0-3-3H7Zm5 3.5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9Zm0 2a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5Zm5.25-3.75a1.25 1.25 0 1 1 0 2.5 1.25 1.25 0 0 1 0-2.5Z",
  YouTube:
    "M21.6 7.2a2.5 2.5 0 0 0-1.8-1.8C18.2 5 12 5 12 5s-6.2 0-7.8.4a2.5 2.5 0 0 0-1.8 1.8A26 26 0 0 0 2 12a26 26 0 0 0 .4 4.8 2.5 2.5 0 0 0 1.8 1.8C5.8 19 12 19 12 19s6.2 0 7.8-.4a2.5 2.5 0 0 0 1.8-1.8A26 26 0 0 0 22 12a26 26 0 0 0-.4-4.8ZM10 15V9l5.2 3L10 15Z",
});

/** The target of a "tel:" link: the number without anything but "+" and digits. */
export function telHref(phone: string): string {
  return `tel:${phone.replace(/[^+\d]/g, "")}`;
}
