import { PlaceholderPage } from "@shell/routes/placeholders";
import { SessionPersonalNotes } from "../notes";
import { SessionStudyAssistant } from "./StudyAssistantHost";
import { useSessionUploadForSettings } from "../library";

// Until the viewer lands, the placeholder shows the session's personal notes and its study assistant.
export const SessionPage = ({ sessionId }: { sessionId: string }) => {
  useSessionUploadForSettings(sessionId);
  return <SessionPlaceholder sessionId={sessionId} />;
};

const SessionPlaceholder = ({ sessionId }: { sessionId: string }) => (
  <div className="flex min-h-0 flex-1 flex-wrap gap-4">
    <div className="flex min-w-0 flex-1 flex-col">
      <PlaceholderPage name="Session" detail={sessionId} />
      <SessionPersonalNotes sessionId={sessionId} />
    </div>
    <aside
      className="flex h-[36rem] w-full max-w-md flex-col rounded-xl border border-border bg-card"
      data-panel="assistant"
    >
      <SessionStudyAssistant key={sessionId} sessionId={sessionId} />
    </aside>
  </div>
);
export const PopoutPage = ({ sessionId, panelId }: { sessionId: string; panelId: string }) => (
  <PlaceholderPage name="Pop-out panel" detail={`${sessionId} / ${panelId}`} />
);
