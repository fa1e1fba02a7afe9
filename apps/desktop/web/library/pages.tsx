import { useNavigate } from "@tanstack/react-router";
import { Mic, Upload } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { PlaceholderPage } from "@shell/routes/placeholders";
import { Button } from "@shell/ui/button";
import { DashboardKestrumBanner } from "../live";

/** The dashboard until its area is built: its actions and the sessions region the tour shows. */
export function DashboardPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <>
      <PlaceholderPage name="Dashboard" />
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 px-8 pb-8">
        <DashboardKestrumBanner />
        <div className="flex flex-wrap gap-3">
          <Button data-tour="record-button" onClick={() => void navigate({ to: "/record", search: {} })}>
            <Mic aria-hidden="true" />
            {t("dashboard.record")}
          </Button>
          <Button variant="outline" data-tour="upload-button" onClick={() => void navigate({ to: "/upload" })}>
            <Upload aria-hidden="true" />
            {t("dashboard.upload")}
          </Button>
        </div>
        <section
          data-tour="sessions-table"
          aria-label={t("dashboard.mySessions")}
          className="rounded-xl border border-border p-6 text-sm text-muted-foreground"
        >
          {t("dashboard.noSessions")}
        </section>
      </div>
    </>
  );
}
export const FolderDetailPage = ({ folderId }: { folderId: string }) => (
  <PlaceholderPage name="Folder" detail={folderId} />
);
export const ArchivePage = () => <PlaceholderPage name="Archive" />;
export const FoldersPage = ({ shared }: { shared: boolean }) => (
  <PlaceholderPage name={shared ? "Shared folders" : "Folders"} />
);
export const SessionsAllPage = () => <PlaceholderPage name="All sessions" />;
export { ProfilePage } from "./profile/ProfilePage";
