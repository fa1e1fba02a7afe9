// The /upload page's view: drop zone, details dialog, uploading dialog and
// the transcription dialog that follows audio and video to their abstract.
import { useEffect, useRef, useState, type DragEvent, type FormEvent, type ReactNode } from "react";
import { ArrowLeftIcon, FileUpIcon, UploadCloudIcon } from "lucide-react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { FormDialog, guardedDismissal } from "@shell/feedback/FormDialog";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@shell/ui/dialog";
import {
  fileExtensionLabel,
  formatDurationHms,
  formatFileSize,
  isAudioOrVideoType,
  mediaKindLabel,
  supportedUploadFormatsText,
  uploadStatusLabel,
} from "@shell/lib/fileLabels";
import { MAX_RECORDING_SECONDS } from "../view/guards";
import { readMediaDuration } from "./mediaDuration";

const log = createLogger("UploadView");

export const ACCEPTED_EXTENSIONS = [".mp3", ".wav", ".m4a", ".pdf", ".mp4", ".webm", ".avi"] as const;
export const MAX_TEXT_LENGTH = 50;

type Progress = (current: number, total: number) => void;

export interface UploadViewProps {
  onUpload(
    file: File,
    title: string,
    filename: string,
    durationMs: number | null,
    onProgress: Progress,
  ): Promise<string | undefined>;
  onPollTranscription(uploadId: string, onStatusText: (text: string) => void): void;
  onComplete(): void;
  onNavigateHome(): void;
}

const afterLastDot = (name: string) => {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? name : name.slice(dot + 1);
};

/** ".mp3" for "Lecture.MP3"; for a name without a dot, "." and the whole name. */
export const pickedExtension = (name: string) => `.${afterLastDot(name).toLowerCase()}`;

/** The name without its last extension (a final "." and what follows, holding no "." or "/"), cut to 50. */
export function fileNameStem(name: string): string {
  const m = /\.[^./]*$/.exec(name);
  return (m ? name.slice(0, m.index) : name).slice(0, MAX_TEXT_LENGTH);
}

/** The trimmed stem with the picked file's own extension (its own letter case); the picked name without a stem. */
export function uploadFileName(stem: string, original: string): string {
  const trimmed = stem.trim();
  if (!trimmed) return original;
  const dot = original.lastIndexOf(".");
  return dot < 0 ? `${trimmed}.${original}` : `${trimmed}.${original.slice(dot + 1)}`;
}

export function UploadView(props: UploadViewProps) {
  const { t } = useTranslation();
  const inputRef = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<File | null>(null);
  const [title, setTitle] = useState("");
  const [stem, setStem] = useState("");
  const [dragOver, setDragOver] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [progress, setProgress] = useState({ current: 0, total: 0 });
  const [error, setError] = useState<string | null>(null);
  const [unsupported, setUnsupported] = useState<string | null>(null);
  const [duration, setDuration] = useState<number | null>(null);
  const [transcribing, setTranscribing] = useState(false);
  const [statusText, setStatusText] = useState("");

  useEffect(() => {
    setDuration(null);
    if (!file || !isAudioOrVideoType(file.type)) return;
    let live = true;
    const read = readMediaDuration(file);
    void read.promise.then((seconds) => {
      if (!live || seconds === null) return;
      setDuration(seconds);
      if (seconds > MAX_RECORDING_SECONDS) toast.error(t("toast.fileTooLong"));
    });
    return () => {
      live = false;
      read.cancel();
    };
  }, [file, t]);

  const pick = (picked: File | undefined) => {
    if (!picked) return;
    const ext = pickedExtension(picked.name);
    if (!(ACCEPTED_EXTENSIONS as readonly string[]).includes(ext)) {
      setUnsupported(t("upload.unsupportedType", { ext: ext.slice(1), formats: supportedUploadFormatsText() }));
      return;
    }
    setUnsupported(null);
    setFile(picked);
    setTitle("");
    setStem(fileNameStem(picked.name));
    setError(null);
    setDetailsOpen(true);
  };

  const closeDetails = (open: boolean) => {
    if (open || uploading) return;
    setDetailsOpen(false);
    setFile(null);
    setTitle("");
    setStem("");
    setError(null);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!file || !title.trim() || uploading) return;
    if (duration !== null && duration > MAX_RECORDING_SECONDS) {
      toast.error(t("toast.fileTooLongUpload"));
      return;
    }
    setUploading(true);
    setError(null);
    setProgress({ current: 0, total: 0 });
    const durationMs = duration === null ? null : Math.round(duration * 1000);
    try {
      const uploadId = await props.onUpload(
        file,
        title.trim(),
        uploadFileName(stem, file.name),
        durationMs,
        (current, total) => setProgress({ current, total }),
      );
      if (uploadId && isAudioOrVideoType(file.type)) {
        setUploading(false);
        setDetailsOpen(false);
        setStatusText(uploadStatusLabel(t, "transcribing", 0));
        setTranscribing(true);
        props.onPollTranscription(uploadId, setStatusText);
      } else {
        props.onComplete();
      }
    } catch (err) {
      log.warn("File upload failed", err);
      setError(t("upload.uploadError"));
      setUploading(false);
    }
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragOver(false);
    pick(event.dataTransfer.files[0]);
  };

  const percent = progress.total > 0 ? Math.round((progress.current / progress.total) * 100) : 0;
  const known = duration !== null ? ` · ${formatDurationHms(duration)}` : "";

  return (
    <div
      className={cn("flex h-full flex-col gap-4 p-4 transition-colors sm:p-6", dragOver && "bg-primary/5")}
      data-upload-page=""
      onDragOver={(e) => {
        e.preventDefault();
        setDragOver(true);
      }}
      onDragLeave={(e) => {
        if (e.currentTarget === e.target) setDragOver(false);
      }}
      onDrop={onDrop}
    >
      <header className="flex items-center gap-2">
        <Button
          type="button"
          variant="ghost"
          className="size-9 min-h-0 min-w-0 p-0"
          aria-label={t("common.back")}
          onClick={props.onNavigateHome}
        >
          <ArrowLeftIcon className="size-4" aria-hidden="true" />
        </Button>
        <h1 className="text-lg font-semibold">{t("routeTitle.upload")}</h1>
      </header>

      <section
        data-tour="upload-drop-zone"
        className={cn(
          "flex flex-1 flex-col items-center justify-center gap-3 rounded-xl border-2 border-dashed p-8 text-center",
          dragOver ? "border-primary" : "border-border",
        )}
      >
        <UploadCloudIcon className="size-10 text-muted-foreground" aria-hidden="true" />
        <p className="text-base font-semibold">{t("upload.dropZoneTitle")}</p>
        <p className="text-sm text-muted-foreground">{t("upload.dropZoneDescription")}</p>
        <Button type="button" onClick={() => inputRef.current?.click()}>
          <FileUpIcon aria-hidden="true" />
          {t("upload.chooseFile")}
        </Button>
        <input
          ref={inputRef}
          type="file"
          className="sr-only"
          aria-label={t("upload.selectFile")}
          accept={ACCEPTED_EXTENSIONS.join(",")}
          onChange={(e) => {
            pick(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
        <p className="text-xs text-muted-foreground">
          {t("upload.supportedFormats", { formats: supportedUploadFormatsText() })}
        </p>
        {unsupported ? (
          <p role="alert" className="text-sm text-destructive">
            {unsupported}
          </p>
        ) : null}
      </section>

      <FormDialog
        open={detailsOpen && !uploading}
        onOpenChange={closeDetails}
        icon={FileUpIcon}
        title={t("upload.sessionTitle")}
        description={t("upload.disclaimer")}
        onSubmit={(e) => void submit(e)}
        submitLabel={t("upload.upload")}
        cancelLabel={t("common.cancel")}
        submitDisabled={!title.trim()}
        contentAttributes={{ "data-upload-details": "" }}
      >
        {file ? (
          <p className="text-xs text-muted-foreground" data-upload-file-line="">
            {`${mediaKindLabel(file.type)} · ${fileExtensionLabel(file.name.toLowerCase())} · ${formatFileSize(file.size)}${known}`}
          </p>
        ) : null}
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="upload-file-name">{t("upload.fileName")}</Label>
          <div className="flex items-center gap-1">
            <Input
              id="upload-file-name"
              value={stem}
              placeholder={t("upload.fileNamePlaceholder")}
              onChange={(e) => {
                if (e.target.value.length <= MAX_TEXT_LENGTH) setStem(e.target.value);
              }}
            />
            <span className="text-sm text-muted-foreground" data-upload-extension="">
              {file ? `.${afterLastDot(file.name).toLowerCase()}` : ""}
            </span>
          </div>
        </div>
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="upload-session-title">{t("upload.sessionTitleLabel")}</Label>
          <Input
            id="upload-session-title"
            value={title}
            placeholder={t("upload.sessionTitlePlaceholder")}
            onChange={(e) => {
              if (e.target.value.length <= MAX_TEXT_LENGTH) setTitle(e.target.value);
            }}
          />
          <span className="self-end text-xs text-muted-foreground">
            {t("common.charactersUsed", { count: title.length, max: MAX_TEXT_LENGTH })}
          </span>
        </div>
        {error ? (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        ) : null}
      </FormDialog>

      <LockedDialog
        open={uploading}
        title={t("upload.hangTight")}
        description={`${t("upload.uploading")} ${t("upload.keepOpen")}`}
        marker="data-uploading-dialog"
      >
        <div className="flex flex-col gap-2">
          <div
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
            className="h-2 overflow-hidden rounded-full bg-muted"
          >
            <div className="h-full bg-primary transition-[width]" style={{ width: `${percent}%` }} />
          </div>
          {progress.total > 0 ? (
            <p className="text-xs text-muted-foreground" aria-live="polite">
              {progress.current >= progress.total
                ? t("upload.finalising")
                : t("upload.uploadingPart", { current: progress.current, total: progress.total })}
            </p>
          ) : null}
        </div>
      </LockedDialog>

      <LockedDialog
        open={transcribing}
        title={statusText}
        description={`${t("upload.transcribing")} ${t("upload.transcribeClose")}`}
        marker="data-transcription-dialog"
      >
        <Button size="lg" className="w-full" onClick={props.onNavigateHome}>
          {t("upload.goToDashboard")}
        </Button>
      </LockedDialog>
    </div>
  );
}

/** A modal dialog that only its own buttons end. */
function LockedDialog({
  open,
  title,
  description,
  marker,
  children,
}: {
  open: boolean;
  title: string;
  description: string;
  marker: string;
  children: ReactNode;
}) {
  return (
    <Dialog open={open}>
      <DialogContent {...guardedDismissal(true, false)} className="gap-0 p-5 sm:p-8" {...{ [marker]: "" }}>
        <DialogTitle aria-live="polite">{title}</DialogTitle>
        <DialogDescription className="mt-2">{description}</DialogDescription>
        <div className="mt-6">{children}</div>
      </DialogContent>
    </Dialog>
  );
}
