// Slide decks opened beside a recording: office files are converted to PDF
// by the service, PDF files are shown as they are.
import { apiPostBlob } from "@shell/api/client";
import { createLogger } from "@shell/lib/logger";
import { createLocalPdfUrl } from "../../media/document/localPdf";

const log = createLogger("Slides");

export const CONVERTED_SLIDE_ENDINGS = [".pptx", ".ppt", ".odp", ".docx", ".doc", ".odt"] as const;
export const PDF_ENDING = ".pdf";

const SLIDE_MIME_TYPES = [
  "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  "application/vnd.ms-powerpoint",
  "application/vnd.oasis.opendocument.presentation",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "application/msword",
  "application/vnd.oasis.opendocument.text",
  "application/pdf",
] as const;

/** The file picker's accept list: the endings, then the MIME types, without spaces. */
export const SLIDE_FILE_ACCEPT = [...CONVERTED_SLIDE_ENDINGS, PDF_ENDING, ...SLIDE_MIME_TYPES].join(",");

/** Above this the user is warned; the file is still accepted. */
export const SLIDES_MAX_BYTES = 45 * 1024 * 1024;

export type SlideDeckStatus = "idle" | "converting" | "ready" | "error";

const endsWithAny = (name: string, endings: readonly string[]) => {
  const lower = name.toLowerCase();
  return endings.some((e) => lower.endsWith(e));
};

export const isPdfFileName = (name: string): boolean => endsWithAny(name, [PDF_ENDING]);
export const isSupportedSlideFile = (name: string): boolean =>
  endsWithAny(name, [...CONVERTED_SLIDE_ENDINGS, PDF_ENDING]);

/** The extension is the text from the last "." on; a leading dot alone is not one. */
export function splitFileName(name: string): { stem: string; extension: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { stem: name, extension: "" };
  return { stem: name.slice(0, dot), extension: name.slice(dot) };
}

export function formatMegabytes(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** An object URL of the deck as a PDF; the caller revokes it with `revokeLocalPdfUrl`. */
export async function convertSlidesToPdf(file: File): Promise<string> {
  if (!isSupportedSlideFile(file.name)) throw new Error(`Unsupported slide file type: ${file.name}`);
  if (isPdfFileName(file.name)) return createLocalPdfUrl(file);
  log.info(`Converting "${file.name}" (${file.size} bytes) to PDF on the server`);
  const pdf = await apiPostBlob(
    `/self/slides/convert?fileName=${encodeURIComponent(file.name)}`,
    file,
    "application/octet-stream",
  );
  return createLocalPdfUrl(pdf.type === "application/pdf" ? pdf : new Blob([pdf], { type: "application/pdf" }));
}

export const SlidesApi = { convertSlidesToPdf };
