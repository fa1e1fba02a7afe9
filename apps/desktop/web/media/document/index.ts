export { PdfViewer, type PdfViewerProps } from "./PdfViewer";
export { ZOOM_STEPS } from "./pdfViewerState";
export { createLocalPdfUrl, localPdfBlob, revokeLocalPdfUrl } from "./localPdf";
