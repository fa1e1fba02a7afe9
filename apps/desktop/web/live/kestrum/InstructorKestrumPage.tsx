// The instructor's page for recording a class on one of the organisation's Kestrum devices.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { AlertTriangleIcon, ArrowLeftIcon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { Spinner } from "@shell/ui/spinner";
import { isUuid } from "@shell/lib/isUuid";
import { MAX_RECORDING_SECONDS } from "../../media/recorder/limits";
import { KestrumProcessingDialog, KestrumRecordingConfirm, PreemptKestrumDialog } from "./KestrumDialogs";
import { KestrumDevicePickers } from "./KestrumDevicePickers";
import { KestrumLivePreview, KestrumPhaseStatus } from "./KestrumLivePreview";
import { KestrumStandbyCard } from "./KestrumStandbyCard";
import { KestrumRecordingControls, type KestrumStopwatchHandle } from "./KestrumStopwatch";
import { defaultSessionTitle, deviceErrorText } from "./kestrumFormat";
import {
  getKestrum,
  isKestrumBusy,
  isKestrumForbidden,
  isKestrumPermissionDenied,
  kestrumUnavailability,
  listOrganisationKestrums,
  releaseKestrum,
  setKestrumDevices,
  startPreviewStream,
  type Kestrum,
} from "./kestrumsApi";
import { useKestrumPhase, useKestrumStore } from "./kestrumStore";
import { previewRoomSupported } from "./previewRoom";
import { useRecordingLifecycle } from "./useRecordingLifecycle";
import {
  STANDBY_POLL_MS,
  TAKEOVER_CHECK_MS,
  TAKEOVER_WAIT_MS,
  useRecordingWatchdog,
  type KestrumWatchdogAlert,
} from "./useRecordingWatchdog";

const log = createLogger("InstructorKestrumPage");
const REFRESH_HOLD_MS = 500;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const ownRunning = (k: Kestrum | null): boolean => !!k && isKestrumBusy(k) && k.activeSession?.isMine === true;

export interface InstructorKestrumPageProps {
  sharedfolder?: string;
  resume?: string;
}

export function InstructorKestrumPage({ sharedfolder, resume }: InstructorKestrumPageProps) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  // Every visit starts from the initial state; a running recording is found again from the service.
  useState(() => useKestrumStore.getState().reset());
  const store = useKestrumStore.getState;
  const { phase, beginPreparePreview, enterPreviewing, resetToStandby } = useKestrumPhase();
  const selectedKestrumId = useKestrumStore((s) => s.selectedKestrumId);
  const previewCredentials = useKestrumStore((s) => s.previewCredentials);
  const recordingId = useKestrumStore((s) => s.recordingId);
  const isRecording = useKestrumStore((s) => s.isRecording);
  const streamName = useKestrumStore((s) => s.streamName);
  const muted = useKestrumStore((s) => s.muted);

  const [kestrums, setKestrums] = useState<Kestrum[]>([]);
  const kestrumsRef = useRef(kestrums);
  kestrumsRef.current = kestrums;
  const [listLoaded, setListLoaded] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [loadingMessage, setLoadingMessage] = useState("");
  const [previewPlaying, setPreviewPlaying] = useState(false);
  const [previewStatus, setPreviewStatus] = useState("");
  const [cameraId, setCameraId] = useState<string | null>(null);
  const [microphoneId, setMicrophoneId] = useState<string | null>(null);
  const [sharedFolderId, setSharedFolderId] = useState<string | null>(() =>
    isUuid(sharedfolder) ? sharedfolder : null,
  );
  const [titleLocked, setTitleLocked] = useState(false);
  const [alert, setAlert] = useState<{ title: string; description: string } | null>(null);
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

  if (isUuid(sharedfolder) && sharedfolder !== sharedFolderId) setSharedFolderId(sharedfolder);

  const selectedKestrum = kestrums.find((k) => k.id === selectedKestrumId) ?? null;
  const ownRunningTitle = ownRunning(selectedKestrum) ? (selectedKestrum?.activeSession?.title ?? null) : null;

  const titleFor = useCallback((k: Kestrum) => defaultSessionTitle(k, i18n.language), [i18n.language]);

  const replaceInList = (fresh: Kestrum) => setKestrums((list) => list.map((k) => (k.id === fresh.id ? fresh : k)));

  // First load.
  useEffect(() => {
    let cancelled = false;
    listOrganisationKestrums()
      .then(
        (list) => {
          if (!cancelled) setKestrums(list);
        },
        (err: unknown) => {
          if (cancelled) return;
          if (isKestrumForbidden(err)) {
            toast.error(t("kestrum.errors.permissionDenied"));
            void navigate({ to: "/dashboard" });
            return;
          }
          log.warn("Failed to load kestrum list", err);
          toast.error(t("kestrum.errors.cameraListFailed"));
        },
      )
      .finally(() => {
        if (!cancelled) setListLoaded(true);
      });
    return () => {
      cancelled = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Once per visit.
  }, []);

  const refresh = useCallback(async () => {
    setRefreshing(true);
    try {
      const list = await listOrganisationKestrums();
      if (alive.current) setKestrums(list);
    } catch (err) {
      log.warn("Failed to refresh kestrums", err);
      toast.error(t("kestrum.errors.cameraListFailed"));
    } finally {
      setTimeout(() => {
        if (alive.current) setRefreshing(false);
      }, REFRESH_HOLD_MS);
    }
  }, [t]);

  // Standby polling while visible.
  useEffect(() => {
    if (phase !== "STANDBY") return;
    let cancelled = false;
    const poll = () => {
      if (document.visibilityState === "hidden") return;
      listOrganisationKestrums().then(
        (list) => {
          if (!cancelled) setKestrums(list);
        },
        (err: unknown) => {
          if (!cancelled) log.debug("Background kestrum poll failed; keeping last list", err);
        },
      );
    };
    const timer = setInterval(poll, STANDBY_POLL_MS);
    const onVisibility = () => {
      if (document.visibilityState === "visible") poll();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      cancelled = true;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [phase]);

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
      setTitleLocked(true);
    } else if (titleLocked) {
      setTitleLocked(false);
      const k = kestrumsRef.current.find((x) => x.id === selectedKestrumId);
      if (k) store().setStreamName(titleFor(k));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- The lock flag is this effect's own memory, not a trigger.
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
    setPreviewPlaying(false);
    const preparing = t("kestrum.loading.preparingPreview");
    setPreviewStatus(preparing);
    setLoadingMessage(preparing);
    beginPreparePreview();
    try {
      const credentials = await startPreviewStream(id);
      if (!alive.current) return true;
      store().setPreviewCredentials(credentials);
      const listed = kestrumsRef.current.find((k) => k.id === id);
      setCameraId(listed?.cameras?.find((d) => d.isActive)?.id ?? null);
      setMicrophoneId(listed?.microphones?.find((d) => d.isActive)?.id ?? null);
      enterPreviewing();
      if (unsupported) {
        // No room can play here: the page goes on as a playing preview would, with the reason shown.
        setPreviewPlaying(true);
        setPreviewStatus(t("kestrum.errors.previewUnsupported"));
        setLoadingMessage("");
      }
      return true;
    } catch (err) {
      log.warn("Failed to start preview stream", err);
      store().setPreviewCredentials(null);
      resetToStandby();
      setLoadingMessage("");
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
    setLoadingMessage(t("kestrum.loading.takingOver"));
    try {
      await releaseKestrum(id);
    } catch (err) {
      log.warn("Failed to release kestrum for takeover", err);
      toast.error(t("kestrum.errors.takeoverFailed"));
      setLoadingMessage("");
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
    setLoadingMessage("");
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
      setAlert({ title: t("kestrum.watchdog.preemptedTitle"), description: t("kestrum.watchdog.preempted") });
    } else {
      setAlert({
        title: t("kestrum.watchdog.endedTitle"),
        description: a.deviceError ? deviceErrorText(a.deviceError, t) : t("kestrum.watchdog.ended"),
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
    if (kind === "camera") setCameraId(id);
    else setMicrophoneId(id);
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

  const busy = lifecycle.recordingToggleBusy;
  return (
    <div className="flex min-h-full w-full flex-col">
      <KestrumPhaseStatus phase={phase} loadingMessage={loadingMessage} />
      {phase === "STANDBY" && !recordingId && (
        <div className="px-6 pt-4">
          <Button variant="ghost" onClick={() => void navigate({ to: "/dashboard" })}>
            <ArrowLeftIcon aria-hidden="true" />
            {t("common.back")}
          </Button>
        </div>
      )}
      {/* Always in place, so the stopwatch counts through every phase. */}
      <div hidden={phase !== "PREVIEWING"}>
        <KestrumRecordingControls
          hasRecording={recordingId !== null}
          isRecording={isRecording}
          busy={busy}
          maxTimeReached={lifecycle.maxTimeReached}
          maxSeconds={MAX_RECORDING_SECONDS}
          stopwatchRef={stopwatchRef}
          onMaxTimeReached={lifecycle.handleMaxTimeReached}
          onTogglePause={lifecycle.handlePauseToggle}
          onDelete={lifecycle.handleDiscard}
        />
      </div>
      <div className="flex flex-1 flex-col items-center px-6 py-8">
        {phase === "STANDBY" && (
          <KestrumStandbyCard
            kestrums={kestrums}
            refreshDisabled={refreshing}
            selectedKestrumId={selectedKestrumId}
            selectedKestrum={selectedKestrum}
            streamName={streamName}
            streamNameLocked={ownRunningTitle !== null}
            onRefresh={() => void refresh()}
            onProceed={() => void proceed()}
            onSelectKestrum={select}
            onStreamNameChange={(name) => store().setStreamName(name)}
          />
        )}
        {phase === "PREPARE_PREVIEW" && (
          <div role="status" aria-live="polite" className="flex items-center gap-3 py-16 text-muted-foreground">
            <Spinner className="size-5" />
            <span>{loadingMessage}</span>
          </div>
        )}
        {phase === "PREVIEWING" && previewCredentials && (
          <section className="flex w-full max-w-3xl flex-col gap-4" aria-labelledby="kestrum-preview-heading">
            <h1 id="kestrum-preview-heading" className="text-center text-2xl font-bold">
              {selectedKestrum?.name ?? streamName}
            </h1>
            {kestrumOffline && (
              <div
                role="status"
                aria-live="polite"
                className="flex items-start gap-3 rounded-xl border border-status-warning-border bg-status-warning-subtle p-4 text-sm text-status-warning-foreground"
              >
                <AlertTriangleIcon aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
                <p>{t("kestrum.watchdog.offline")}</p>
              </div>
            )}
            {unsupported ? (
              <p role="status" aria-live="polite" className="text-center text-sm text-muted-foreground">
                {previewStatus}
              </p>
            ) : (
              !previewPlaying && (
                <div
                  role="status"
                  aria-live="polite"
                  className="flex items-center justify-center gap-3 text-sm text-muted-foreground"
                >
                  <Spinner className="size-4" />
                  <span>{previewStatus}</span>
                </div>
              )
            )}
            <div hidden={!previewPlaying} className="flex flex-col items-center gap-6">
              <KestrumLivePreview
                livekitUrl={previewCredentials.livekitUrl}
                viewerToken={previewCredentials.viewerToken}
                cameraName={selectedKestrum?.name ?? null}
                muted={muted}
                onToggleMute={() => store().toggleMuted()}
                onPlaying={() => {
                  setPreviewPlaying(true);
                  setPreviewStatus("");
                  setLoadingMessage("");
                }}
                onEnded={() => log.debug("LiveKit preview ended")}
                onError={(message) => {
                  log.warn("LiveKit preview error", message);
                  setPreviewStatus(t("kestrum.errors.previewConnect"));
                }}
              >
                <KestrumDevicePickers
                  kestrum={selectedKestrum}
                  selectedCameraDeviceId={cameraId}
                  selectedMicrophoneDeviceId={microphoneId}
                  disabled={recordingId !== null}
                  onCameraChange={(id) => changeDevice("camera", id)}
                  onMicrophoneChange={(id) => changeDevice("mic", id)}
                />
              </KestrumLivePreview>
              <Button
                size="lg"
                className="min-w-56"
                variant={recordingId ? "destructive" : "default"}
                disabled={busy}
                onClick={lifecycle.handleToggleRecording}
              >
                {t(recordingId ? "kestrum.actions.stopRecording" : "kestrum.actions.startRecording")}
              </Button>
            </div>
          </section>
        )}
      </div>
      <KestrumRecordingConfirm
        kind="end"
        open={lifecycle.endSessionConfirmOpen}
        onOpenChange={lifecycle.setEndSessionConfirmOpen}
        loading={busy}
        onConfirm={lifecycle.handleConfirmEndSession}
      />
      <KestrumRecordingConfirm
        kind="discard"
        open={lifecycle.discardConfirmOpen}
        onOpenChange={lifecycle.setDiscardConfirmOpen}
        loading={busy}
        onConfirm={lifecycle.handleConfirmDiscard}
      />
      <PreemptKestrumDialog
        open={lifecycle.preemptConfirmOpen}
        onOpenChange={lifecycle.setPreemptConfirmOpen}
        kestrumName={selectedKestrum?.name ?? null}
        recordingStartedAt={selectedKestrum?.recordingStartedAt ?? null}
        loading={busy}
        onConfirm={lifecycle.handleConfirmPreempt}
      />
      <ConfirmDialog
        open={alert !== null}
        onOpenChange={(open) => {
          if (!open) setAlert(null);
        }}
        title={alert?.title ?? ""}
        description={alert?.description}
        confirmLabel={t("common.ok")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => setAlert(null)}
      />
      <KestrumProcessingDialog
        open={lifecycle.showProcessingDialog}
        onOpenChange={lifecycle.setShowProcessingDialog}
        onGoHome={goHome}
      />
    </div>
  );
}
