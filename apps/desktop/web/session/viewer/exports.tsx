// The viewer's downloads: personal notes, transcript and professional notes.
// One export runs at a time across every menu; while it runs every item is
// disabled and the viewer's hidden status says so.
import { createContext, useCallback, useContext, useMemo, useRef, useState } from "react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { runWithPending } from "@shell/lib/runWithPending";
import {
  exportHtmlToDocx,
  exportHtmlToPdf,
  exportTranscriptText,
  hasExportableContent,
  NotesDownloadMenu,
} from "../../notes";
import { saveErrorMessageKey } from "@shell/platform/saveFile";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";

const log = createLogger("ViewerExports");

export type ExportKey =
  | "notes-pdf"
  | "notes-docx"
  | "transcript-text"
  | "transcript-pdf"
  | "transcript-docx"
  | "pro-notes-pdf"
  | "pro-notes-docx";

export interface ExportNames {
  title: string;
  /** The translated "Professional Notes". */
  proNotesLabel: string;
}

/** File name and log label of each export. */
export const EXPORT_TABLE: Record<ExportKey, { fileName(n: ExportNames): string; logLabel: string }> = {
  "notes-pdf": { fileName: (n) => n.title, logLabel: "notes as PDF" },
  "notes-docx": { fileName: (n) => `${n.title} - Notes`, logLabel: "notes as DOCX" },
  "transcript-text": { fileName: (n) => n.title, logLabel: "transcript as text" },
  "transcript-pdf": { fileName: (n) => `${n.title} - Transcript`, logLabel: "transcript as PDF" },
  "transcript-docx": { fileName: (n) => `${n.title} - Transcript`, logLabel: "transcript as DOCX" },
  "pro-notes-pdf": { fileName: (n) => `${n.title} - ${n.proNotesLabel}`, logLabel: "pro notes as PDF" },
  "pro-notes-docx": { fileName: (n) => `${n.title} - ${n.proNotesLabel}`, logLabel: "pro notes as DOCX" },
};

export interface Exporters {
  pdf(html: string, name: string): Promise<void>;
  docx(html: string, name: string): Promise<void>;
  text(words: readonly TranscriptWord[], title: string): Promise<void>;
}

const defaultExporters: Exporters = { pdf: exportHtmlToPdf, docx: exportHtmlToDocx, text: exportTranscriptText };

export interface ViewerExports {
  pendingKey: ExportKey | null;
  /** Starts one export unless another runs; failures are logged and toasted here. */
  runExport(key: ExportKey, logLabel: string, action: () => Promise<void>): void;
  /** The seven exports by key, from their sources. */
  start(key: ExportKey, source: { html?: string | null; words?: readonly TranscriptWord[] }): void;
}

export function useViewerExports(title: string, exporters: Exporters = defaultExporters): ViewerExports {
  const { t } = useTranslation();
  const [pendingKey, setPendingKey] = useState<ExportKey | null>(null);
  const pending = useRef<ExportKey | null>(null);
  const runExport = useCallback(
    (key: ExportKey, logLabel: string, action: () => Promise<void>) => {
      if (pending.current) return;
      void runWithPending(key, action, {
        setPending: (k) => {
          pending.current = k;
          setPendingKey(k);
        },
        onError: (error) => {
          log.warn(`Failed to export ${logLabel}`, error);
          toast.error(t(saveErrorMessageKey(error, "session.exportFailed")));
        },
      });
    },
    [t],
  );
  const start = useCallback<ViewerExports["start"]>(
    (key, source) => {
      const html = source.html ?? "";
      const notes = key.startsWith("notes-");
      const proNotes = key.startsWith("pro-notes-");
      if ((notes && !html) || (proNotes && !hasExportableContent(html))) {
        toast.error(t("session.noNotesToExport"));
        return;
      }
      const entry = EXPORT_TABLE[key];
      const name = entry.fileName({ title, proNotesLabel: t("session.proNotes") });
      runExport(key, entry.logLabel, () =>
        key === "transcript-text"
          ? exporters.text(source.words ?? [], name)
          : key.endsWith("-pdf")
            ? exporters.pdf(html, name)
            : exporters.docx(html, name),
      );
    },
    [title, t, runExport, exporters],
  );
  return useMemo(() => ({ pendingKey, runExport, start }), [pendingKey, runExport, start]);
}

const IDLE: ViewerExports = { pendingKey: null, runExport: () => undefined, start: () => undefined };
export const ViewerExportsContext = createContext<ViewerExports>(IDLE);
export const useViewerExportsContext = () => useContext(ViewerExportsContext);

/** The hidden line that tells screen readers an export runs. */
export function ExportStatus({ pendingKey }: { pendingKey: ExportKey | null }) {
  const { t } = useTranslation();
  return (
    <div role="status" aria-live="polite" className="sr-only" data-export-status="">
      {pendingKey ? t("session.exporting") : ""}
    </div>
  );
}

/** "Download notes" or "Download professional notes" on the viewer's shared export. */
export function NotesDownloadButton({ kind, getHtml }: { kind: "notes" | "pro-notes"; getHtml(): string }) {
  const { pendingKey, start } = useViewerExportsContext();
  return (
    <NotesDownloadMenu
      kind={kind}
      getHtml={getHtml}
      pendingKey={pendingKey}
      runExport={(key, html) => start(key, { html })}
    />
  );
}
