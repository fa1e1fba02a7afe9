// Links of the "corvane" scheme: building, parsing, reading and subscribing.
import { createLogger } from "@shell/lib/logger";
import { redactUrl } from "@shell/api/redactUrl";
import { isDesktop } from "@shell/platform/flags";
import { invoke, listen } from "@shell/platform/invoke";

export const DEEP_LINK_SCHEME = "corvane";
/** The shell's event carrying the links of a later launch. */
export const DEEP_LINK_EVENT = "deep-link://new-url";

export type DeepLinkTarget =
  { type: "session"; sessionId: string } | { type: "magic-link"; token: string } | { type: "unknown"; url: string };

const log = createLogger("DeepLink");

export function sessionDeepLink(sessionId: string): string {
  return `${DEEP_LINK_SCHEME}://session/${sessionId}`;
}

export function magicLinkDeepLink(token: string): string {
  return `${DEEP_LINK_SCHEME}://auth/magic?${new URLSearchParams({ token }).toString()}`;
}

const AUTH_PATH = /^(corvane:\/\/auth\/[^/?#]*)\/[^?#]*/i;

/** The link as it may be logged: secrets in it replaced. */
export function loggableLink(link: string): string {
  // Below "auth/<action>" nothing is ours to show: a key may hide in the path too.
  return redactUrl(link.replace(AUTH_PATH, "$1/[redacted]"));
}

export function parseDeepLink(text: string): DeepLinkTarget {
  const unknown: DeepLinkTarget = { type: "unknown", url: text };
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return unknown;
  }
  // URL lower-cases the scheme already; the host of a non-special scheme keeps its case.
  if (url.protocol.toLowerCase() !== `${DEEP_LINK_SCHEME}:`) return unknown;
  const segments = url.pathname.split("/").filter((s) => s.length > 0);
  if (url.host === "session") {
    const sessionId = segments[0];
    return sessionId ? { type: "session", sessionId } : unknown;
  }
  if (url.host === "auth" && segments[0] === "magic") {
    const token = url.searchParams.get("token");
    return token ? { type: "magic-link", token } : unknown;
  }
  return unknown;
}

const linkListSchema = (value: unknown): string[] | null =>
  Array.isArray(value) && value.every((v) => typeof v === "string") ? (value as string[]) : null;

export async function getInitialDeepLink(): Promise<DeepLinkTarget | null> {
  if (!isDesktop) return null;
  try {
    const answer = await invoke<unknown>("plugin:deep-link|get_current", {});
    if (answer === null || answer === undefined) return null;
    const links = linkListSchema(answer);
    if (!links) throw new Error("the current links are not a list of texts");
    const first = links[0];
    if (first === undefined) return null;
    const target = parseDeepLink(first);
    log.info(`Cold start via deep link: ${loggableLink(first)} -> ${target.type}`);
    return target;
  } catch (error) {
    log.warn("Failed to read initial deep link", error);
    return null;
  }
}

export async function onDeepLink(handler: (target: DeepLinkTarget) => void): Promise<() => void> {
  const nothing = () => {};
  if (!isDesktop) return nothing;
  try {
    return await listen<unknown>(DEEP_LINK_EVENT, (event) => {
      const links = linkListSchema(event.payload);
      if (!links) {
        log.warn("Dropped a deep-link event that is not a list of texts");
        return;
      }
      for (const link of links) {
        const target = parseDeepLink(link);
        log.info(`Received deep link: ${loggableLink(link)} -> ${target.type}`);
        handler(target);
      }
    });
  } catch (error) {
    log.warn("Failed to subscribe to deep link events", error);
    return nothing;
  }
}
