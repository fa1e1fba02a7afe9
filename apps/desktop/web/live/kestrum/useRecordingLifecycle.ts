// The recording actions of the instructor Kestrum page: each is one request on
// the session the Kestrum records; the store and the stopwatch follow.
import { useCallback, useRef, useState, type RefObject } from "react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useKestrumStore } from "./kestrumStore";
import {
  discardKestrumRecording,
  isKestrumConflict,
  isKestrumPermissionDenied,
  pauseKestrumRecording,
  resumeKestrumRecording,
  startKestrumRecording,
  stopKestrumRecording,
} from "./kestrumsApi";
import type { KestrumStopwatchHandle } from "./KestrumStopwatch";

const log = createLogger("useRecordingLifecycle");

export interface RecordingLifecycleInput {
  selectedKestrumId: string | null;
  recordingId: string | null;
  isRecording: boolean;
  streamName: string;
  sharedFolderId: string | null;
  stopwatchRef: RefObject<KestrumStopwatchHandle | null>;
  restartPreview: () => Promise<boolean>;
  onTakeoverConfirmed: () => Promise<boolean>;
}

/** Elapsed time as HH:MM:SS, read as a time of day after midnight UTC. */
export const formatClockTime = (ms: number): string => new Date(Math.max(0, ms)).toISOString().slice(11, 19);

export function useRecordingLifecycle(input: RecordingLifecycleInput) {
  const { t } = useTranslation();
  const [recordingToggleBusy, setBusyState] = useState(false);
  const [maxTimeReached, setMaxTimeReached] = useState(false);
  const [endSessionConfirmOpen, setEndSessionConfirmOpen] = useState(false);
  const [discardConfirmOpen, setDiscardConfirmOpen] = useState(false);
  const [preemptConfirmOpen, setPreemptConfirmOpen] = useState(false);
  const [showProcessingDialog, setShowProcessingDialog] = useState(false);
  // The busy flag is read synchronously by the next action, before a render.
  const busy = useRef(false);
  const setBusy = (value: boolean) => {
    busy.current = value;
    setBusyState(value);
  };
  const latest = useRef(input);
  latest.current = input;
  const maxReached = useRef(false);
  const setMax = (value: boolean) => {
    maxReached.current = value;
    setMaxTimeReached(value);
  };
  const store = () => useKestrumStore.getState();

  const start = async (): Promise<boolean> => {
    const { selectedKestrumId, streamName, sharedFolderId, stopwatchRef } = latest.current;
    if (!selectedKestrumId) return false;
    setBusy(true);
    try {
      const sessionId = await startKestrumRecording({
        kestrumId: selectedKestrumId,
        title: streamName,
        folderId: sharedFolderId,
      });
      store().setRecordingId(sessionId);
      store().setIsRecording(true);
      setMax(false);
      stopwatchRef.current?.start();
      return true;
    } catch (err) {
      if (isKestrumPermissionDenied(err)) toast.error(t("kestrum.errors.devicePermission"));
      else if (isKestrumConflict(err)) setPreemptConfirmOpen(true);
      else {
        log.warn("Failed to start kestrum recording", err);
        toast.error(t("kestrum.errors.recordingStartFailed"));
      }
      return false;
    } finally {
      setBusy(false);
    }
  };

  const handleToggleRecording = () => {
    const { selectedKestrumId, recordingId } = latest.current;
    if (!selectedKestrumId || busy.current) return;
    if (recordingId) setEndSessionConfirmOpen(true);
    else void start();
  };

  const handleConfirmEndSession = async () => {
    const { selectedKestrumId, recordingId, stopwatchRef } = latest.current;
    if (!selectedKestrumId || !recordingId) return;
    setBusy(true);
    let ok = false;
    try {
      await stopKestrumRecording(recordingId, selectedKestrumId);
      store().setRecordingId(null);
      store().setIsRecording(false);
      setMax(false);
      stopwatchRef.current?.reset();
      ok = true;
    } catch (err) {
      log.warn("Failed to end session", err);
      toast.error(t("kestrum.errors.recordingStopFailed"));
    }
    setEndSessionConfirmOpen(false);
    if (ok) setShowProcessingDialog(true);
    setBusy(false);
  };

  const handlePauseToggle = async () => {
    const { selectedKestrumId, recordingId, isRecording, stopwatchRef } = latest.current;
    if (!recordingId || !selectedKestrumId || busy.current) return;
    if (!isRecording && maxReached.current) {
      toast.error(t("kestrum.errors.maxTimeReachedResumeBlocked"));
      return;
    }
    setBusy(true);
    try {
      if (isRecording) {
        await pauseKestrumRecording(recordingId, selectedKestrumId);
        store().setIsRecording(false);
        stopwatchRef.current?.stop();
      } else {
        await resumeKestrumRecording(recordingId, selectedKestrumId);
        store().setIsRecording(true);
        stopwatchRef.current?.start();
      }
    } catch (err) {
      log.warn("Failed to toggle pause", err);
      toast.error(t("kestrum.errors.recordingPauseFailed"));
    } finally {
      setBusy(false);
    }
  };

  const handleDiscard = () => {
    const { selectedKestrumId, recordingId } = latest.current;
    if (recordingId && selectedKestrumId) setDiscardConfirmOpen(true);
  };

  const handleConfirmDiscard = async () => {
    const { selectedKestrumId, recordingId, stopwatchRef, restartPreview } = latest.current;
    if (!selectedKestrumId || !recordingId) return;
    setBusy(true);
    try {
      try {
        await discardKestrumRecording(recordingId, selectedKestrumId);
      } catch (err) {
        log.warn("Failed to discard recording", err);
        toast.error(t("kestrum.errors.recordingDiscardFailed"));
        return;
      }
      store().setRecordingId(null);
      store().setIsRecording(false);
      setMax(false);
      stopwatchRef.current?.reset();
      setDiscardConfirmOpen(false);
      if (!(await restartPreview())) toast.error(t("kestrum.errors.discardRestartFailed"));
    } finally {
      setBusy(false);
    }
  };

  const resumeOwnSession = useCallback((sessionId: string, startedAt: string | null, paused: boolean) => {
    const s = useKestrumStore.getState();
    s.setRecordingId(sessionId);
    s.setIsRecording(!paused);
    maxReached.current = false;
    setMaxTimeReached(false);
    const at = startedAt ? Date.parse(startedAt) : NaN;
    const elapsed = Number.isNaN(at) ? 0 : Math.max(0, Date.now() - at);
    latest.current.stopwatchRef.current?.restore(elapsed, !paused);
  }, []);

  const handleConfirmPreempt = async () => {
    setBusy(true);
    try {
      if (await latest.current.onTakeoverConfirmed()) setPreemptConfirmOpen(false);
    } catch (err) {
      log.warn("Failed to take over kestrum", err);
    } finally {
      setBusy(false);
    }
  };

  const handleMaxTimeReached = (elapsedMs: number) => {
    toast.error(t("kestrum.errors.maxTimeReached", { time: formatClockTime(elapsedMs) }));
    setMax(true);
    if (latest.current.isRecording) void handlePauseToggle();
  };

  return {
    resumeOwnSession,
    recordingToggleBusy,
    maxTimeReached,
    endSessionConfirmOpen,
    setEndSessionConfirmOpen,
    discardConfirmOpen,
    setDiscardConfirmOpen,
    preemptConfirmOpen,
    setPreemptConfirmOpen,
    showProcessingDialog,
    setShowProcessingDialog,
    handleToggleRecording,
    handleConfirmEndSession: () => void handleConfirmEndSession(),
    handlePauseToggle: () => void handlePauseToggle(),
    handleDiscard,
    handleConfirmDiscard: () => void handleConfirmDiscard(),
    handleConfirmPreempt: () => void handleConfirmPreempt(),
    handleMaxTimeReached,
  };
}
