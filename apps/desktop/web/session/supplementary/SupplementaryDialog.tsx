// One session's supplementary files: add (not audio or video, at most five),
// download and delete. The dialog reports every outcome itself; the host's
// callbacks only do the work.
import { useRef, useState } from "react";
import { DownloadIcon, FileIcon, PaperclipIcon, Trash2Icon, UploadIcon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { openExternalUrl } from "@shell/platform/bridge";
import { Button } from "@shell/ui/button";

const log = createLogger("SupplementaryDialog");

export const SUPPLEMENTARY_FILE_LIMIT = 5;

export interface SupplementaryUpload {
  id: string;
  mimeType: string;
  filename?: string;
}

export interface SupplementaryDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  sessionId: string;
  sessionTitle: string;
  existingUploads: readonly SupplementaryUpload[];
  onUpload(sessionId: string, file: File, onProgress: (current: number, total: number) => void): Promise<string>;
  onDelete(sessionId: string, uploadId: string): Promise<unknown>;
  onDownload(uploadId: string): Promise<string>;
}

const isMedia = (mimeType: string) => mimeType.startsWith("audio/") || mimeType.startsWith("video/");

/** Audio and video are the session's own media, never supplementary files. */
export const isRefusedSupplementary = (file: Pick<File, "type">) => isMedia(file.type);

export function SupplementaryDialog({
  open,
  onOpenChange,
  sessionId,
  sessionTitle,
  existingUploads,
  onUpload,
  onDelete,
  onDownload,
}: SupplementaryDialogProps) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  const [uploading, setUploading] = useState<{ current: number; total: number } | null>(null);
  const [busyId, setBusyId] = useState<string | null>(null);
  const files = existingUploads.filter((u) => !isMedia(u.mimeType));
  const full = files.length >= SUPPLEMENTARY_FILE_LIMIT;

  const add = async (file: File) => {
    if (isRefusedSupplementary(file)) {
      toast.error(t("supplementary.blockedType"));
      return;
    }
    if (full) {
      toast.error(t("supplementary.limitReached"));
      return;
    }
    setUploading({ current: 0, total: 0 });
    try {
      await onUpload(sessionId, file, (current, total) => setUploading({ current, total }));
      toast.success(t("supplementary.uploaded", { name: file.name }));
    } catch (error) {
      log.warn("Supplementary upload failed", error);
      toast.error(t("supplementary.uploadFailed", { name: file.name }));
    } finally {
      setUploading(null);
    }
  };

  const remove = async (uploadId: string) => {
    setBusyId(uploadId);
    try {
      await onDelete(sessionId, uploadId);
      toast.success(t("supplementary.deleted"));
    } catch (error) {
      log.warn("Supplementary delete failed", error);
      toast.error(t("supplementary.deleteFailed"));
    } finally {
      setBusyId(null);
    }
  };

  const download = async (uploadId: string) => {
    try {
      const address = await onDownload(uploadId);
      if (!(await openExternalUrl(address))) throw new Error("The download address could not be opened");
    } catch (error) {
      log.warn("Supplementary download failed", error);
      toast.error(t("supplementary.downloadFailed"));
    }
  };

  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => {
        if (!uploading) onOpenChange(next);
      }}
      icon={PaperclipIcon}
      title={t("supplementary.title")}
      description={sessionTitle}
      cancelLabel={t("common.close")}
      maxWidth="32rem"
    >
      <div className="flex flex-col gap-3">
        <input
          ref={input}
          type="file"
          className="sr-only"
          aria-label={t("supplementary.selectFile")}
          tabIndex={-1}
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = "";
            if (file) void add(file);
          }}
        />
        {full ? (
          <p role="status" className="text-sm text-muted-foreground">
            {t("supplementary.limitReached")}
          </p>
        ) : (
          <div className="flex items-center justify-between gap-2">
            <span className="text-sm text-muted-foreground">
              {t("supplementary.remaining", { count: SUPPLEMENTARY_FILE_LIMIT - files.length })}
            </span>
            <Button variant="outline" size="sm" disabled={!!uploading} onClick={() => input.current?.click()}>
              <UploadIcon aria-hidden="true" />
              {uploading
                ? uploading.total > 0
                  ? t("supplementary.uploadingPart", uploading)
                  : t("supplementary.uploading")
                : t("supplementary.chooseFile")}
            </Button>
          </div>
        )}
        {files.length > 0 ? (
          <ul aria-label={t("supplementary.files")} className="flex flex-col divide-y rounded-md border">
            {files.map((f) => (
              <li key={f.id} className="flex items-center gap-2 px-3 py-2 text-sm">
                <FileIcon className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="min-w-0 flex-1 truncate">{f.filename || f.id}</span>
                <Button
                  variant="ghost"
                  size="xs"
                  aria-label={`${t("supplementary.download")} ${f.filename ?? ""}`.trim()}
                  onClick={() => void download(f.id)}
                >
                  <DownloadIcon aria-hidden="true" />
                </Button>
                <Button
                  variant="ghost"
                  size="xs"
                  disabled={busyId === f.id}
                  aria-label={`${t("supplementary.delete")} ${f.filename ?? ""}`.trim()}
                  onClick={() => void remove(f.id)}
                >
                  <Trash2Icon aria-hidden="true" />
                </Button>
              </li>
            ))}
          </ul>
        ) : null}
      </div>
    </ConfirmDialog>
  );
}
