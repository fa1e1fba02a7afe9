// What the captioner screen puts over its layout: the leave confirmation,
// the end-of-session dialog, the upload overlay and the transcript formats.
// They hold no state; the page decides when each shows and does the work.
import {
  AlertCircleIcon,
  ArrowLeftIcon,
  CloudOffIcon,
  DownloadIcon,
  FileTextIcon,
  MicIcon,
  RotateCwIcon,
  UploadIcon,
} from "lucide-react";
import type { TFunction } from "i18next";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Spinner } from "@shell/ui/spinner";

export interface UploadProgress {
  current: number;
  total: number;
}

export function TranscriptFormatButtons({ onPdf, onDocx }: { onPdf: () => void; onDocx: () => void }) {
  return (
    <div className="flex flex-col gap-1">
      <Button variant="ghost" className="w-full justify-start" onClick={onPdf}>
        <FileTextIcon aria-hidden className="size-4" />
        PDF
      </Button>
      <Button variant="ghost" className="w-full justify-start" onClick={onDocx}>
        <FileTextIcon aria-hidden className="size-4" />
        Word (.docx)
      </Button>
    </div>
  );
}

/** "Download transcript" and its popover of formats; choosing one leaves it open. */
export function DownloadTranscriptButton({
  onPdf,
  onDocx,
  side = "top",
  align = "center",
  className,
}: {
  onPdf: () => void;
  onDocx: () => void;
  side?: "top" | "bottom";
  align?: "start" | "center" | "end";
  className?: string;
}) {
  const { t } = useTranslation();
  return (
    <Popover>
      <PopoverTrigger>
        <Button variant="outline" size="lg" className={className ?? "w-full"}>
          <DownloadIcon aria-hidden className="size-4" />
          {t("captioner.downloadTranscript")}
        </Button>
      </PopoverTrigger>
      <PopoverContent side={side} align={align} className="w-56 p-1">
        <TranscriptFormatButtons onPdf={onPdf} onDocx={onDocx} />
      </PopoverContent>
    </Popover>
  );
}

/** Why leaving is held: a running recording, or captions the server does not have yet. */
export type LeaveReason = "recording" | "unsynced";

export function LeaveSessionDialog({
  open,
  reason = "recording",
  onProceed,
  onCancel,
}: {
  open: boolean;
  reason?: LeaveReason;
  onProceed: () => void;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const unsynced = reason === "unsynced";
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) onCancel();
      }}
      title={unsynced ? t("captioner.leaveUnsyncedTitle") : t("captioner.leaveSessionTitle")}
      description={unsynced ? t("captioner.leaveUnsyncedBody") : t("captioner.leaveSessionBody")}
      cancelLabel={t("captioner.stay")}
      confirmLabel={t("captioner.leaveAnyway")}
      confirmVariant="destructive"
      onConfirm={onProceed}
    />
  );
}

export interface EndSessionDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  isSessionActive: boolean;
  onSubmit: () => void;
  onDownloadPdf: () => void;
  onDownloadDocx: () => void;
}

export function EndSessionDialog({
  open,
  onOpenChange,
  isSessionActive,
  onSubmit,
  onDownloadPdf,
  onDownloadDocx,
}: EndSessionDialogProps) {
  const { t } = useTranslation();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent showCloseButton className="max-w-md">
        <DialogHeader>
          <DialogTitle>{t("captioner.endSessionTitle")}</DialogTitle>
          <DialogDescription>
            {isSessionActive ? t("captioner.endSessionBodyActive") : t("captioner.endSessionBodyDone")}
          </DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-2">
          {isSessionActive && (
            <Button size="lg" className="w-full" onClick={onSubmit}>
              <UploadIcon aria-hidden className="size-4" />
              {t("captioner.submitRecording")}
            </Button>
          )}
          <DownloadTranscriptButton onPdf={onDownloadPdf} onDocx={onDownloadDocx} />
          {isSessionActive && (
            <Button variant="link" onClick={() => onOpenChange(false)}>
              {t("captioner.continueCaptioning")}
            </Button>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}

/** The bar's fill in whole percent, halves rounding up. */
export function uploadPercent({ current, total }: UploadProgress): number {
  return total > 0 ? Math.round((current / total) * 100) : 0;
}

/** The line under the bar: starting, finalising, or the part being sent. */
export function uploadProgressLine(p: UploadProgress, t: TFunction): string {
  if (p.total === 0) return t("captioner.uploadingStarting");
  if (p.current === p.total) return t("captioner.uploadingFinalising");
  return t("captioner.uploadingPart", { current: p.current + 1, total: p.total });
}

export interface UploadStatusOverlayProps {
  error: boolean;
  uploadProgress: UploadProgress;
  onRetry?: () => void;
  onDownloadPdf?: () => void;
  onDownloadDocx?: () => void;
  /** Leaves the failure for the dashboard's retry. */
  onBackToDashboard?: () => void;
}

/** The retry, the transcript and the way out under a failure or a wait. */
function OverlayActions({
  primary,
  onDownloadPdf,
  onDownloadDocx,
  onBackToDashboard,
}: {
  primary?: React.ReactNode;
  onDownloadPdf?: () => void;
  onDownloadDocx?: () => void;
  onBackToDashboard?: () => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex w-full flex-col gap-2">
      {primary}
      {onDownloadPdf && onDownloadDocx && <DownloadTranscriptButton onPdf={onDownloadPdf} onDocx={onDownloadDocx} />}
      {onBackToDashboard && (
        <Button variant="link" onClick={onBackToDashboard}>
          <ArrowLeftIcon aria-hidden className="size-4" />
          {t("captioner.review.backToDashboard")}
        </Button>
      )}
    </div>
  );
}

function OverlayFrame({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <div
      role="status"
      aria-live="polite"
      aria-label={title}
      className="fixed inset-0 z-150 flex items-center justify-center bg-background/95 backdrop-blur-sm"
    >
      <div className="flex w-full max-w-xs flex-col items-center gap-3 text-center">{children}</div>
    </div>
  );
}

/** A submission whose recorder gave no audio: said as a failure, with the captions kept. */
export function NoAudioOverlay({
  onRecordAgain,
  onDownloadPdf,
  onDownloadDocx,
}: {
  onRecordAgain: () => void;
  onDownloadPdf?: () => void;
  onDownloadDocx?: () => void;
}) {
  const { t } = useTranslation();
  const title = t("captioner.noAudioTitle");
  return (
    <OverlayFrame title={title}>
      <MicIcon aria-hidden className="size-10 text-status-error" />
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="text-sm text-muted-foreground">{t("captioner.noAudioBody")}</p>
      <OverlayActions
        primary={
          <Button size="lg" className="w-full" onClick={onRecordAgain}>
            <RotateCwIcon aria-hidden className="size-4" />
            {t("captioner.recordAgain")}
          </Button>
        }
        onDownloadPdf={onDownloadPdf}
        onDownloadDocx={onDownloadDocx}
      />
    </OverlayFrame>
  );
}

/** The audio is uploaded; the page waits for the last captions to reach the server. */
export function AwaitingSyncOverlay({
  isConnected,
  onDownloadPdf,
  onDownloadDocx,
  onBackToDashboard,
}: {
  isConnected: boolean;
  onDownloadPdf?: () => void;
  onDownloadDocx?: () => void;
  onBackToDashboard?: () => void;
}) {
  const { t } = useTranslation();
  const title = t("captioner.awaitingSyncTitle");
  return (
    <OverlayFrame title={title}>
      {isConnected ? (
        <Spinner className="size-10 text-primary" />
      ) : (
        <CloudOffIcon aria-hidden className="size-10 text-status-warning-foreground" />
      )}
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="text-sm text-muted-foreground">{t("captioner.awaitingSyncBody")}</p>
      <OverlayActions
        onDownloadPdf={onDownloadPdf}
        onDownloadDocx={onDownloadDocx}
        onBackToDashboard={onBackToDashboard}
      />
    </OverlayFrame>
  );
}

export function UploadStatusOverlay({
  error,
  uploadProgress,
  onRetry,
  onDownloadPdf,
  onDownloadDocx,
  onBackToDashboard,
}: UploadStatusOverlayProps) {
  const { t } = useTranslation();
  const title = error ? t("captioner.uploadFailedTitle") : t("captioner.uploadingTitle");
  const percent = uploadPercent(uploadProgress);
  return (
    <OverlayFrame title={title}>
      {error ? (
        <AlertCircleIcon aria-hidden className="size-10 text-status-error" />
      ) : (
        <Spinner className="size-10 text-primary" />
      )}
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="text-sm text-muted-foreground">
        {error ? t("captioner.uploadFailedBody") : t("captioner.uploadingBody")}
      </p>
      {!error && (
        <div className="w-full">
          <div className="h-2 w-full overflow-hidden rounded-full bg-muted">
            <div
              data-testid="upload-bar"
              className="h-full bg-primary transition-[width] duration-300"
              style={{ width: `${percent}%` }}
            />
          </div>
          <p className="mt-2 text-xs text-muted-foreground">{uploadProgressLine(uploadProgress, t)}</p>
        </div>
      )}
      {error && (
        <OverlayActions
          primary={
            onRetry && (
              <Button size="lg" className="w-full" onClick={onRetry}>
                <RotateCwIcon aria-hidden className="size-4" />
                {t("captioner.retryUpload")}
              </Button>
            )
          }
          onDownloadPdf={onDownloadPdf}
          onDownloadDocx={onDownloadDocx}
          onBackToDashboard={onBackToDashboard}
        />
      )}
    </OverlayFrame>
  );
}
