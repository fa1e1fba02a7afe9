/** Where the renderer's character maps and standard fonts are served, below the base address. */
export const PDF_ASSET_DIRS = { cmaps: "assets/pdfjs/cmaps/", standardFonts: "assets/pdfjs/standard_fonts/" } as const;
