// The save and discard dialogs of a recording.
import { useId } from "react";
import { SaveIcon, Trash2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { FormDialog } from "@shell/feedback/FormDialog";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { ProgressBar } from "@shell/feedback/ProgressBar";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { formatSaveDuration } from "./guards";

export const MAX_TITLE_LENGTH = 50;

export interface SaveProgress {
  current: number;
  total: number;
}

export function saveProgressPercent({ current, total }: SaveProgress): number {
  return total > 0 ? Math.round((current / total) * 100) : 0;
}

export function SaveRecordingDialog({
  open,
  onOpenChange,
  title,
  onTitleChange,
  elapsedSeconds,
  saving,
  progress,
  onSave,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  onTitleChange(title: string): void;
  elapsedSeconds: number;
  saving: boolean;
  progress: SaveProgress;
  onSave(): void;
}) {
  const { t } = useTranslation();
  const fieldId = useId();
  const percent = saveProgressPercent(progress);
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      icon={SaveIcon}
      title={t("recording.saveSession")}
      description={
        saving
          ? undefined
          : "Please provide a title for your recording. It will be securely saved in your Corvane account."
      }
      submitLabel="Save"
      submitDisabled={title.trim() === ""}
      submitDisabledReason={t("recording.titleRequiredToSave")}
      loading={saving}
      loadingLabel="Uploading…"
      onSubmit={(event) => {
        event.preventDefault();
        onSave();
      }}
    >
      {saving ? (
        <div className="flex flex-col gap-3" data-testid="save-progress">
          <p className="text-sm">{t("recording.uploadingKeepAppOpen")}</p>
          <ProgressBar percent={percent} valueText={`${percent}%`} ariaLabel={t("recording.uploadingKeepAppOpen")} />
          {progress.total > 0 ? (
            <p className="text-xs text-muted-foreground">
              {progress.current === progress.total
                ? "Finalizing..."
                : `Uploading part ${progress.current} of ${progress.total}`}
            </p>
          ) : null}
        </div>
      ) : (
        <div className="flex flex-col gap-4">
          <div className="flex items-center justify-between rounded-md bg-muted px-3 py-2 text-sm">
            <span className="text-muted-foreground">{t("session.duration")}</span>
            <span className="font-mono tabular-nums" data-testid="save-duration">
              {formatSaveDuration(elapsedSeconds)}
            </span>
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={fieldId}>{t("session.sessionTitle")}</Label>
            <Input
              id={fieldId}
              required
              autoFocus
              value={title}
              placeholder={t("dashboard.newSession")}
              onChange={(e) => {
                if (e.target.value.length <= MAX_TITLE_LENGTH) onTitleChange(e.target.value);
              }}
            />
            <p className="text-xs text-muted-foreground">{`${title.length} / ${MAX_TITLE_LENGTH} characters`}</p>
          </div>
        </div>
      )}
    </FormDialog>
  );
}

export function DiscardRecordingDialog({
  open,
  onOpenChange,
  locked,
  onConfirm,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  locked: boolean;
  onConfirm(): void;
}) {
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      icon={Trash2Icon}
      title={t("recording.discardConfirmTitle")}
      description={t("recording.discardConfirmDescription")}
      confirmLabel={t("recording.discardConfirmButton")}
      confirmVariant="destructive"
      onConfirm={onConfirm}
      dismissalLocked={locked}
      contentAttributes={{ "data-tour": "discard-confirm-dialog" }}
      confirmAttributes={{ "data-tour": "discard-confirm-button" }}
    />
  );
}
