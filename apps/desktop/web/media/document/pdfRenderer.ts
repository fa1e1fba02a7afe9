// The PDF renderer, set up once: its parsing worker, character maps and
// standard fonts are all files of our own assets.
import { pdfjs } from "react-pdf";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import { PDF_ASSET_DIRS } from "./pdfAssetDirs";

if (pdfjs.GlobalWorkerOptions.workerSrc !== workerUrl) pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

const base = import.meta.env.BASE_URL;

/** One object for every document, so that a re-render never reloads the file. */
export const PDF_DOCUMENT_OPTIONS = Object.freeze({
  cMapUrl: `${base}${PDF_ASSET_DIRS.cmaps}`,
  cMapPacked: true,
  standardFontDataUrl: `${base}${PDF_ASSET_DIRS.standardFonts}`,
  // No script inside a document runs, and nothing is fetched beyond the file itself.
  isEvalSupported: false,
  enableXfa: false,
});
