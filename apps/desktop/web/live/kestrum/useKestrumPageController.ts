// The Kestrum page's moves: the device list, choosing, preview, take-over and
// the recording lifecycle. Interface state goes to the page store.
import { useCallback, useEffect, useRef } from "react";
import { useStore } from "zustand";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { isUuid } from "@shell/lib/isUuid";
import type { KestrumStopwatchHandle } from "./KestrumStopwatch";
import { defaultSessionTitle, deviceErrorText } from "./kestrumFormat";
import {
  getKestrum,
  isKestrumBusy,
  isKestrumForbidden,
  isKestrumPermissionDenied,
  kestrumUnavailability,
  releaseKestrum,
  setKestrumDevices,
  startPreviewStream,
  type Kestrum,
} from "./kestrumsApi";
import { useKestrumPageStore } from "./kestrumPageStore";
import { useKestrumList } from "./kestrumQueries";
import { useKestrumPhase, useKestrumStore } from "./kestrumStore";
import { previewRoomSupported } from "./previewRoom";
import { useRecordingLifecycle } from "./useRecordingLifecycle";
import {
  TAKEOVER_CHECK_MS,
  TAKEOVER_WAIT_MS,
  useRecordingWatchdog,
  type KestrumWatchdogAlert,
} from "./useRecordingWatchdog";

const log = createLogger("InstructorKestrumPage");
const REFRESH_HOLD_MS = 500;
const NO_KESTRUMS: Kestrum[] = [];

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
export const ownRunning = (k: Kestrum | null): boolean => !!k && isKestrumBusy(k) && k.activeSession?.isMine === true;

export function useKestrumPageController({ sharedfolder, resume }: { sharedfolder?: string; resume?: string }) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const page = useKestrumPageStore();
  const ui = page.getState;
  const store = useKestrumStore.getState;
  const { phase, beginPreparePreview, enterPreviewing, resetToStandby } = useKestrumPhase();
  const selectedKestrumId = useKestrumStore((s) => s.selectedKestrumId);
  const recordingId = useKestrumStore((s) => s.recordingId);
  const isRecording = useKestrumStore((s) => s.isRecording);
  const streamName = useKestrumStore((s) => s.streamName);

  const { query: list, replace: replaceInList } = useKestrumList(phase === "STANDBY");
  const kestrums = list.data ?? NO_KESTRUMS;
  const kestrumsRef = useRef(kestrums);
  kestrumsRef.current = kestrums;
  const listLoaded = list.isFetched;
  const titleLocked = useRef(false);
  const resumeHandled = useRef(false);
  const resumeUnavailableShown = useRef(false);
  const stopwatchRef = useRef<KestrumStopwatchHandle>(null);
  const alive = useRef(true);
  const unsupported = !previewRoomSupported();

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    if (isUuid(sharedfolder) && sharedfolder !== ui().sharedFolderId) ui().set({ sharedFolderId: sharedfolder });
  }, [sharedfolder, ui]);
  const sharedFolderId = useStore(page, (s) => s.sharedFolderId);

  const selectedKestrum = kestrums.find((k) => k.id === selectedKestrumId) ?? null;
  const ownRunningTitle = ownRunning(selectedKestrum) ? (selectedKestrum?.activeSession?.title ?? null) : null;

  const titleFor = useCallback((k: Kestrum) => defaultSessionTitle(k, i18n.language), [i18n.language]);

  // The first read's failure is told; a later read that fails keeps the last list quietly.
  const firstReadTold = useRef(false);
  useEffect(() => {
    if (list.status === "pending") return;
    if (firstReadTold.current) {
      if (list.isError) log.debug("Background kestrum poll failed; keeping last list", list.error);
      return;
    }
    firstReadTold.current = true;
    if (!list.isError) return;
    if (isKestrumForbidden(list.error)) {
      toast.error(t("kestrum.errors.permissionDenied"));
      void navigate({ to: "/dashboard" });
      return;
    }
    log.warn("Failed to load kestrum list", list.error);
    toast.error(t("kestrum.errors.cameraListFailed"));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Acts on each settled read; the texts are read as it runs.
  }, [list.status, list.errorUpdatedAt]);

  const { refetch } = list;
  const refresh = useCallback(async () => {
    ui().set({ refreshing: true });
    try {
      const answer = await refetch();
      if (answer.isError) {
        log.warn("Failed to refresh kestrums", answer.error);
        toast.error(t("kestrum.errors.cameraListFailed"));
      }
    } finally {
      setTimeout(() => {
        if (alive.current) ui().set({ refreshing: false });
      }, REFRESH_HOLD_MS);
    }
  }, [refetch, t, ui]);

  const select = useCallback(
    (k: Kestrum) => {
      const s = useKestrumStore.getState();
      s.selectKestrum(k.id, k.hardwareId);
      s.setStreamName(titleFor(k));
    },
    [titleFor],
  );

  // The title follows the user's own running session while one is selected.
  useEffect(() => {
    if (ownRunningTitle !== null) {
      store().setStreamName(ownRunningTitle);
      titleLocked.current = true;
    } else if (titleLocked.current) {
      titleLocked.current = false;
      const k = kestrumsRef.current.find((x) => x.id === selectedKestrumId);
      if (k) store().setStreamName(titleFor(k));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- The title follows the running session and the choice only.
  }, [ownRunningTitle, selectedKestrumId]);

  // A choice that became unavailable while choosing is dropped.
  useEffect(() => {
    if (phase !== "STANDBY" || !selectedKestrum || ownRunning(selectedKestrum)) return;
    if (kestrumUnavailability(selectedKestrum) === null) return;
    store().selectKestrum(null, null);
    toast.info(t("kestrum.errors.selectedKestrumUnavailable"));
  }, [phase, selectedKestrum, store, t]);

  const startPreview = async (): Promise<boolean> => {
    const id = store().selectedKestrumId;
    if (!id) return false;
    const preparing = t("kestrum.loading.preparingPreview");
    ui().set({ previewPlaying: false, previewStatus: preparing, loadingMessage: preparing });
    beginPreparePreview();
    try {
      const credentials = await startPreviewStream(id);
      if (!alive.current) return true;
      store().setPreviewCredentials(credentials);
      const listed = kestrumsRef.current.find((k) => k.id === id);
      ui().set({
        cameraId: listed?.cameras?.find((d) => d.isActive)?.id ?? null,
        microphoneId: listed?.microphones?.find((d) => d.isActive)?.id ?? null,
      });
      enterPreviewing();
      if (unsupported) {
        // No room can play here: the page goes on as a playing preview would, with the reason shown.
        ui().set({ previewPlaying: true, previewStatus: t("kestrum.errors.previewUnsupported"), loadingMessage: "" });
      }
      return true;
    } catch (err) {
      log.warn("Failed to start preview stream", err);
      store().setPreviewCredentials(null);
      resetToStandby();
      ui().set({ loadingMessage: "" });
      if (isKestrumPermissionDenied(err)) {
        toast.error(t("kestrum.errors.devicePermission"));
        return false;
      }
      if (isKestrumForbidden(err)) {
        toast.error(t("kestrum.errors.permissionDenied"));
        void navigate({ to: "/dashboard" });
        return true;
      }
      return false;
    }
  };

  const takeover = async (): Promise<boolean> => {
    const id = store().selectedKestrumId;
    if (!id) return false;
    ui().set({ loadingMessage: t("kestrum.loading.takingOver") });
    try {
      await releaseKestrum(id);
    } catch (err) {
      log.warn("Failed to release kestrum for takeover", err);
      toast.error(t("kestrum.errors.takeoverFailed"));
      ui().set({ loadingMessage: "" });
      return false;
    }
    const deadline = Date.now() + TAKEOVER_WAIT_MS;
    let free = false;
    while (Date.now() < deadline) {
      let answer: Kestrum | null = null;
      try {
        answer = await getKestrum(id);
      } catch {
        answer = null;
      }
      if (!alive.current) return false;
      if (answer) {
        replaceInList(answer);
        if (!isKestrumBusy(answer)) {
          free = true;
          break;
        }
      }
      if (Date.now() >= deadline) break;
      await sleep(TAKEOVER_CHECK_MS);
    }
    ui().set({ loadingMessage: "" });
    if (!free) {
      toast.error(t("kestrum.errors.releaseTimeout"));
      return false;
    }
    if (store().phase === "PREVIEWING") return true;
    if (!(await startPreview())) {
      toast.error(t("kestrum.errors.previewFailed"));
      return false;
    }
    return true;
  };

  const lifecycle = useRecordingLifecycle({
    selectedKestrumId,
    recordingId,
    isRecording,
    streamName,
    sharedFolderId,
    stopwatchRef,
    restartPreview: startPreview,
    onTakeoverConfirmed: takeover,
  });

  const abandonRecording = () => {
    const s = store();
    s.setRecordingId(null);
    s.setIsRecording(false);
    stopwatchRef.current?.reset();
    s.setPreviewCredentials(null);
    resetToStandby();
    void refresh();
  };

  const onAlert = (a: KestrumWatchdogAlert) => {
    if (a.kind === "deviceError") {
      toast.error(deviceErrorText(a.deviceError, t));
      return;
    }
    if (a.kind === "preempted") {
      ui().set({
        alert: { title: t("kestrum.watchdog.preemptedTitle"), description: t("kestrum.watchdog.preempted") },
      });
    } else {
      ui().set({
        alert: {
          title: t("kestrum.watchdog.endedTitle"),
          description: a.deviceError ? deviceErrorText(a.deviceError, t) : t("kestrum.watchdog.ended"),
        },
      });
    }
    abandonRecording();
  };
  const { kestrumOffline, markSeenLive } = useRecordingWatchdog({
    kestrumId: selectedKestrumId,
    recordingId,
    onAlert,
  });

  const proceed = async () => {
    const { selectedKestrumId: id, recordingId: current } = store();
    if (!id) return;
    if (current) {
      if (!(await startPreview())) toast.error(t("kestrum.errors.previewFailed"));
      return;
    }
    let fresh: Kestrum;
    try {
      fresh = await getKestrum(id);
    } catch (err) {
      log.warn("Failed to check kestrum state before preview", err);
      toast.error(t("kestrum.errors.previewFailed"));
      return;
    }
    if (!alive.current) return;
    replaceInList(fresh);
    if (isKestrumBusy(fresh)) {
      const session = fresh.activeSession;
      if (session?.isMine && session.sessionId) {
        lifecycle.resumeOwnSession(session.sessionId, session.startedAt, fresh.status === "paused");
        markSeenLive();
        if (session.title) store().setStreamName(session.title);
        if (!(await startPreview())) toast.error(t("kestrum.errors.previewFailed"));
        return;
      }
      lifecycle.setPreemptConfirmOpen(true);
      return;
    }
    if (!(await startPreview())) toast.error(t("kestrum.errors.previewFailed"));
  };

  // The dashboard banner's link back to a running recording.
  useEffect(() => {
    if (resumeHandled.current) return;
    if (!isUuid(resume) || phase !== "STANDBY" || recordingId) return;
    const k = kestrums.find((x) => x.id === resume);
    if (!k) {
      if (listLoaded && !resumeUnavailableShown.current) {
        resumeUnavailableShown.current = true;
        toast.info(t("kestrum.errors.resumeUnavailable"));
      }
      return;
    }
    if (selectedKestrumId !== k.id) {
      select(k);
      return;
    }
    resumeHandled.current = true;
    void proceed();
    void navigate({
      to: "/instructorkestrum",
      search: sharedfolder === undefined ? {} : { sharedfolder },
      replace: true,
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Acts on the listed inputs only; proceed reads the store when it runs.
  }, [kestrums, selectedKestrumId, phase, recordingId, listLoaded, resume, sharedfolder]);

  const changeDevice = (kind: "camera" | "mic", id: string) => {
    const kestrumId = store().selectedKestrumId;
    if (!kestrumId) return;
    ui().set(kind === "camera" ? { cameraId: id } : { microphoneId: id });
    setKestrumDevices(kestrumId, kind === "camera" ? { camera: id } : { mic: id }).catch((err: unknown) => {
      log.warn(
        kind === "camera" ? "Failed to set active camera device" : "Failed to set active microphone device",
        err,
      );
      toast.error(t("kestrum.errors.deviceUpdateFailed"));
    });
  };

  const goHome = () => {
    lifecycle.setShowProcessingDialog(false);
    void navigate({ to: "/dashboard" });
  };

  return {
    phase,
    kestrums,
    selectedKestrum,
    ownRunningTitle,
    kestrumOffline,
    unsupported,
    stopwatchRef,
    lifecycle,
    actions: {
      refresh: () => void refresh(),
      proceed: () => void proceed(),
      select,
      changeDevice,
      goHome,
      back: () => void navigate({ to: "/dashboard" }),
    },
  };
}

export type KestrumPageController = ReturnType<typeof useKestrumPageController>;
