// The note-takers' home: their assigned sessions and live captioning sessions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useShallow } from "zustand/react/shallow";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useAssignedSessions, useLiveCaptionWork } from "../../data/sessions/noteTakerQueries";
import type { NoteTakerSession } from "../../data/sessions/types";
import { deleteRecoveryMediaById, readRecoveryMediaById } from "../../data/recovery/recoveryMedia";
import { uploadCaptionerAudio } from "../../data/uploads/multipartUpload";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { toLiveSessionRows, type LiveSessionRow } from "./noteTakerModel";
import { AssignedSessionsView } from "./AssignedSessionsView";

const log = createLogger("NoteTakerDashboardPage");

const NO_SESSIONS: NoteTakerSession[] = [];
const NO_ROWS: LiveSessionRow[] = [];

export const captionerRecoveryId = (sessionId: string) => `captioner-${sessionId}`;

/** Retries the upload of a captioner's audio kept after a failed submit; true once the service has it. */
export async function retryCachedCaptionerUpload(id: string, t: (key: string) => string): Promise<boolean> {
  const recoveryId = captionerRecoveryId(id);
  const store = useUploadRecoveryStore.getState();
  const entry = store.pendingSessions.find((e) => e.recoveryId === recoveryId);
  if (!entry) return false;
  const audio = await readRecoveryMediaById(recoveryId);
  if (!audio) {
    useUploadRecoveryStore.getState().removePendingSession(recoveryId);
    toast.error(t("toast.cachedDataNotFound"));
    return false;
  }
  try {
    await uploadCaptionerAudio({
      localSessionId: entry.localSessionId ?? id,
      title: entry.title,
      audioBlob: audio,
      durationMs: entry.durationMs ?? 0,
    });
  } catch (err) {
    log.warn("Failed to upload cached captioner audio", err);
    toast.error(t("toast.uploadFailed"));
    throw err;
  }
  await deleteRecoveryMediaById(recoveryId).catch(() => undefined);
  useUploadRecoveryStore.getState().removePendingSession(recoveryId);
  return true;
}

export function NoteTakerDashboardPage() {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const assigned = useAssignedSessions();
  const language = i18n.language;
  const live = useLiveCaptionWork(language, (tasks, uploads) =>
    toLiveSessionRows(tasks, uploads, i18n.t("noteTaker.fallbackSessionTitle")),
  );
  // Marks rows whose kept audio was sent since: they show submitted until the list is read again.
  const [submitted, setSubmitted] = useState<ReadonlySet<string>>(() => new Set());

  const pendingIds = useUploadRecoveryStore(
    useShallow((s) =>
      s.pendingSessions
        .filter((e) => e.type === "captioner-session" && e.localSessionId)
        .map((e) => e.localSessionId as string),
    ),
  );
  const pendingUploadSessionIds = useMemo(() => new Set(pendingIds), [pendingIds]);

  const { error: assignedError } = assigned;
  const { error: liveError } = live;
  useEffect(() => {
    if (assignedError) log.warn("Failed to load note-taker sessions", assignedError);
  }, [assignedError]);
  useEffect(() => {
    if (liveError) log.warn("Failed to load live caption sessions", liveError);
  }, [liveError]);

  const liveSessions = useMemo(
    () =>
      (live.data ?? NO_ROWS).map((r) =>
        r.id !== null && submitted.has(r.id) ? { ...r, cvSubmitted: true, cvUploadFailed: false } : r,
      ),
    [live.data, submitted],
  );

  const rowsRef = useRef(liveSessions);
  rowsRef.current = liveSessions;
  const openLiveSession = useCallback(
    (id: string) => {
      const row = rowsRef.current.find((r) => r.id === id);
      if (row?.cvSubmitted) void navigate({ to: "/captioner/$sessionId/review", params: { sessionId: id } });
      else void navigate({ to: "/captioner/$sessionId", params: { sessionId: id } });
    },
    [navigate],
  );
  const retry = useCallback(
    async (id: string) => {
      // The row is submitted from now on; the lists are not loaded again.
      if (await retryCachedCaptionerUpload(id, t)) setSubmitted((ids) => new Set(ids).add(id));
    },
    [t],
  );

  return (
    <AssignedSessionsView
      sessions={assigned.data ?? NO_SESSIONS}
      loading={assigned.isPending && !assigned.isError}
      failed={assigned.isError && assigned.data === undefined}
      onRetry={() => void assigned.refetch()}
      onOpenSession={(id) => void navigate({ to: "/session/$sessionId", params: { sessionId: id } })}
      onJoinBySessionId={(id) => void navigate({ to: "/captioner/$sessionId", params: { sessionId: id } })}
      liveSessions={liveSessions}
      liveSessionsLoading={live.isPending && !live.isError}
      liveSessionsFailed={live.isError && live.data === undefined}
      onRetryLiveSessions={() => void live.refetch()}
      onOpenLiveSession={openLiveSession}
      pendingUploadSessionIds={pendingUploadSessionIds}
      onRetryUpload={retry}
    />
  );
}
