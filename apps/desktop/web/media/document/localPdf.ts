// Object URLs of PDFs made on this page. The release policy does not let the
// page fetch blob: addresses, so the viewer reads these from their Blob
// instead of loading them over the network.
const blobs = new Map<string, Blob>();

export function createLocalPdfUrl(blob: Blob): string {
  const url = URL.createObjectURL(blob);
  blobs.set(url, blob);
  return url;
}

export function revokeLocalPdfUrl(url: string): void {
  blobs.delete(url);
  URL.revokeObjectURL(url);
}

/** The Blob behind an address made by `createLocalPdfUrl`, or undefined for any other address. */
export const localPdfBlob = (url: string): Blob | undefined => blobs.get(url);
