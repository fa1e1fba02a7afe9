// "Download notes" on the notes panel: PDF and DOCX, one export at a time,
// its own or shared with the host's other menus.
import { useRef, useState } from "react";
import { DownloadIcon, LoaderCircleIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@shell/ui/dropdown-menu";
import { saveErrorMessageKey } from "@shell/platform/saveFile";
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

type ExportKind = "notes" | "pro-notes";
/** An export of one kind and format, as "notes-pdf" or "pro-notes-docx". */
export type NotesDownloadKey = `${ExportKind}-${ExportId}`;

interface OwnRunner {
  /** The session title the file names start with. */
  title: string;
  pendingKey?: undefined;
  runExport?: undefined;
}

/** A host whose menus share one export at a time brings its pending key and runner. */
interface SharedRunner {
  /** "Download professional notes" instead of "Download notes". */
  kind?: ExportKind;
  /** The export running anywhere in the host; every item is disabled meanwhile. */
  pendingKey: string | null;
  /** Starts the export: the host checks the notes, names the file and reports failures. */
  runExport(key: NotesDownloadKey, html: string): void;
}

export type NotesDownloadMenuProps = {
  /** The notes editor's latest HTML. */
  getHtml: () => string;
} & (OwnRunner | SharedRunner);

export function NotesDownloadMenu(props: NotesDownloadMenuProps) {
  const { t } = useTranslation();
  const own = useExportRunner();
  const kind = props.runExport ? (props.kind ?? "notes") : "notes";
  const pendingKey = props.runExport ? props.pendingKey : own.running;
  const start = (id: ExportId) => {
    const key: NotesDownloadKey = `${kind}-${id}`;
    const html = props.getHtml();
    if (props.runExport) return props.runExport(key, html);
    if (!html) {
      toast.error(t("session.noNotesToExport"));
      return;
    }
    const title = props.title;
    void own.run(key, id === "pdf" ? "notes as PDF" : "notes as DOCX", () =>
      id === "pdf" ? exportHtmlToPdf(html, title) : exportHtmlToDocx(html, `${title} - Notes`),
    );
  };
  const entry = (id: ExportId, label: string) => {
    const key: NotesDownloadKey = `${kind}-${id}`;
    return (
      <DropdownMenuItem
        disabled={pendingKey !== null}
        onSelect={() => start(id)}
        data-export={id}
        data-export-key={key}
      >
        {pendingKey === key ? (
          <>
            <LoaderCircleIcon aria-hidden className="size-4 animate-spin" />
            {t("session.exporting")}
          </>
        ) : (
          label
        )}
      </DropdownMenuItem>
    );
  };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline" size="sm" aria-busy={pendingKey !== null}>
          <DownloadIcon aria-hidden className="size-4" />
          {t(kind === "notes" ? "session.downloadNotes" : "session.downloadProNotes")}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {entry("pdf", t("session.downloadAsPdf"))}
        {entry("docx", t("session.downloadAsDocx"))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
