import { PlaceholderPage } from "@shell/routes/placeholders";

export const SessionPage = ({ sessionId }: { sessionId: string }) => <PlaceholderPage name="Session" detail={sessionId} />;
export const PopoutPage = ({ sessionId, panelId }: { sessionId: string; panelId: string }) => (
  <PlaceholderPage name="Pop-out panel" detail={`${sessionId} / ${panelId}`} />
);
