import { PlaceholderPage } from "@shell/routes/placeholders";
import { SessionPersonalNotes } from "../notes";

export const SessionPage = ({ sessionId }: { sessionId: string }) => (
  <>
    <PlaceholderPage name="Session" detail={sessionId} />
    <SessionPersonalNotes sessionId={sessionId} />
  </>
);
export const PopoutPage = ({ sessionId, panelId }: { sessionId: string; panelId: string }) => (
  <PlaceholderPage name="Pop-out panel" detail={`${sessionId} / ${panelId}`} />
);
