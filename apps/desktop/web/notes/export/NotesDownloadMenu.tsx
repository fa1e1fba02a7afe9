// "Download notes" on the notes panel: PDF and DOCX, one export at a time.
import { useRef, useState } from "react";
import { DownloadIcon, LoaderCircleIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@shell/ui/dropdown-menu";
import { saveErrorMessageKey } from "../files/saveFile";
import { exportHtmlToDocx } from "./exportNotes";
import { exportHtmlToPdf } from "./exportPdf";

const log = createLogger("exportNotes");

type ExportId = "pdf" | "docx";

/** Runs one export at a time; a failure is logged and shown as one toast. */
export function useExportRunner() {
  const { t } = useTranslation();
  const [running, setRunning] = useState<string | null>(null);
  const busy = useRef(false);
  const run = async (id: string, what: string, work: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    setRunning(id);
    try {
      await work();
    } catch (error) {
      log.warn(`Failed to export ${what}`, error);
      toast.error(t(saveErrorMessageKey(error, "session.exportFailed")));
    } finally {
      busy.current = false;
      setRunning(null);
    }
  };
  return { running, run };
}

export interface NotesDownloadMenuProps {
  /** The session title the file names start with. */
  title: string;
  /** The notes editor's latest HTML. */
  getHtml: () => string;
}

export function NotesDownloadMenu({ title, getHtml }: NotesDownloadMenuProps) {
  const { t } = useTranslation();
  const { running, run } = useExportRunner();
  const start = (id: ExportId) => {
    const html = getHtml();
    if (!html) {
      toast.error(t("session.noNotesToExport"));
      return;
    }
    void run(id, id === "pdf" ? "notes as PDF" : "notes as DOCX", () =>
      id === "pdf" ? exportHtmlToPdf(html, title) : exportHtmlToDocx(html, `${title} - Notes`),
    );
  };
  const entry = (id: ExportId, label: string) => (
    <DropdownMenuItem disabled={running !== null} onSelect={() => start(id)} data-export={id}>
      {running === id ? (
        <>
          <LoaderCircleIcon aria-hidden className="size-4 animate-spin" />
          {t("session.exporting")}
        </>
      ) : (
        label
      )}
    </DropdownMenuItem>
  );
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline" size="sm" aria-busy={running !== null}>
          <DownloadIcon aria-hidden className="size-4" />
          {t("session.downloadNotes")}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {entry("pdf", t("session.downloadAsPdf"))}
        {entry("docx", t("session.downloadAsDocx"))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
