// The processing notice after a recording ended, and the take-over confirmation.
import { useEffect, useRef, useState } from "react";
import { AlertTriangleIcon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { Input } from "@shell/ui/input";
import { formatKestrumElapsed, minutesSince } from "./kestrumFormat";

export interface KestrumProcessingDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onGoHome: () => void;
}

export function KestrumProcessingDialog({ open, onOpenChange, onGoHome }: KestrumProcessingDialogProps) {
  const { t } = useTranslation();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>{t("kestrum.processingDialog.title")}</DialogTitle>
          <DialogDescription>{t("kestrum.processingDialog.body")}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button onClick={onGoHome}>{t("nav.goToDashboard")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export interface PreemptKestrumDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  kestrumName: string | null;
  recordingStartedAt: string | null;
  loading: boolean;
  onConfirm: () => void;
}

/** Locale-independent comparison of a typed name with the device's. */
export const preemptNameMatches = (typed: string, name: string | null): boolean =>
  name === null || name.trim() === "" || typed.trim().toLowerCase() === name.trim().toLowerCase();

export function PreemptKestrumDialog(p: PreemptKestrumDialogProps) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const [lastOpen, setLastOpen] = useState(p.open);
  // Each opening starts from an empty field.
  if (p.open !== lastOpen) {
    setLastOpen(p.open);
    if (p.open) setTyped("");
  }
  useEffect(() => {
    if (p.open) requestAnimationFrame(() => input.current?.focus());
  }, [p.open]);
  const hasName = p.kestrumName !== null && p.kestrumName.trim() !== "";
  const matches = preemptNameMatches(typed, p.kestrumName);
  const minutes = minutesSince(p.recordingStartedAt, Date.now());
  return (
    <ConfirmDialog
      open={p.open}
      onOpenChange={p.onOpenChange}
      icon={AlertTriangleIcon}
      title={t("kestrum.confirmations.preemptTitle")}
      description={t("kestrum.confirmations.preemptDescription", {
        name: p.kestrumName ?? t("kestrum.confirmations.preemptThisDevice"),
      })}
      confirmLabel={t("kestrum.confirmations.preemptConfirm")}
      cancelLabel={t("common.cancel")}
      confirmVariant="destructive"
      confirmDisabled={!matches}
      loading={p.loading}
      onConfirm={p.onConfirm}
    >
      {minutes !== null || hasName ? (
        <div className="flex flex-col gap-3">
          {minutes !== null && (
            <p className="text-sm text-status-warning-foreground">
              {t("kestrum.cameraList.status.recording")} ·{" "}
              {t("kestrum.cameraList.recordingSince", { duration: formatKestrumElapsed(minutes) })}
            </p>
          )}
          {hasName && (
            <>
              <label htmlFor="preempt-confirm-input" className="text-sm">
                {t("kestrum.confirmations.preemptTypePrompt")} <strong>{p.kestrumName}</strong>
              </label>
              <Input
                ref={input}
                id="preempt-confirm-input"
                autoComplete="off"
                value={typed}
                disabled={p.loading}
                onChange={(e) => setTyped(e.target.value)}
              />
            </>
          )}
        </div>
      ) : undefined}
    </ConfirmDialog>
  );
}

const RECORDING_CONFIRMATIONS = {
  end: {
    title: "kestrum.confirmations.endSessionTitle",
    description: "kestrum.confirmations.endSession",
    confirm: "kestrum.confirmations.endSessionConfirm",
  },
  discard: {
    title: "kestrum.confirmations.discardRecordingTitle",
    description: "kestrum.confirmations.discardRecording",
    confirm: "kestrum.confirmations.discardRecordingConfirm",
  },
} as const;

export interface KestrumRecordingConfirmProps {
  kind: keyof typeof RECORDING_CONFIRMATIONS;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  loading: boolean;
  onConfirm: () => void;
}

/** The destructive confirmation before a recording is ended or deleted. */
export function KestrumRecordingConfirm({
  kind,
  open,
  onOpenChange,
  loading,
  onConfirm,
}: KestrumRecordingConfirmProps) {
  const { t } = useTranslation();
  const keys = RECORDING_CONFIRMATIONS[kind];
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t(keys.title)}
      description={t(keys.description)}
      confirmLabel={t(keys.confirm)}
      cancelLabel={t("common.cancel")}
      confirmVariant="destructive"
      loading={loading}
      onConfirm={onConfirm}
    />
  );
}
