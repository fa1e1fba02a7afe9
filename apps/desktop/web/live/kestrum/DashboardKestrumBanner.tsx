// The dashboard's host of the active-recording banner: polls for instructors,
// stops the recording after a confirmation, or leads back to the Kestrum page.
import { useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useAuthStore } from "@shell/auth/authStore";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { isInstructor } from "@shell/preferences/roles";
import { ActiveKestrumBanner } from "./ActiveKestrumBanner";
import { KestrumRecordingConfirm } from "./KestrumDialogs";
import { stopKestrumRecording } from "./kestrumsApi";
import { useActiveKestrumSession } from "./useActiveKestrumSession";

const log = createLogger("DashboardPage");

export function DashboardKestrumBanner() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const instructor = useAuthStore((s) => isInstructor(s.user));
  const { activeKestrumSession: session, markKestrumSessionStopped } = useActiveKestrumSession(instructor);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [stopping, setStopping] = useState(false);
  if (!session) return null;

  const stop = async () => {
    setStopping(true);
    try {
      await stopKestrumRecording(session.sessionId, session.kestrum.id);
      markKestrumSessionStopped(session.sessionId);
      setConfirmOpen(false);
      toast.success(t("kestrum.banner.stopped"));
    } catch (err) {
      log.warn("Failed to stop kestrum recording from dashboard", err);
      toast.error(t("kestrum.errors.recordingStopFailed"));
    } finally {
      setStopping(false);
    }
  };

  return (
    <>
      <ActiveKestrumBanner
        session={session}
        onStop={() => setConfirmOpen(true)}
        onView={() => void navigate({ to: "/instructorkestrum", search: { resume: session.kestrum.id } })}
      />
      <KestrumRecordingConfirm
        kind="end"
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        loading={stopping}
        onConfirm={() => void stop()}
      />
    </>
  );
}
