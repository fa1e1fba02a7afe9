// Polls the signed-in user's own running Kestrum recording for the dashboard banner.
import { useCallback, useEffect, useRef, useState } from "react";
import { getActiveKestrumSession, type ActiveKestrumSession } from "./kestrumsApi";

export const ACTIVE_SESSION_POLL_MS = 30_000;

export interface ActiveKestrumSessionState {
  activeKestrumSession: ActiveKestrumSession | null;
  markKestrumSessionStopped: (sessionId: string) => void;
}

export function useActiveKestrumSession(enabled: boolean): ActiveKestrumSessionState {
  const [session, setSession] = useState<ActiveKestrumSession | null>(null);
  // A poll already in flight when the user stopped the recording must not bring it back.
  const stoppedId = useRef<string | null>(null);

  useEffect(() => {
    if (!enabled) return;
    let live = true;
    const poll = () => {
      if (document.visibilityState === "hidden") return;
      getActiveKestrumSession().then(
        (answer) => {
          if (!live) return;
          if (answer && answer.sessionId === stoppedId.current) return;
          setSession(answer);
        },
        // 403 for users without Kestrum rights, service errors (logged by the client) and bad answers alike.
        () => undefined,
      );
    };
    poll();
    const timer = setInterval(poll, ACTIVE_SESSION_POLL_MS);
    const onVisibility = () => {
      if (document.visibilityState === "visible") poll();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      live = false;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
      setSession(null);
    };
  }, [enabled]);

  const markKestrumSessionStopped = useCallback((sessionId: string) => {
    stoppedId.current = sessionId;
    setSession(null);
  }, []);

  return { activeKestrumSession: enabled ? session : null, markKestrumSessionStopped };
}
