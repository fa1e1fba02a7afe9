import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "@shell/lib/logger";
import { revokeLocalPdfUrl } from "../../media/document/localPdf";
import { isSupportedSlideFile, type SlideDeckStatus } from "./slides";

const log = createLogger("Slides");

export interface SlideDeck {
  status: SlideDeckStatus;
  /** An object URL of the PDF; kept while a later conversion fails, but then not shown. */
  pdfUrl: string | null;
  fileName: string;
  /** The picked file once converted, under the name the user gave it. */
  file: File | null;
  convertFile(file: File): void;
}

/** The deck state of a recording; `convert` turns a picked file into a PDF object URL. */
export function useSlideDeck(convert?: (file: File) => Promise<string>): SlideDeck {
  const [state, setState] = useState<Omit<SlideDeck, "convertFile">>({
    status: "idle",
    pdfUrl: null,
    fileName: "",
    file: null,
  });
  const url = useRef<string | null>(null);
  // The latest pick wins: an earlier conversion that finishes later is dropped.
  const pick = useRef(0);

  useEffect(
    () => () => {
      pick.current += 1;
      if (url.current) revokeLocalPdfUrl(url.current);
      url.current = null;
    },
    [],
  );

  const convertFile = useCallback(
    (file: File) => {
      if (!convert) return;
      const mine = ++pick.current;
      if (!isSupportedSlideFile(file.name)) {
        setState((s) => ({ ...s, fileName: file.name, file: null, status: "error" }));
        return;
      }
      setState((s) => ({ ...s, fileName: file.name, status: "converting" }));
      convert(file).then(
        (next) => {
          if (mine !== pick.current) {
            revokeLocalPdfUrl(next);
            return;
          }
          if (url.current) revokeLocalPdfUrl(url.current);
          url.current = next;
          setState({ status: "ready", pdfUrl: next, fileName: file.name, file });
        },
        (error: unknown) => {
          if (mine !== pick.current) return;
          log.warn(`Failed to convert "${file.name}" to PDF`, error);
          setState((s) => ({ ...s, file: null, status: "error" }));
        },
      );
    },
    [convert],
  );

  return { ...state, convertFile };
}
