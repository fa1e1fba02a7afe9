// iPhone photos (HEIC/HEIF) become JPEG files before they leave the client.
// The converter is large: loaded on the first conversion and kept.
import { createLogger } from "@shell/lib/logger";

const log = createLogger("heic");

const HEIC_TYPES = new Set(["image/heic", "image/heif", "image/heic-sequence", "image/heif-sequence"]);
const HEIC_NAME = /\.hei[cf]$/i;
export const HEIC_JPEG_QUALITY = 0.92;

type Converter = (args: { blob: Blob; type: "image/jpeg"; quality: number }) => Promise<Blob>;
type ConverterLoader = () => Promise<Converter>;

const defaultLoader: ConverterLoader = async () => (await import("heic-to/csp")).heicTo as Converter;
let loader: ConverterLoader = defaultLoader;
let loaded: Promise<Converter> | null = null;

/** Tests swap the converter; null restores the real one. */
export function setHeicConverterLoaderForTests(next: ConverterLoader | null): void {
  loader = next ?? defaultLoader;
  loaded = null;
}

export function isHeicFile(file: Pick<File, "name" | "type">): boolean {
  return HEIC_TYPES.has(file.type.toLowerCase()) || HEIC_NAME.test(file.name);
}

export async function convertHeicIfNeeded(file: File): Promise<File> {
  if (!isHeicFile(file)) return file;
  try {
    if (!loaded) {
      loaded = loader();
      loaded.catch(() => {
        loaded = null;
      });
    }
    const convert = await loaded;
    const jpeg = await convert({ blob: file, type: "image/jpeg", quality: HEIC_JPEG_QUALITY });
    return new File([jpeg], file.name.replace(HEIC_NAME, ".jpg"), {
      type: "image/jpeg",
      lastModified: file.lastModified,
    });
  } catch (err) {
    log.warn("HEIC conversion failed", err);
    throw err;
  }
}
