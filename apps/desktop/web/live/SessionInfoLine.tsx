import { sessionInfoText, type CaptionerSessionInfo } from "./sessionTime";

/** The session's time and course under a live page's title, or nothing. */
export function SessionInfoLine({ info, fallback }: { info?: CaptionerSessionInfo | null; fallback?: string }) {
  const text = sessionInfoText(info, fallback);
  if (!text) return null;
  return <p className="truncate text-xs text-muted-foreground">{text}</p>;
}
