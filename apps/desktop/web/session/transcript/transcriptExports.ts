// The transcript tile's downloads: text from the words, PDF and DOCX from the
// cached markup; one export at a time.
import { useCallback, useRef, useState } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { exportHtmlToDocx, exportHtmlToPdf, exportTranscriptText } from "../../notes";
import type { TranscriptWord } from "../api/sessionMedia";

const log = createLogger("TranscriptExports");

export function useTranscriptExports(title: string, words: readonly TranscriptWord[], html: string | null) {
  const { t } = useTranslation();
  const [exporting, setExporting] = useState(false);
  const busy = useRef(false);
  const run = useCallback(
    async (what: string, work: () => Promise<void>) => {
      if (busy.current) return;
      busy.current = true;
      setExporting(true);
      try {
        await work();
      } catch (error) {
        log.warn(`Failed to export the transcript as ${what}`, error);
        toast.error(t("session.exportFailed"));
      } finally {
        busy.current = false;
        setExporting(false);
      }
    },
    [t],
  );
  const name = `${title} - Transcript`;
  return {
    exporting,
    downloadText: () => void run("text", () => exportTranscriptText(words, title)),
    downloadPdf: () => void (html && run("PDF", () => exportHtmlToPdf(html, name))),
    downloadDocx: () => void (html && run("DOCX", () => exportHtmlToDocx(html, name))),
  };
}
