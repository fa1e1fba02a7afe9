// The save dialog (title, length, upload progress, a failed save said in
// place), the discard question and the leave-while-recording question.
import { useId } from "react";
import { SaveIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { formatDurationSeconds } from "@shell/lib/format";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { FormDialog } from "@shell/feedback/FormDialog";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { ProgressBar } from "@shell/feedback/ProgressBar";
import { useScreenPage, useScreenPageStore } from "./screenPageStore";
import type { ScreenRecordingController } from "./useScreenRecordingController";

export const MAX_TITLE = 50;

export function ScreenSaveDialogs({
  controller,
  leaveConfirmOpen,
  onLeaveCancel,
}: {
  controller: ScreenRecordingController;
  leaveConfirmOpen: boolean;
  onLeaveCancel(): void;
}) {
  const { t } = useTranslation();
  const store = useScreenPageStore();
  const s = useScreenPage((v) => v);
  const set = store.getState().set;
  return (
    <>
      <SaveDialog
        open={s.saveOpen}
        onOpenChange={controller.closeSave}
        title={s.title}
        onTitleChange={(title) => set({ title })}
        elapsed={s.elapsed}
        saving={s.saving}
        saveFailed={s.saveFailed}
        capReached={s.capReached}
        progress={s.progress}
        onSave={() => void controller.save()}
      />
      <ConfirmDialog
        open={s.discardOpen}
        onOpenChange={(discardOpen) => set({ discardOpen })}
        title={t("recording.discardConfirmTitle")}
        description={t("recording.discardConfirmDescription")}
        confirmLabel={t("recording.discardConfirmButton")}
        confirmVariant="destructive"
        onConfirm={controller.discard}
      />
      <ConfirmDialog
        open={leaveConfirmOpen}
        onOpenChange={(open) => !open && onLeaveCancel()}
        title={s.ended ? t("recording.leaveEndedSessionTitle") : t("recording.leaveWhileRecordingTitle")}
        description={
          s.ended ? t("recording.leaveEndedSessionDescription") : t("recording.leaveWhileRecordingDescription")
        }
        descriptionLive
        confirmLabel={t("recording.leaveWhileRecordingConfirm")}
        cancelLabel={t("recording.leaveWhileRecordingCancel")}
        confirmVariant={s.ended ? "default" : "destructive"}
        onConfirm={controller.leaveConfirm}
      />
    </>
  );
}

function SaveDialog(props: {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  onTitleChange(title: string): void;
  elapsed: number;
  saving: boolean;
  saveFailed: boolean;
  capReached: boolean;
  progress: { current: number; total: number };
  onSave(): void;
}) {
  const { t } = useTranslation();
  const field = useId();
  const description =
    (props.capReached ? t("recording.saveReasonCapReached") + " " : "") + t("recording.saveRecordingDescription");
  return (
    <FormDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      icon={SaveIcon}
      title={t("recording.saveScreenRecording")}
      description={description}
      submitLabel={t("recording.saveRecording")}
      submitDisabled={props.title.trim() === ""}
      submitDisabledReason={t("recording.titleRequiredToSave")}
      loading={props.saving}
      loadingLabel={t("common.saving")}
      dismissalLocked={props.saving}
      onSubmit={(e) => {
        e.preventDefault();
        if (props.title.trim() !== "" && !props.saving) props.onSave();
      }}
    >
      <div className="flex flex-col gap-1">
        <Label htmlFor={field}>{t("upload.sessionTitleLabel")}</Label>
        <Input
          id={field}
          autoFocus
          disabled={props.saving}
          value={props.title}
          onChange={(e) => e.target.value.length <= MAX_TITLE && props.onTitleChange(e.target.value)}
        />
        <span className="text-muted-foreground text-xs">
          {props.title.length}/{MAX_TITLE}
        </span>
      </div>
      <p className="text-sm">
        {t("session.duration")}: {formatDurationSeconds(props.elapsed)}
      </p>
      {props.saving && props.progress.total > 0 ? (
        <div className="flex flex-col gap-1">
          <ProgressBar
            percent={(props.progress.current / props.progress.total) * 100}
            valueText={t("upload.uploadingPart", props.progress)}
            ariaLabel={t("recovery.uploadProgress")}
          />
          <span className="text-xs">{t("upload.uploadingPart", props.progress)}</span>
        </div>
      ) : null}
      {props.saveFailed ? (
        <p role="alert" className="text-destructive text-sm">
          {t("toast.recordingSaveFailed")}
        </p>
      ) : null}
    </FormDialog>
  );
}
