// Acting on one deep link: open a session, or sign in with a link token.
import { toast } from "@shell/feedback/toast";
import { createLogger } from "@shell/lib/logger";
import { loginWithMagicLink } from "@shell/auth/authApi";
import { getAuthGeneration } from "@shell/auth/tokenStorage";
import type { User } from "@shell/auth/types";
import { loggableLink, type DeepLinkTarget } from "./deepLinks";

const log = createLogger("DeepLinkHandler");

export type DeepLinkNavigate = (
  to:
    | { to: "/" }
    | { to: "/login" }
    | { to: "/dashboard" }
    | { to: "/session/$sessionId"; params: { sessionId: string } },
) => unknown;

export type Translate = (key: string) => string;

// The authentication generation each link token was first acted on in. The
// starting link is acted on again whenever the hook renews; after a sign-out
// it must not sign the user straight back in.
const tokenGenerations = new Map<string, number>();

/** Test hook: a fresh page load. */
export function __resetDeepLinkHandlerForTests(): void {
  tokenGenerations.clear();
}

export async function handleDeepLink(
  target: DeepLinkTarget,
  navigate: DeepLinkNavigate,
  setAuth: (user: User, accessToken: string) => void,
  isAuthenticated: boolean,
  translate: Translate,
): Promise<void> {
  switch (target.type) {
    case "session":
      if (!isAuthenticated) {
        toast.info(translate("toast.loginToOpenSession"));
        await navigate({ to: "/" });
        return;
      }
      await navigate({ to: "/session/$sessionId", params: { sessionId: target.sessionId } });
      return;
    case "magic-link": {
      const generation = getAuthGeneration();
      const first = tokenGenerations.get(target.token);
      if (first !== undefined && first !== generation) {
        log.info("Ignoring a sign-in link that was used before the last sign-out");
        return;
      }
      tokenGenerations.set(target.token, generation);
      try {
        const data = await loginWithMagicLink(target.token);
        // A sign-out while the request ran wins: nothing is signed in.
        if (getAuthGeneration() !== generation) return;
        setAuth(data.self, data.accessToken);
        toast.success(translate("toast.welcomeBack"));
        await navigate({ to: "/dashboard" });
      } catch (error) {
        log.warn("Magic link login failed", error);
        toast.error(translate("toast.magicLinkFailed"));
        await navigate({ to: "/login" });
      }
      return;
    }
    case "unknown":
      log.warn(`Received deep link with unknown shape: ${loggableLink(target.url)}`);
      return;
  }
}
