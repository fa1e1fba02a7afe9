// One session's supplementary files: add (not audio or video, at most five),
// download and delete. The dialog reports every outcome itself; the opener's
// callbacks only do the work, and its list is re-read on every render.
import { useRef, useState, type DragEvent } from "react";
import { DownloadIcon, Loader2Icon, Trash2Icon, UploadIcon } from "lucide-react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { downloadToFile, saveErrorMessageKey } from "@shell/platform/saveFile";
import { fileTypeBadge, formatFileSize, isAudioOrVideoType } from "@shell/lib/fileLabels";
import { convertHeicIfNeeded, isHeicFile } from "@shell/lib/heic";

const log = createLogger("SupplementaryDialog");

export const SUPPLEMENTARY_FILE_LIMIT = 5;

export interface SupplementaryUpload {
  id: string;
  mimeType: string;
  filename?: string;
  sizeBytes?: number | null;
}

export interface SupplementaryDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  sessionId: string;
  sessionTitle: string;
  existingUploads: readonly SupplementaryUpload[];
  /**
   * Finishes once the file is stored, reporting (parts sent, parts in all);
   * answers the new upload's id, and tells it to `onCreated` as soon as the
   * service has made the record (the refreshed list may show it from then).
   */
  onUpload(
    sessionId: string,
    file: File,
    onProgress: (current: number, total: number) => void,
    onCreated?: (uploadId: string) => void,
  ): Promise<string>;
  onDelete(sessionId: string, uploadId: string): Promise<unknown>;
  /** An address the file can be fetched from without the bearer. */
  onDownload(uploadId: string): Promise<string>;
}

/** The uploads the dialog lists and counts: everything but audio and video. */
export const listedSupplementaryFiles = <T extends { mimeType: string }>(uploads: readonly T[]): T[] =>
  uploads.filter((u) => !isAudioOrVideoType(u.mimeType));

/** Slots left, never below 0 (a session may already hold more than five). */
export const remainingSlots = (listed: number): number => Math.max(0, SUPPLEMENTARY_FILE_LIMIT - listed);

/** One file's hold on a slot while it is converted and sent. */
export interface SlotClaim {
  /** The service made the file's record: the list may show it from now on. */
  named(id: string): void;
  /** The send ended: with the stored upload's id, or null when it failed. */
  settle(id: string | null): void;
}

/**
 * The files a session holds while batches run side by side: those listed,
 * those sent that the list may not show yet, and those being sent. A file
 * takes its slot before it is converted or sent, so a second drop never sees
 * the slots the first is still filling as free. Each file counts once: the
 * service lists a record as soon as it is made, so a file being sent is
 * matched to the list by its id once the id is known, and a sent one only
 * until the list shows it.
 */
export class SupplementarySlots {
  private readonly sent = new Set<string>();
  private readonly running = new Set<{ id: string | null }>();
  constructor(private readonly listedIds: () => readonly string[]) {}
  held(): number {
    const ids = new Set(this.listedIds());
    // Once listed, the list alone counts a sent file: one deleted elsewhere
    // (the details popover, another window) frees its slot when the list drops it.
    for (const id of this.sent) if (ids.has(id)) this.sent.delete(id);
    for (const id of this.sent) ids.add(id);
    let unnamed = 0;
    for (const claim of this.running) {
      if (claim.id) ids.add(claim.id);
      else unnamed += 1;
    }
    return ids.size + unnamed;
  }
  take(): SlotClaim {
    const claim = { id: null as string | null };
    this.running.add(claim);
    return {
      named: (id) => {
        if (id) claim.id = id;
      },
      settle: (id) => {
        if (!this.running.delete(claim)) return;
        // A failed send may leave its record listed; the list alone counts it then.
        if (id) this.sent.add(id);
      },
    };
  }
  forget(id: string): void {
    this.sent.delete(id);
  }
}

export interface BatchSteps {
  /** Files listed when the batch began (counted with the files it sent), unless `slots` is given. */
  listedAtStart: number;
  /** The slots shared by every batch of the dialog. */
  slots?: SupplementarySlots;
  /** Answers the stored upload's id; `onCreated` gets it as soon as the service made the record. */
  upload(
    file: File,
    onProgress: (current: number, total: number) => void,
    onCreated: (id: string) => void,
  ): Promise<unknown>;
  convert(file: File): Promise<File>;
  onProgress(progress: { current: number; total: number } | null): void;
  notify: {
    limit(): void;
    blocked(): void;
    converting(): () => void;
    uploaded(name: string): void;
    failed(name: string, error: unknown): void;
  };
}

/**
 * Sends the files one after another. The limit counts the files the session
 * holds (the dialog's shared slots), or without them the files listed when the
 * batch began plus those sent in it: the opener's refreshed list may or may
 * not hold them yet, and must not count one twice.
 */
export async function runSupplementaryBatch(files: readonly File[], steps: BatchSteps): Promise<void> {
  let sent = 0;
  const { slots } = steps;
  const held = () => (slots ? slots.held() : steps.listedAtStart + sent);
  for (const original of files) {
    if (held() >= SUPPLEMENTARY_FILE_LIMIT) {
      steps.notify.limit();
      return;
    }
    if (isAudioOrVideoType(original.type)) {
      steps.notify.blocked();
      continue;
    }
    const claim = slots?.take();
    let createdId: string | null = null;
    let storedId: string | null = null;
    let file = original;
    if (isHeicFile(original)) {
      const dismiss = steps.notify.converting();
      try {
        file = await steps.convert(original);
      } catch {
        // Logged by the converter; the photo goes as it came.
        file = original;
      } finally {
        dismiss();
      }
    }
    steps.onProgress({ current: 0, total: 0 });
    try {
      const id = await steps.upload(
        file,
        (current, total) => steps.onProgress({ current, total }),
        (created) => {
          createdId = created;
          claim?.named(created);
        },
      );
      storedId = typeof id === "string" && id ? id : (createdId ?? `sent-${crypto.randomUUID()}`);
      sent += 1;
      steps.notify.uploaded(file.name);
    } catch (error) {
      steps.notify.failed(file.name, error);
    } finally {
      claim?.settle(storedId);
      steps.onProgress(null);
    }
  }
}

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
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const [deleting, setDeleting] = useState<ReadonlySet<string>>(new Set());
  const files = listedSupplementaryFiles(existingUploads);
  const full = files.length >= SUPPLEMENTARY_FILE_LIMIT;
  const listedIds = useRef<readonly string[]>([]);
  listedIds.current = files.map((f) => f.id);
  const slots = useRef<SupplementarySlots | null>(null);
  slots.current ??= new SupplementarySlots(() => listedIds.current);

  const handleFiles = (picked: readonly File[]) => {
    if (!sessionId) throw new Error("SupplementaryDialog: handleFiles called with no sessionId");
    if (picked.length === 0) return;
    void runSupplementaryBatch(picked, {
      listedAtStart: files.length,
      slots: slots.current!,
      upload: (file, report, created) => onUpload(sessionId, file, report, created),
      convert: convertHeicIfNeeded,
      onProgress: setProgress,
      notify: {
        limit: () => toast.error(t("supplementary.limitReached")),
        blocked: () => toast.error(t("supplementary.blockedType")),
        converting: () => {
          const id = toast.loading(t("toast.convertingPhoto"));
          return () => toast.dismiss(id);
        },
        uploaded: (name) => toast.success(t("supplementary.uploaded", { name })),
        failed: (name, error) => {
          log.warn("Failed to upload supplementary file", error);
          toast.error(t("supplementary.uploadFailed", { name }));
        },
      },
    });
  };

  const handleDelete = async (uploadId: string) => {
    if (!sessionId) throw new Error("SupplementaryDialog: handleDelete called with no sessionId");
    setDeleting((s) => new Set(s).add(uploadId));
    try {
      await onDelete(sessionId, uploadId);
      slots.current?.forget(uploadId);
      toast.success(t("supplementary.deleted"));
    } catch (error) {
      log.warn("Failed to delete supplementary file", error);
      toast.error(t("supplementary.deleteFailed"));
    } finally {
      setDeleting((s) => {
        const next = new Set(s);
        next.delete(uploadId);
        return next;
      });
    }
  };

  const handleDownload = async (file: SupplementaryUpload) => {
    try {
      await downloadToFile(await onDownload(file.id), file.filename || "Untitled");
    } catch (error) {
      log.warn("Failed to download supplementary file", error);
      toast.error(t(saveErrorMessageKey(error, "supplementary.downloadFailed")));
    }
  };

  const onDragOver = (e: DragEvent) => {
    e.preventDefault();
    if (full) {
      e.dataTransfer.dropEffect = "none";
      return;
    }
    e.dataTransfer.dropEffect = "copy";
    setDragOver(true);
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragOver(false);
    if (full) return;
    handleFiles(Array.from(e.dataTransfer.files));
  };

  const uploadingText = progress
    ? progress.total > 0
      ? t("supplementary.uploadingPart", { current: progress.current, total: progress.total })
      : t("supplementary.uploading")
    : null;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-lg" data-supplementary-dialog="">
        <DialogHeader className="min-w-0">
          <DialogTitle className="text-xl">{t("supplementary.title")}</DialogTitle>
          <DialogDescription className="truncate">{sessionTitle}</DialogDescription>
        </DialogHeader>
        <div
          className={cn(
            "flex flex-col items-center gap-2 rounded-lg border-2 border-dashed border-border p-6 text-center transition-colors",
            full && "cursor-not-allowed opacity-60",
            dragOver && !full && "border-primary bg-primary/10",
          )}
          onDragOver={onDragOver}
          onDragEnter={onDragOver}
          onDragLeave={() => setDragOver(false)}
          onDrop={onDrop}
          data-drop-zone=""
          data-full={full || undefined}
        >
          <input
            ref={input}
            type="file"
            className="sr-only"
            aria-label={t("supplementary.selectFile")}
            tabIndex={-1}
            onChange={(e) => {
              const picked = e.target.files?.[0];
              e.target.value = "";
              if (picked) handleFiles([picked]);
            }}
          />
          {uploadingText ? (
            <p role="status" aria-live="polite" className="flex items-center gap-2 text-sm">
              <Loader2Icon className="size-5 animate-spin" aria-hidden="true" />
              {uploadingText}
            </p>
          ) : (
            <>
              <UploadIcon className="size-7 text-muted-foreground" aria-hidden="true" />
              <p className="text-sm font-medium">
                {full ? t("supplementary.limitReached") : t("supplementary.dropZone")}
              </p>
              <p className="text-xs text-muted-foreground">
                {t("supplementary.remaining", { count: remainingSlots(files.length) })}
              </p>
              {!full && (
                <Button type="button" variant="outline" size="sm" onClick={() => input.current?.click()}>
                  {t("supplementary.chooseFile")}
                </Button>
              )}
            </>
          )}
        </div>
        {files.length > 0 && (
          <TooltipProvider delayDuration={300}>
            <div className="flex min-w-0 flex-col gap-2">
              <h3 className="text-sm font-semibold">
                {t("supplementary.files")} ({files.length}/{SUPPLEMENTARY_FILE_LIMIT})
              </h3>
              <ul className="flex max-h-48 flex-col divide-y overflow-y-auto rounded-md border border-border">
                {files.map((f) => (
                  <li key={f.id} className="flex items-center gap-2 px-3 py-2 text-sm" data-supplementary-row={f.id}>
                    <span className="shrink-0 rounded bg-muted px-1.5 py-0.5 text-[0.65rem] font-bold">
                      {fileTypeBadge(f.mimeType)}
                    </span>
                    <span className="min-w-0 flex-1 truncate">{f.filename || "Untitled"}</span>
                    <span className="shrink-0 text-xs text-muted-foreground">
                      {formatFileSize(f.sizeBytes ?? null)}
                    </span>
                    <RowButton label={t("supplementary.download")} onClick={() => void handleDownload(f)}>
                      <DownloadIcon className="size-4" aria-hidden="true" />
                    </RowButton>
                    <RowButton
                      label={t("supplementary.delete")}
                      disabled={deleting.has(f.id)}
                      onClick={() => void handleDelete(f.id)}
                    >
                      {deleting.has(f.id) ? (
                        <Loader2Icon className="size-4 animate-spin" aria-hidden="true" />
                      ) : (
                        <Trash2Icon className="size-4" aria-hidden="true" />
                      )}
                    </RowButton>
                  </li>
                ))}
              </ul>
            </div>
          </TooltipProvider>
        )}
      </DialogContent>
    </Dialog>
  );
}

function RowButton({
  label,
  disabled,
  onClick,
  children,
}: {
  label: string;
  disabled?: boolean;
  onClick(): void;
  children: React.ReactNode;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button
          type="button"
          variant="ghost"
          className="size-8 min-h-0 min-w-0 p-0"
          aria-label={label}
          disabled={disabled}
          onClick={onClick}
        >
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent side="top">{label}</TooltipContent>
    </Tooltip>
  );
}
