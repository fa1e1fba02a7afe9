// The note-takers' home: their assigned sessions and live captioning sessions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useShallow } from "zustand/react/shallow";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { listCaptionerAssignments, listNoteTakerSessions, listSessions } from "../../data/sessions/sessionsApi";
import { type NoteTakerSession } from "../../data/sessions/types";
import { deleteRecoveryMediaById, readRecoveryMediaById } from "../../data/recovery/recoveryMedia";
import { uploadCaptionerAudio } from "../../data/uploads/multipartUpload";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { toLiveSessionRows, type LiveSessionRow } from "./noteTakerModel";
import { AssignedSessionsView } from "./AssignedSessionsView";

const log = createLogger("NoteTakerDashboardPage");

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
  const [sessions, setSessions] = useState<NoteTakerSession[]>([]);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [liveSessions, setLiveSessions] = useState<LiveSessionRow[]>([]);
  const [liveLoading, setLiveLoading] = useState(true);
  const [liveFailed, setLiveFailed] = useState(false);
  const [liveAttempt, setLiveAttempt] = useState(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);

  const pendingIds = useUploadRecoveryStore(
    useShallow((s) =>
      s.pendingSessions
        .filter((e) => e.type === "captioner-session" && e.localSessionId)
        .map((e) => e.localSessionId as string),
    ),
  );
  const pendingUploadSessionIds = useMemo(() => new Set(pendingIds), [pendingIds]);

  useEffect(() => {
    let current = true;
    listNoteTakerSessions()
      .then((list) => current && setSessions(list))
      .catch((err) => {
        log.warn("Failed to load note-taker sessions", err);
        if (current) setFailed(true);
      })
      .finally(() => current && setLoading(false));
    return () => void (current = false);
  }, [attempt]);

  // Again on a change of language: the fallback title is resolved here.
  const language = i18n.language;
  useEffect(() => {
    let current = true;
    const fallbackTitle = i18n.t("noteTaker.fallbackSessionTitle");
    Promise.all([listCaptionerAssignments(), listSessions().catch(() => [])])
      .then(([tasks, own]) => {
        if (!current) return;
        setLiveSessions(toLiveSessionRows(tasks, new Map(own.map((s) => [s.localId, s.uploads])), fallbackTitle));
      })
      .catch((err) => {
        log.warn("Failed to load live caption sessions", err);
        if (current) setLiveFailed(true);
      })
      .finally(() => current && setLiveLoading(false));
    return () => void (current = false);
  }, [i18n, language, liveAttempt]);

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
      if (await retryCachedCaptionerUpload(id, t))
        setLiveSessions((rows) =>
          rows.map((r) => (r.id === id ? { ...r, cvSubmitted: true, cvUploadFailed: false } : r)),
        );
    },
    [t],
  );

  return (
    <AssignedSessionsView
      sessions={sessions}
      loading={loading}
      failed={failed}
      onRetry={() => {
        setLoading(true);
        setFailed(false);
        setAttempt((n) => n + 1);
      }}
      onOpenSession={(id) => void navigate({ to: "/session/$sessionId", params: { sessionId: id } })}
      onJoinBySessionId={(id) => void navigate({ to: "/captioner/$sessionId", params: { sessionId: id } })}
      liveSessions={liveSessions}
      liveSessionsLoading={liveLoading}
      liveSessionsFailed={liveFailed}
      onRetryLiveSessions={() => {
        setLiveLoading(true);
        setLiveFailed(false);
        setLiveAttempt((n) => n + 1);
      }}
      onOpenLiveSession={openLiveSession}
      pendingUploadSessionIds={pendingUploadSessionIds}
      onRetryUpload={retry}
    />
  );
}
