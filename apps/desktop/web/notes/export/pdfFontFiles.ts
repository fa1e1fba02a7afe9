// The faces a PDF of notes falls back to for characters Roboto lacks: DejaVu
// Sans for symbols and most other scripts, Noto Sans CJK for Chinese, Japanese
// and Korean. Both come from the system's font packages and are served as our
// own assets; the export loads them only when the text needs them.
export const PDF_FONT_DIR = "assets/pdf-fonts/";

export const PDF_FALLBACK_FILES = {
  symbols: "DejaVuSans.ttf",
  symbolsBold: "DejaVuSans-Bold.ttf",
  cjk: "NotoSansCJK-Regular.ttc",
} as const;

/** Where the system keeps each file (packages fonts-dejavu-core and fonts-noto-cjk). */
export const PDF_FONT_SOURCES: Record<string, string> = {
  [PDF_FALLBACK_FILES.symbols]: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  [PDF_FALLBACK_FILES.symbolsBold]: "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
  [PDF_FALLBACK_FILES.cjk]: "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

/** The face of the collection the PDF uses. */
export const CJK_FACE = "NotoSansCJKsc-Regular";
