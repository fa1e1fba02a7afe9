// One dialog in which the descriptions of all pictures of a note are written.
import { useEffect, useMemo, useRef, useState } from "react";
import { CheckIcon, ChevronLeftIcon, ChevronRightIcon, InfoIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@shell/ui/dialog";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { cn } from "@shell/lib/cn";
import { ALT_TEXT_MAX, isAltMissing, type AltTextEntry } from "./altText";

export interface AltTextGalleryProps {
  open: boolean;
  images: AltTextEntry[];
  initialIndex: number;
  onClose(): void;
  onSave(entries: AltTextEntry[], blankCount: number): void;
}

export function AltTextGallery({ open, images, initialIndex, onClose, onSave }: AltTextGalleryProps) {
  const { t } = useTranslation();
  const [working, setWorking] = useState<AltTextEntry[]>(images);
  const [index, setIndex] = useState(0);
  const fieldRef = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    if (!open) return;
    setWorking(images.map((e) => ({ ...e })));
    setIndex(images.length === 0 ? 0 : Math.min(Math.max(initialIndex, 0), images.length - 1));
  }, [open, images, initialIndex]);

  useEffect(() => {
    if (!open) return;
    const id = requestAnimationFrame(() => fieldRef.current?.focus());
    return () => cancelAnimationFrame(id);
  }, [open, index]);

  const changed = useMemo(() => working.some((e, i) => e.alt !== (images[i]?.alt ?? "")), [working, images]);
  const current = working[index];
  const total = working.length;
  const move = (to: number) => setIndex(Math.min(Math.max(to, 0), Math.max(total - 1, 0)));
  const setAlt = (text: string) =>
    setWorking((list) => list.map((e, i) => (i === index ? { ...e, alt: text.slice(0, ALT_TEXT_MAX) } : e)));

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="sm:max-w-3xl" aria-describedby={undefined}>
        <DialogTitle className="sr-only">{t("editor.altText.modalTitle")}</DialogTitle>
        <div className="flex min-h-0 gap-4">
          <div
            role="group"
            aria-label={t("editor.altText.imageList")}
            className="flex w-[180px] shrink-0 flex-col gap-2 overflow-y-auto"
            onKeyDown={(e) => {
              if (e.key === "ArrowLeft" || e.key === "ArrowUp") {
                e.preventDefault();
                move(index - 1);
              } else if (e.key === "ArrowRight" || e.key === "ArrowDown") {
                e.preventDefault();
                move(index + 1);
              }
            }}
          >
            {working.map((entry, i) => (
              <button
                key={`${i}-${entry.pos}`}
                type="button"
                aria-pressed={i === index}
                onClick={() => setIndex(i)}
                className={cn(
                  "flex flex-col gap-1 rounded-md p-1 text-left ring-1 ring-border",
                  i === index && "ring-2 ring-primary",
                )}
              >
                <span className="relative block aspect-video w-full overflow-hidden rounded bg-muted">
                  <img src={entry.src} alt="" className="size-full object-cover" />
                  <span className="absolute top-1 left-1 rounded bg-background/90 px-1 text-xs">{i + 1}</span>
                </span>
                {isAltMissing(entry.alt) ? (
                  <span className="text-xs text-muted-foreground">{t("editor.altText.empty")}</span>
                ) : (
                  <span className="flex items-center gap-1 text-xs text-status-success-foreground">
                    <CheckIcon className="size-3" aria-hidden="true" />
                    {t("editor.altText.altTextAdded")}
                  </span>
                )}
              </button>
            ))}
          </div>
          {current && (
            <div className="flex min-w-0 flex-1 flex-col gap-3">
              {total > 1 && (
                <div className="flex items-center justify-between">
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    aria-label={t("editor.altText.previousImage")}
                    disabled={index === 0}
                    onClick={() => move(index - 1)}
                  >
                    <ChevronLeftIcon className="size-4" aria-hidden="true" />
                  </Button>
                  <span aria-live="polite" aria-label={t("editor.altText.imageCounter", { current: index + 1, total })}>
                    {index + 1} / {total}
                  </span>
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    aria-label={t("editor.altText.nextImage")}
                    disabled={index === total - 1}
                    onClick={() => move(index + 1)}
                  >
                    <ChevronRightIcon className="size-4" aria-hidden="true" />
                  </Button>
                </div>
              )}
              <img
                src={current.src}
                alt={current.alt || t("editor.altText.imagePreviewAlt", { number: index + 1 })}
                className="mx-auto max-h-[200px] min-h-[120px] max-w-full rounded-md object-contain"
              />
              <div className="flex items-center gap-1">
                <label htmlFor="alt-text-input" className="text-sm font-medium">
                  {t("editor.altText.label")}
                </label>
                <Tooltip delayDuration={200}>
                  <TooltipTrigger asChild>
                    <button type="button" aria-label={t("editor.altText.infoLabel")} className="text-muted-foreground">
                      <InfoIcon className="size-4" aria-hidden="true" />
                    </button>
                  </TooltipTrigger>
                  <TooltipContent>{t("editor.altText.tooltip")}</TooltipContent>
                </Tooltip>
              </div>
              <textarea
                id="alt-text-input"
                ref={fieldRef}
                rows={4}
                maxLength={ALT_TEXT_MAX}
                value={current.alt}
                placeholder={t("editor.altText.placeholder")}
                onChange={(e) => setAlt(e.target.value)}
                className="resize-none rounded-md border border-input bg-background px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
              />
              <span aria-live="polite" className="text-xs text-muted-foreground">
                {t("common.charactersUsed", { count: current.alt.length, max: ALT_TEXT_MAX })}
              </span>
              <div className="flex justify-end gap-2">
                <Button variant="outline" onClick={onClose}>
                  {t("common.cancel")}
                </Button>
                <Button
                  disabled={!changed}
                  onClick={() => onSave(working, working.filter((e) => isAltMissing(e.alt)).length)}
                >
                  {t("common.save")}
                </Button>
              </div>
            </div>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
