// The header's details button: the session's facts and its supplementary files.
import { useState } from "react";
import { toast } from "sonner";
import { DownloadIcon, InfoIcon, Loader2Icon, Trash2Icon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { createLogger } from "@shell/lib/logger";
import { formatDateTime, useDateFormat } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { isVideoUpload, primaryMediaUpload } from "../../data/sessionDetail/sessionMedia";
import { fileTypeBadge, formatDetailsDuration, formatFileSize } from "@shell/lib/fileLabels";
import { downloadToFile, saveErrorMessageKey } from "@shell/platform/saveFile";

const log = createLogger("SessionDetailsPopover");
export const SUPPLEMENTARY_LIMIT = 5;

export interface DetailsUpload {
  id: string;
  type: string;
  mimeType: string;
  status: string;
  duration: number | null;
  createdAt: string;
  title: string | null;
  fileSize: number | null;
}

export interface SessionDetailsPopoverProps {
  createdAt: string | null;
  updatedAt: string | null;
  duration: number | null;
  speakerCount?: number | null;
  uploads: readonly DetailsUpload[];
  onOpenSupplementaryDialog(): void;
  onDeleteSupplementary(uploadId: string): Promise<void>;
  onDownloadSupplementary(uploadId: string): Promise<string>;
  hideSupplementaryActions?: boolean;
}

export function SessionDetailsPopover(p: SessionDetailsPopoverProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const [open, setOpen] = useState(false);
  const [deleting, setDeleting] = useState<ReadonlySet<string>>(new Set());
  const media = primaryMediaUpload(p.uploads);
  const files = p.uploads.filter((u) => u.type === "cv-supplementary");
  const durationText = formatDetailsDuration(p.duration);
  const rows: [string, string][] = [
    [t("session.sessionType"), media && isVideoUpload(media) ? t("session.video") : t("session.audioRecording")],
  ];
  if (p.updatedAt) rows.push([t("session.lastModified"), formatDateTime(p.updatedAt, dateFormat)]);
  if (p.createdAt) rows.push([t("dashboard.created"), formatDateTime(p.createdAt, dateFormat)]);
  if (durationText) rows.push([t("session.duration"), durationText]);
  if (typeof p.speakerCount === "number" && p.speakerCount > 0)
    rows.push([t("session.speakers"), t("session.speakersIdentified", { count: p.speakerCount })]);

  const download = async (file: DetailsUpload) => {
    try {
      const address = await p.onDownloadSupplementary(file.id);
      await downloadToFile(address, file.title || "Untitled");
    } catch (error) {
      log.warn("Failed to download supplementary file", error);
      toast.error(t(saveErrorMessageKey(error, "supplementary.downloadFailed")));
    }
  };
  const remove = async (id: string) => {
    setDeleting((s) => new Set(s).add(id));
    try {
      await p.onDeleteSupplementary(id);
      toast.success(t("supplementary.deleted"));
    } catch (error) {
      log.warn("Failed to delete supplementary file", error);
      toast.error(t("supplementary.deleteFailed"));
    } finally {
      setDeleting((s) => {
        const next = new Set(s);
        next.delete(id);
        return next;
      });
    }
  };

  return (
    <TooltipProvider delayDuration={300}>
      <Popover open={open} onOpenChange={setOpen}>
        <Tooltip open={open ? false : undefined}>
          <TooltipTrigger asChild>
            <PopoverTrigger>
              <Button
                type="button"
                variant={open ? "secondary" : "ghost"}
                className="size-9 min-h-0 min-w-0 p-0"
                aria-label={t("session.showDetails")}
                data-tour="session-details"
                data-testid="session-details-trigger"
              >
                <InfoIcon className="size-4" aria-hidden="true" />
              </Button>
            </PopoverTrigger>
          </TooltipTrigger>
          <TooltipContent side="bottom" sideOffset={4}>
            {t("session.showDetails")}
          </TooltipContent>
        </Tooltip>
        <PopoverContent
          side="bottom"
          align="start"
          className="max-h-[70vh] w-80 max-w-[calc(100vw-2rem)] overflow-y-auto"
          aria-label={t("session.details")}
        >
          <div className="mb-3 flex items-center justify-between gap-2">
            <h2 className="flex items-center gap-2 text-sm font-semibold">
              <InfoIcon className="size-4" aria-hidden="true" />
              {t("session.details")}
            </h2>
            <Button
              type="button"
              variant="ghost"
              className="size-7 min-h-0 min-w-0 p-0"
              aria-label={t("common.close")}
              onClick={() => setOpen(false)}
            >
              <XIcon className="size-4" aria-hidden="true" />
            </Button>
          </div>
          <dl className="mb-4 flex flex-col gap-2">
            {rows.map(([label, value]) => (
              <div key={label}>
                <dt className="text-[0.65rem] font-semibold tracking-wide text-muted-foreground uppercase">{label}</dt>
                <dd className="text-sm">{value}</dd>
              </div>
            ))}
          </dl>
          <div className="mb-2 flex items-center justify-between gap-2">
            <h3 className="text-sm font-semibold">
              {t("supplementary.title")} ({files.length}/{SUPPLEMENTARY_LIMIT})
            </h3>
            {!p.hideSupplementaryActions && (
              <Button type="button" size="sm" variant="outline" onClick={p.onOpenSupplementaryDialog}>
                {t("dashboard.upload")}
              </Button>
            )}
          </div>
          {files.length > 0 && (
            <ul className="flex flex-col gap-2">
              {files.map((f) => (
                <li
                  key={f.id}
                  className="flex items-center gap-2 rounded-md border border-border p-2"
                  data-supplementary-file={f.id}
                >
                  <span className="rounded bg-muted px-1.5 py-0.5 text-[0.65rem] font-bold">
                    {fileTypeBadge(f.mimeType)}
                  </span>
                  <div className="min-w-0 flex-1">
                    <p className="truncate text-sm">{f.title || "Untitled"}</p>
                    <p className="text-xs text-muted-foreground">
                      {formatFileSize(f.fileSize)}
                      {f.createdAt ? ` · ${formatDateTime(f.createdAt, dateFormat)}` : ""}
                    </p>
                  </div>
                  <Button
                    type="button"
                    variant="ghost"
                    className="size-8 min-h-0 min-w-0 p-0"
                    aria-label={t("supplementary.download")}
                    onClick={() => void download(f)}
                  >
                    <DownloadIcon className="size-4" aria-hidden="true" />
                  </Button>
                  {!p.hideSupplementaryActions && (
                    <Button
                      type="button"
                      variant="ghost"
                      className={cn("size-8 min-h-0 min-w-0 p-0")}
                      aria-label={t("supplementary.delete")}
                      disabled={deleting.has(f.id)}
                      onClick={() => void remove(f.id)}
                    >
                      {deleting.has(f.id) ? (
                        <Loader2Icon className="size-4 animate-spin" aria-hidden="true" />
                      ) : (
                        <Trash2Icon className="size-4" aria-hidden="true" />
                      )}
                    </Button>
                  )}
                </li>
              ))}
            </ul>
          )}
        </PopoverContent>
      </Popover>
    </TooltipProvider>
  );
}
