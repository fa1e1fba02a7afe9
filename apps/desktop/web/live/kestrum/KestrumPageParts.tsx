// The parts of the Kestrum page; each reads what it shows from the page store.
import { AlertTriangleIcon, ArrowLeftIcon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { Spinner } from "@shell/ui/spinner";
import { MAX_RECORDING_SECONDS } from "../../media/recorder/limits";
import { KestrumProcessingDialog, KestrumRecordingConfirm, PreemptKestrumDialog } from "./KestrumDialogs";
import { KestrumDevicePickers } from "./KestrumDevicePickers";
import { KestrumLivePreview } from "./KestrumLivePreview";
import { KestrumStandbyCard } from "./KestrumStandbyCard";
import { KestrumRecordingControls } from "./KestrumStopwatch";
import { useKestrumPage, useKestrumPageStore } from "./kestrumPageStore";
import { useKestrumStore } from "./kestrumStore";
import type { KestrumPageController } from "./useKestrumPageController";

const log = createLogger("InstructorKestrumPage");

interface PartProps {
  page: KestrumPageController;
}

export function KestrumBackBar({ page }: PartProps) {
  const { t } = useTranslation();
  return (
    <div className="px-6 pt-4">
      <Button variant="ghost" onClick={page.actions.back}>
        <ArrowLeftIcon aria-hidden="true" />
        {t("common.back")}
      </Button>
    </div>
  );
}

export function KestrumControlsPart({ page }: PartProps) {
  const recordingId = useKestrumStore((s) => s.recordingId);
  const isRecording = useKestrumStore((s) => s.isRecording);
  const { lifecycle } = page;
  return (
    <KestrumRecordingControls
      hasRecording={recordingId !== null}
      isRecording={isRecording}
      busy={lifecycle.recordingToggleBusy}
      maxTimeReached={lifecycle.maxTimeReached}
      maxSeconds={MAX_RECORDING_SECONDS}
      stopwatchRef={page.stopwatchRef}
      onMaxTimeReached={lifecycle.handleMaxTimeReached}
      onTogglePause={lifecycle.handlePauseToggle}
      onDelete={lifecycle.handleDiscard}
    />
  );
}

export function KestrumStandbyPart({ page }: PartProps) {
  const refreshing = useKestrumPage((s) => s.refreshing);
  const selectedKestrumId = useKestrumStore((s) => s.selectedKestrumId);
  const streamName = useKestrumStore((s) => s.streamName);
  return (
    <KestrumStandbyCard
      kestrums={page.kestrums}
      refreshDisabled={refreshing}
      selectedKestrumId={selectedKestrumId}
      selectedKestrum={page.selectedKestrum}
      streamName={streamName}
      streamNameLocked={page.ownRunningTitle !== null}
      onRefresh={page.actions.refresh}
      onProceed={page.actions.proceed}
      onSelectKestrum={page.actions.select}
      onStreamNameChange={(name) => useKestrumStore.getState().setStreamName(name)}
    />
  );
}

export function KestrumPreparingPart() {
  const loadingMessage = useKestrumPage((s) => s.loadingMessage);
  return (
    <div role="status" aria-live="polite" className="flex items-center gap-3 py-16 text-muted-foreground">
      <Spinner className="size-5" />
      <span>{loadingMessage}</span>
    </div>
  );
}

function PreviewStatus({ unsupported }: { unsupported: boolean }) {
  const previewStatus = useKestrumPage((s) => s.previewStatus);
  const previewPlaying = useKestrumPage((s) => s.previewPlaying);
  if (unsupported)
    return (
      <p role="status" aria-live="polite" className="text-center text-sm text-muted-foreground">
        {previewStatus}
      </p>
    );
  if (previewPlaying) return null;
  return (
    <div
      role="status"
      aria-live="polite"
      className="flex items-center justify-center gap-3 text-sm text-muted-foreground"
    >
      <Spinner className="size-4" />
      <span>{previewStatus}</span>
    </div>
  );
}

export function KestrumPreviewPart({ page }: PartProps) {
  const { t } = useTranslation();
  const store = useKestrumPageStore();
  const previewPlaying = useKestrumPage((s) => s.previewPlaying);
  const cameraId = useKestrumPage((s) => s.cameraId);
  const microphoneId = useKestrumPage((s) => s.microphoneId);
  const previewCredentials = useKestrumStore((s) => s.previewCredentials);
  const recordingId = useKestrumStore((s) => s.recordingId);
  const streamName = useKestrumStore((s) => s.streamName);
  const muted = useKestrumStore((s) => s.muted);
  const { selectedKestrum, lifecycle, actions } = page;
  if (!previewCredentials) return null;
  return (
    <section className="flex w-full max-w-3xl flex-col gap-4" aria-labelledby="kestrum-preview-heading">
      <h1 id="kestrum-preview-heading" className="text-center text-2xl font-bold">
        {selectedKestrum?.name ?? streamName}
      </h1>
      {page.kestrumOffline && (
        <div
          role="status"
          aria-live="polite"
          className="flex items-start gap-3 rounded-xl border border-status-warning-border bg-status-warning-subtle p-4 text-sm text-status-warning-foreground"
        >
          <AlertTriangleIcon aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
          <p>{t("kestrum.watchdog.offline")}</p>
        </div>
      )}
      <PreviewStatus unsupported={page.unsupported} />
      <div hidden={!previewPlaying} className="flex flex-col items-center gap-6">
        <KestrumLivePreview
          livekitUrl={previewCredentials.livekitUrl}
          viewerToken={previewCredentials.viewerToken}
          cameraName={selectedKestrum?.name ?? null}
          muted={muted}
          onToggleMute={() => useKestrumStore.getState().toggleMuted()}
          onPlaying={() => store.getState().set({ previewPlaying: true, previewStatus: "", loadingMessage: "" })}
          onEnded={() => log.debug("LiveKit preview ended")}
          onError={(message) => {
            log.warn("LiveKit preview error", message);
            store.getState().set({ previewStatus: t("kestrum.errors.previewConnect") });
          }}
        >
          <KestrumDevicePickers
            kestrum={selectedKestrum}
            selectedCameraDeviceId={cameraId}
            selectedMicrophoneDeviceId={microphoneId}
            disabled={recordingId !== null}
            onCameraChange={(id) => actions.changeDevice("camera", id)}
            onMicrophoneChange={(id) => actions.changeDevice("mic", id)}
          />
        </KestrumLivePreview>
        <Button
          size="lg"
          className="min-w-56"
          variant={recordingId ? "destructive" : "default"}
          disabled={lifecycle.recordingToggleBusy}
          onClick={lifecycle.handleToggleRecording}
        >
          {t(recordingId ? "kestrum.actions.stopRecording" : "kestrum.actions.startRecording")}
        </Button>
      </div>
    </section>
  );
}

export function KestrumPageDialogs({ page }: PartProps) {
  const { t } = useTranslation();
  const store = useKestrumPageStore();
  const alert = useKestrumPage((s) => s.alert);
  const { lifecycle, selectedKestrum } = page;
  const busy = lifecycle.recordingToggleBusy;
  const dismissAlert = () => store.getState().set({ alert: null });
  return (
    <>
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
          if (!open) dismissAlert();
        }}
        title={alert?.title ?? ""}
        description={alert?.description}
        confirmLabel={t("common.ok")}
        cancelLabel={t("common.cancel")}
        onConfirm={dismissAlert}
      />
      <KestrumProcessingDialog
        open={lifecycle.showProcessingDialog}
        onOpenChange={lifecycle.setShowProcessingDialog}
        onGoHome={page.actions.goHome}
      />
    </>
  );
}
