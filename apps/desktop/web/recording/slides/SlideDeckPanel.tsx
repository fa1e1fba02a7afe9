// The slides pane of the recording view: pick a deck, name it, watch it
// convert, and follow it in the PDF viewer.
import { Suspense, useId, useImperativeHandle, useRef, useState, type Ref } from "react";
import { FileWarningIcon, PresentationIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { FormDialog } from "@shell/feedback/FormDialog";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { Spinner } from "@shell/ui/spinner";
import { PdfViewer } from "../../media/document/LazyPdfViewer";
import { formatMegabytes, SLIDE_FILE_ACCEPT, SLIDES_MAX_BYTES, splitFileName, type SlideDeckStatus } from "./slides";

export interface SlideDeckPanelHandle {
  openPicker(): void;
}

export interface SlideDeckPanelProps {
  status: SlideDeckStatus;
  pdfUrl: string | null;
  fileName: string;
  onPickFile(file: File): void;
  ref?: Ref<SlideDeckPanelHandle>;
}

/** The file to hand on: the picked File itself when the name is unchanged, else a renamed copy. */
export function namedSlideFile(picked: File, fieldText: string): File {
  const { extension } = splitFileName(picked.name);
  const name = (fieldText.trim() || "document") + extension;
  if (name === picked.name) return picked;
  return new File([picked], name, { type: picked.type, lastModified: picked.lastModified });
}

export function SlideDeckPanel({ status, pdfUrl, fileName, onPickFile, ref }: SlideDeckPanelProps) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement | null>(null);
  const [picked, setPicked] = useState<File | null>(null);
  const [name, setName] = useState("");
  const fieldId = useId();
  const openPicker = () => input.current?.click();
  useImperativeHandle(ref, () => ({ openPicker }), []);

  const choose = (
    <Button type="button" onClick={openPicker} variant="outline">
      {t("recording.chooseSlides")}
    </Button>
  );

  let body;
  if (status === "ready" && pdfUrl)
    body = (
      <Suspense fallback={null}>
        <PdfViewer key={pdfUrl} pdfUrl={pdfUrl} />
      </Suspense>
    );
  else if (status === "converting") {
    body = (
      <div
        role="status"
        aria-live="polite"
        className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center"
      >
        <Spinner className="size-10" />
        <p className="font-medium">{t("recording.convertingSlides")}</p>
        <p className="max-w-full truncate text-sm text-muted-foreground">{fileName}</p>
      </div>
    );
  } else if (status === "error") {
    body = (
      <div role="alert" className="flex h-full flex-col items-center justify-center gap-4 p-6 text-center">
        <FileWarningIcon className="size-10 text-status-error" aria-hidden="true" />
        <p className="text-sm">{t("recording.slidesError")}</p>
        {choose}
      </div>
    );
  } else {
    body = (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center">
        <PresentationIcon className="size-10 text-muted-foreground" aria-hidden="true" />
        <p className="font-heading text-lg font-semibold">{t("recording.slidesEmptyTitle")}</p>
        <p className="max-w-sm text-sm text-muted-foreground">{t("recording.slidesEmptyDescription")}</p>
        {choose}
      </div>
    );
  }

  const extension = picked ? splitFileName(picked.name).extension : "";
  const size = picked ? formatMegabytes(picked.size) : "";
  return (
    <div className="h-full" data-slide-deck={status}>
      <input
        ref={input}
        type="file"
        accept={SLIDE_FILE_ACCEPT}
        className="hidden"
        tabIndex={-1}
        aria-hidden="true"
        data-testid="slide-file-input"
        onChange={(e) => {
          const file = e.target.files?.[0] ?? null;
          // Cleared at once, so that the same file can be chosen again.
          e.target.value = "";
          if (!file) return;
          setPicked(file);
          setName(splitFileName(file.name).stem);
        }}
      />
      {body}
      <FormDialog
        open={picked !== null}
        onOpenChange={(open) => {
          if (!open) setPicked(null);
        }}
        icon={PresentationIcon}
        title={t("recording.slidesUploadTitle")}
        description={size}
        submitLabel={t("recording.slidesAddButton")}
        cancelLabel={t("common.cancel")}
        onSubmit={(e) => {
          e.preventDefault();
          if (!picked) return;
          const file = namedSlideFile(picked, name);
          setPicked(null);
          onPickFile(file);
        }}
      >
        {picked && picked.size > SLIDES_MAX_BYTES && (
          <p role="alert" className="rounded-md bg-status-warning/15 px-3 py-2 text-sm">
            {t("recording.slidesSizeWarning", { size })}
          </p>
        )}
        <div className="flex flex-col gap-2">
          <Label htmlFor={fieldId}>{t("recording.slidesNameLabel")}</Label>
          <div className="flex items-center gap-2">
            <Input id={fieldId} value={name} onChange={(e) => setName(e.target.value)} autoFocus />
            {extension && (
              <span className="text-sm text-muted-foreground" data-testid="slide-extension">
                {extension}
              </span>
            )}
          </div>
        </div>
      </FormDialog>
    </div>
  );
}
