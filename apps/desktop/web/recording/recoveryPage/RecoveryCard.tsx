// One entry of the recovery page, as a table row or a grid card.
import { useState } from "react";
import { AudioLinesIcon, LoaderCircleIcon, RotateCcwIcon, Trash2Icon, UploadIcon, VideoIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { formatDurationMs } from "@shell/lib/format";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { NativeCheckbox } from "@shell/ui/lists/rowKit";
import { formatFileSize } from "@shell/lib/fileLabels";
import type { UploadRecoveryEntry } from "../../data/recovery/uploadRecoveryStore";

export type RecoveryProgress = (current: number, total: number) => void;

export interface RecoveryCardProps {
  session: UploadRecoveryEntry;
  onRecover(recoveryId: string, onProgress: RecoveryProgress): Promise<void>;
  onDiscard(recoveryId: string): void;
  view: "list" | "grid";
  selected: boolean;
  onSelectChange(selected: boolean): void;
}

/** "Just now", "5m ago", "3h ago", "2d ago"; not translated. */
export function formatCachedAge(createdAt: number, now = Date.now()): string {
  const minutes = Math.floor((now - createdAt) / 60_000);
  if (minutes < 1) return "Just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

function EntryIcon({ mimeType }: { mimeType: string }) {
  const Icon = mimeType.startsWith("video/") ? VideoIcon : mimeType.startsWith("audio/") ? AudioLinesIcon : UploadIcon;
  return <Icon className="size-5 shrink-0 text-primary" aria-hidden="true" />;
}

export function RecoveryCard({ session, onRecover, onDiscard, view, selected, onSelectChange }: RecoveryCardProps) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [confirming, setConfirming] = useState(false);
  const title = session.title;
  const percent =
    progress && progress.total > 0 ? Math.min(100, Math.round((progress.current / progress.total) * 100)) : null;
  const second =
    formatFileSize(session.blobSizeBytes) +
    (session.durationMs !== null ? ` · ${formatDurationMs(session.durationMs)}` : "");

  const recover = async () => {
    setBusy(true);
    setProgress(null);
    try {
      await onRecover(session.recoveryId, (current, total) => setProgress({ current, total }));
    } finally {
      setBusy(false);
      setProgress(null);
    }
  };

  const checkbox = (
    <NativeCheckbox
      checked={selected}
      aria-label={t("dashboard.selectSession", { title })}
      onChange={(e) => onSelectChange(e.target.checked)}
    />
  );
  const actions = (
    <div className="flex items-center gap-2">
      <Button
        size="sm"
        disabled={busy}
        aria-label={t("recovery.recoverSession", { title })}
        onClick={() => void recover()}
      >
        {busy ? <LoaderCircleIcon className="animate-spin" aria-hidden="true" /> : <RotateCcwIcon aria-hidden="true" />}
        {percent !== null ? t("recovery.uploadingPercent", { percent }) : t("recovery.recover")}
      </Button>
      <Button
        size="sm"
        variant="outline"
        disabled={busy}
        aria-label={t("recovery.discardSession", { title })}
        onClick={() => setConfirming(true)}
      >
        <Trash2Icon aria-hidden="true" />
        {t("recovery.discard")}
      </Button>
    </div>
  );
  const bar =
    percent !== null ? (
      <div
        role="progressbar"
        aria-label={t("recovery.uploadProgress")}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        className="h-1.5 overflow-hidden rounded-full bg-muted"
      >
        <div className="h-full bg-primary transition-[width]" style={{ width: `${percent}%` }} />
      </div>
    ) : null;
  const name = (
    <div className="flex min-w-0 items-center gap-3">
      <EntryIcon mimeType={session.mimeType} />
      <div className="min-w-0">
        <p className="truncate font-medium">{title}</p>
        <p className="truncate text-xs text-muted-foreground">{second}</p>
      </div>
    </div>
  );
  const confirm = (
    <ConfirmDialog
      open={confirming}
      onOpenChange={setConfirming}
      title={t("recovery.discardConfirmTitle")}
      description={t("recovery.discardConfirmMessage")}
      cancelLabel={t("recovery.confirmNo")}
      confirmLabel={t("recovery.confirmYes")}
      confirmVariant="destructive"
      onConfirm={() => {
        onDiscard(session.recoveryId);
        setConfirming(false);
      }}
    />
  );

  if (view === "grid") {
    return (
      <div
        role="gridcell"
        data-recovery-id={session.recoveryId}
        className={cn("flex flex-col gap-3 rounded-xl border bg-card p-4", selected && "border-primary")}
      >
        <div className="flex items-start justify-between gap-2">
          {name}
          {checkbox}
        </div>
        {bar}
        {actions}
        {confirm}
      </div>
    );
  }
  return (
    <tr data-recovery-id={session.recoveryId} className={cn("border-b", selected && "bg-primary/5")}>
      <td className="w-8 px-2 py-3">{checkbox}</td>
      <td className="max-w-0 px-2 py-3">
        {name}
        {bar ? <div className="mt-2">{bar}</div> : null}
      </td>
      <td className="hidden px-2 py-3 text-xs whitespace-nowrap text-muted-foreground md:table-cell">
        {formatCachedAge(session.createdAt)}
      </td>
      <td className="px-2 py-3">
        {actions}
        {confirm}
      </td>
    </tr>
  );
}
