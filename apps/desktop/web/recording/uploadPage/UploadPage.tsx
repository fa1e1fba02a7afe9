// The /upload page: a picked file goes up through the upload with recovery;
// audio and video are then followed until the service wrote the abstract.
import { useCallback } from "react";
import { useNavigate, useRouter } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { i18n } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { getAuthGeneration } from "@shell/auth/tokenStorage";
import { useSessionStore } from "../../data/sessions/sessionStore";
import { uploadStatusLabel } from "@shell/lib/fileLabels";
import { getUploadStatus } from "../../data/uploads/uploadsApi";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { uploadFileWithRecovery } from "../../data/recovery/uploadWithRecovery";
import { UploadView } from "./UploadView";

const log = createLogger("UploadPage");

export const STATUS_POLL_MS = 5_000;
export const MAX_SHOWN_PERCENT = 95;
export const FAILURES_TO_STOP = 3;
export const COMPLETE_TO_DASHBOARD_MS = 1_500;

export interface TranscriptionPollHost {
  /** The route now; the move to the dashboard happens only while it is still the upload page. */
  currentPath(): string;
  goToDashboard(): void;
}

/**
 * Polls until the abstract is there. It belongs to the upload, not the page: it
 * outlives the page, and ends when the signed-in user changes.
 */
export function pollTranscription(
  uploadId: string,
  onStatusText: (text: string) => void,
  host: TranscriptionPollHost,
): () => void {
  const t = (key: string, values?: Record<string, unknown>) => i18n.t(key, values) as string;
  const generation = getAuthGeneration();
  let answers = 0;
  let failuresInARow = 0;
  let busy = false;
  const timer = setInterval(() => {
    if (getAuthGeneration() !== generation) return stop();
    if (busy) return;
    busy = true;
    getUploadStatus(uploadId)
      .then((status) => {
        if (stopped || getAuthGeneration() !== generation) return;
        answers += 1;
        failuresInARow = 0;
        if (typeof status.abstract === "string" && status.abstract.length > 0) {
          stop();
          onStatusText(uploadStatusLabel(t, "complete"));
          toast.success(t("toast.transcriptionComplete"));
          setTimeout(() => {
            if (getAuthGeneration() === generation && host.currentPath() === "/upload") host.goToDashboard();
          }, COMPLETE_TO_DASHBOARD_MS);
          return;
        }
        onStatusText(uploadStatusLabel(t, "transcribing", Math.min(MAX_SHOWN_PERCENT, 5 * answers)));
      })
      .catch((err: unknown) => {
        if (stopped) return;
        log.warn("Transcription status check failed", err);
        failuresInARow += 1;
        if (failuresInARow < FAILURES_TO_STOP) return;
        stop();
        onStatusText(uploadStatusLabel(t, "unknown"));
        toast.error(t("toast.transcriptionStatusUnavailable"), { duration: 10_000 });
      })
      .finally(() => {
        busy = false;
      });
  }, STATUS_POLL_MS);
  let stopped = false;
  function stop() {
    stopped = true;
    clearInterval(timer);
  }
  return stop;
}

export function UploadPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const router = useRouter();
  const goHome = useCallback(() => void navigate({ to: "/dashboard" }), [navigate]);

  const onUpload = useCallback(
    async (
      file: File,
      title: string,
      filename: string,
      durationMs: number | null,
      onProgress: (current: number, total: number) => void,
    ) => {
      const store = useUploadRecoveryStore.getState();
      try {
        const uploadId = await uploadFileWithRecovery(
          { file, title, filename, durationMs, onProgress },
          { addPendingSession: store.addPendingSession, removePendingSession: store.removePendingSession },
        );
        useSessionStore.getState().reset();
        toast.success(t("toast.fileUploaded"));
        return uploadId;
      } catch (err) {
        log.warn("File upload failed", err);
        toast.error(t("toast.fileUploadFailed"));
        return undefined;
      }
    },
    [t],
  );

  const onPollTranscription = useCallback(
    (uploadId: string, onStatusText: (text: string) => void) => {
      pollTranscription(uploadId, onStatusText, {
        currentPath: () => router.state.location.pathname,
        goToDashboard: () => void router.navigate({ to: "/dashboard" }),
      });
    },
    [router],
  );

  return (
    <UploadView
      onUpload={onUpload}
      onPollTranscription={onPollTranscription}
      onComplete={goHome}
      onNavigateHome={goHome}
    />
  );
}
