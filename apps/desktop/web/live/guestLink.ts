// The address a guest opens to follow a session. The browser build's own
// origin is such an address; the desktop program's origin is its private
// scheme, which no guest's browser can open.
import { appConfig } from "@shell/config/env";
import { isDesktop } from "@shell/platform/flags";

/** The configured web base, else the page's origin outside the desktop program; null when there is none. */
export function guestLinkBase(
  webBase: string | null | undefined,
  origin: string,
  desktop: boolean = isDesktop,
): string | null {
  if (webBase) return webBase;
  return desktop ? null : origin;
}

/** The join address of a session; the id is one path segment. */
export const guestLink = (base: string, id: string): string =>
  `${base.replace(/\/+$/, "")}/join/${encodeURIComponent(id)}`;

/** This build's base for guest links, read when asked. */
export const currentGuestLinkBase = (): string | null => guestLinkBase(appConfig.webBaseUrl, window.location.origin);
