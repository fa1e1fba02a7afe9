// The parts of the PDF writer and the HTML converter that the export uses.
declare module "pdfmake/build/pdfmake" {
  interface CreatedPdf {
    getBlob(): Promise<Blob>;
    getBuffer(): Promise<Uint8Array>;
  }
  interface PdfMake {
    addFontContainer(container: unknown): void;
    addFonts(fonts: Record<string, Record<string, string | string[]>>): void;
    addVirtualFileSystem(vfs: Record<string, { data: Uint8Array | string; encoding?: string }>): void;
    setUrlAccessPolicy?(policy: (url: string) => boolean): void;
    createPdf(definition: Record<string, unknown>): CreatedPdf;
  }
  const pdfMake: PdfMake;
  export default pdfMake;
}
declare module "pdfmake/build/fonts/Roboto" {
  const container: unknown;
  export default container;
}
declare module "pdfmake/build/standard-fonts/Courier" {
  const container: unknown;
  export default container;
}
declare module "html-to-pdfmake" {
  function htmlToPdfmake(html: string, options?: Record<string, unknown>): unknown;
  export default htmlToPdfmake;
}
