// When a click or Enter on a link in the notes opens it: web addresses go to
// the system browser; nothing may navigate the application's own window.
import { isDesktop, isMac } from "@shell/platform/flags";
import { openExternalUrl } from "@shell/platform/bridge";

export function linkTargetForClick({
  href,
  editable,
  modifierClick,
}: {
  href: string | null | undefined;
  editable: boolean;
  modifierClick: boolean;
}): string | null {
  if (!href) return null;
  if (editable && !modifierClick) return null;
  return href;
}

export type LinkOpenAction = "open" | "consume" | "ignore";

export function classifyLinkOpen(href: string, inDesktop: boolean = isDesktop): LinkOpenAction {
  try {
    const url = new URL(href);
    if (url.protocol === "http:" || url.protocol === "https:") return "open";
  } catch {
    // A relative or malformed address: never followed inside the application.
  }
  return inDesktop ? "consume" : "ignore";
}

/** Acts on a link address; true when the event was handled (its default prevented). */
export function actOnLink(
  href: string,
  event: Event,
  opener: (url: string) => unknown = openExternalUrl,
  inDesktop: boolean = isDesktop,
): boolean {
  const action = classifyLinkOpen(href, inDesktop);
  if (action === "ignore") return false;
  event.preventDefault();
  if (action === "open") void opener(href);
  return true;
}

export interface LinkHandlerOptions {
  isEditable(): boolean;
  opener?: (url: string) => unknown;
  inDesktop?: boolean;
  mac?: boolean;
}

/** The editor's click and Enter handlers for links. */
export function linkDomHandlers(options: LinkHandlerOptions) {
  const mac = options.mac ?? isMac;
  return {
    click(_view: unknown, event: MouseEvent): boolean {
      if (event.button !== 0) return false;
      if (mac && event.ctrlKey) return false;
      const target = event.target instanceof Element ? event.target.closest("a") : null;
      if (!target) return false;
      const href = linkTargetForClick({
        href: target.getAttribute("href"),
        editable: options.isEditable(),
        modifierClick: mac ? event.metaKey : event.ctrlKey,
      });
      if (href === null) {
        // Never let the web view follow a link the rules did not open.
        if (target.getAttribute("href") !== null) event.preventDefault();
        return false;
      }
      return actOnLink(href, event, options.opener, options.inDesktop);
    },
    keydown(_view: unknown, event: KeyboardEvent): boolean {
      if (event.key !== "Enter") return false;
      const target = event.target;
      if (!(target instanceof HTMLAnchorElement) || target.ownerDocument.activeElement !== target) return false;
      const href = target.getAttribute("href");
      if (!href) return false;
      return actOnLink(href, event, options.opener, options.inDesktop);
    },
  };
}
