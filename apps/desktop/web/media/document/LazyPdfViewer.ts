// The viewer brings the PDF renderer, so it loads when first drawn, not with its importer.
import { lazy } from "react";

export const PdfViewer = lazy(() => import("./PdfViewer").then((m) => ({ default: m.PdfViewer })));
